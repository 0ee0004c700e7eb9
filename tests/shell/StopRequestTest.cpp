// A termination request closes open dialogs and message boxes, nested ones too, so that the
// program can end the normal way whatever is on the screen.

#include "app/QNStopRequest.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct StopRequestTest : ::testing::Test {
    void TearDown() override { QNStopRequest::Reset(); }
};

} // namespace

TEST_F(StopRequestTest, NothingHappensWithoutARequest)
{
    EXPECT_FALSE(QNStopRequest::Poll());
}

TEST_F(StopRequestTest, ADialogAndTheBoxItOpenedAreBothCancelled)
{
    QDialog dialog;
    int boxResult = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] { QNStopRequest::Poll(); });
    poll.start(10);

    // The dialog opens a message box; the request arrives while the box is up.
    QTimer::singleShot(0, &dialog, [&] {
        QMessageBox box(QMessageBox::Question, "Q", "Delete?", QMessageBox::Yes | QMessageBox::No, &dialog);
        QTimer::singleShot(20, [] { QNStopRequest::Request(); });
        boxResult = box.exec();
    });
    // Safety net: a broken poll must not hang the suite.
    QTimer::singleShot(5000, &dialog, [&] { dialog.done(42); });
    const int result = dialog.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_NE(boxResult, QMessageBox::Yes);
    EXPECT_TRUE(QNStopRequest::Requested());
}
