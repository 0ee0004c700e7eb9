#ifndef QN_APP_QNDISPLAYPROBE_H
#define QN_APP_QNDISPLAYPROBE_H

#include <string>

// Whether the window system can be reached, asked before the Qt application is made (Qt ends
// the process with an abort when its platform finds no display). Read from the environment
// as Qt reads it: a platform that needs no display (offscreen, minimal, vnc, linuxfb, eglfs),
// a Wayland socket, or an X display whose local socket is there; a display on another host
// counts as reachable.
class QNDisplayProbe {
public:
    // True when a window can be opened; else why not, in a line.
    static bool Reachable(std::string& why);

    // What a start that cannot open a window says on stderr, and its exit code (non-zero):
    // why, and whether a program on the profile (whose lock is held) did not answer.
    static int RefuseStart(const std::string& profileFolder, const std::string& why);
};

#endif
