#ifndef QN_UI_QNGUARDEDAPPLICATION_H
#define QN_UI_QNGUARDEDAPPLICATION_H

#include <QApplication>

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
};

#endif
