#ifndef QN_UI_QNGUARDEDAPPLICATION_H
#define QN_UI_QNGUARDEDAPPLICATION_H

#include <QApplication>

#include <functional>

// The Qt application object of the program. No exception may cross the event loop: a failure
// that an event handler or slot let through is caught here and shown in an error box through
// the prompt seam (the QNException family with its message and origin, anything else as an
// unknown failure); the event counts as handled and the program goes on. The box belongs to
// the main window (no window while there is none).
class QNGuardedApplication : public QApplication {
public:
    QNGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The owner of the error box: the main window, or null.
    static QWidget* ReportParent();

    // A step of start-up or exit outside the event loop (main calls InitInstance and
    // ExitInstance through it): what it throws is shown (fixed text for start-up, since the
    // label file may be what failed) and written on stderr; false then.
    enum class Stage { Start, Exit };
    static bool Guard(Stage stage, const std::function<bool()>& step);
};

#endif
