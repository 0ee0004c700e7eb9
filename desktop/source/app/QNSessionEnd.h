#ifndef QN_APP_QNSESSIONEND_H
#define QN_APP_QNSESSIONEND_H

class QNApplication;

// The end of the desktop session or of the display connection reaches the orderly exit that a
// termination request gets (settings saved, catalogue disconnected and backed up, the profile
// released):
// - the session manager's request to save ends the program as SIGTERM does (QNStopRequest);
// - a display connection that breaks leaves the window system's library no way on but exit():
//   a handler run by exit() then does the application's exit without any window. Questions are
//   written on stderr and answered with their cautious choice (OK, else No, else Cancel), and
//   work that would show a splash runs on this thread.
// A program that ends through main's own exit finds nothing left to do there.
class QNSessionEnd {
public:
    // After a start-up that succeeded.
    static void Install(QNApplication* app);
    // Before main's own exit (the handler then does nothing).
    static void Uninstall();
    // What the handler does (tests call it): nothing without an installed application.
    static void EndWithoutDisplay();
    // True from the start of EndWithoutDisplay: no window may be shown, no event processed.
    static bool DisplayGone();
};

#endif
