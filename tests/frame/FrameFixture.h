#ifndef QN_TESTS_FRAME_FRAMEFIXTURE_H
#define QN_TESTS_FRAME_FRAMEFIXTURE_H

// A temporary profile (see ShellFixture) and a main window built in it, shown and active, with
// its first view made.

#include "shell/ShellFixture.h"
#include "frame/QNMainFrame.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace QNFrameTest {

class FrameFixture : public QNShellTest::ShellFixture {
protected:
    void TearDown() override
    {
        frame.reset();
        ShellFixture::TearDown();
    }

    // Builds the frame, shows it active and lets the first switch run.
    QNMainFrame& MakeFrame()
    {
        frame = std::make_unique<QNMainFrame>();
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        Settle();
        return *frame;
    }

    // Runs what is posted (mode switches, posted commands).
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Switches the frame to a mode and lets the switch run.
    void Switch(int mode)
    {
        frame->SetMode(mode);
        Settle();
    }

    std::unique_ptr<QNMainFrame> frame;
};

} // namespace QNFrameTest

#endif
