#ifndef QN_APP_QNSTOPREQUEST_H
#define QN_APP_QNSTOPREQUEST_H

#include <functional>

// A termination request (SIGTERM, Ctrl+C) ends the program the normal way whatever is open:
// the signal handler only raises a flag; Poll, run by a timer on the user-interface thread,
// closes the open modal dialogs and message boxes (each returns as cancelled) and ends the
// main event loop once it runs. Start-up code that runs before that loop checks Requested().
// What the user typed and has not saved is stored first (SetBeforeEnd): the windows closed by
// the end would otherwise ask about it, and a question nobody answers drops it.
class QNStopRequest {
public:
    // Run once on the user-interface thread when a request is first acted on, before any
    // window is cancelled or closed; empty: nothing (the start-up, tests).
    static void SetBeforeEnd(std::function<void()> beforeEnd);
    // Installs the handlers for SIGINT and SIGTERM.
    static void InstallSignalHandlers();
    // Raises the flag (what the signal handler does; async-signal-safe).
    static void Request();
    static bool Requested();
    // Clears the flag (tests).
    static void Reset();
    // On the user-interface thread: when the flag is up, posts the cancel of every visible
    // modal window and the end of the running event loops (run by the next events, so that a
    // question a cancelled window opens is cancelled by a later poll). True when it acted.
    static bool Poll();
};

#endif
