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

// A window that asks a question when it is cancelled (the save that failed: "try again?")
// opens it inside the cancel: the polls that follow close it too, so a termination request
// never waits for an answer nobody gives.
TEST_F(StopRequestTest, AQuestionThatTheCancelOpensIsCancelledToo)
{
    QDialog dialog;
    int boxResult = -1;
    QObject::connect(&dialog, &QDialog::rejected, [&] {
        QMessageBox box(QMessageBox::Warning, "Q", "Not stored. Try again?", QMessageBox::Yes | QMessageBox::No,
                        &dialog);
        boxResult = box.exec();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] { QNStopRequest::Poll(); });
    poll.start(10);
    QTimer::singleShot(20, [] { QNStopRequest::Request(); });
    // Safety net: a question nobody closes is ended with a code of its own.
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->done(42);
    });
    safety.start(5000);
    dialog.exec();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_NE(boxResult, 42) << "the question stayed open";
    EXPECT_NE(boxResult, QMessageBox::Yes);
}
