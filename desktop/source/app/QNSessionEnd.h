#ifndef QN_APP_QNSESSIONEND_H
#define QN_APP_QNSESSIONEND_H

class QNApplication;

// The end of the desktop session or of the display connection reaches the orderly exit that a
// termination request gets (settings saved, catalogue disconnected and backed up, the profile
// released):
// - the session manager's request to save stores the unsaved edits of the metadata explorer
//   at once (as below) and ends the program as SIGTERM does (QNStopRequest), whose first
//   act on the window thread stores them the same way before any window closes or asks;
// - a display connection that breaks leaves the window system's library no way on but exit().
//   It says so first (a warning on the X11 connection): the application's exit is done then,
//   while every object is still there, without any window: the edits in the metadata
//   explorer are stored as a Yes to its question stores them, and no window is shown or
//   destroyed (the windows are left to the end of the process). Questions are written on
//   stderr and answered with their cautious choice (OK, else No, else Cancel), and work that
//   would show a splash runs on this thread;
// - a handler run by exit() does the same for an exit() that came without that word, without
//   touching the windows at all (what was made after the start may be destroyed by then).
// A program that ends through main's own exit finds nothing left to do there.
class QNSessionEnd {
public:
    // After a start-up that succeeded.
    static void Install(QNApplication* app);
    // Before main's own exit (the handlers then do nothing).
    static void Uninstall();
    // What the handlers do (tests call it): nothing without an installed application.
    // windowsUsable: the windows and what they use are still there, so their edits are stored.
    static void EndWithoutDisplay(bool windowsUsable = true);
    // True from the start of EndWithoutDisplay: no window may be shown, no event processed.
    static bool DisplayGone();
};

#endif
