#ifndef QN_UI_QNFREEDMEMORY_H
#define QN_UI_QNFREEDMEMORY_H

#include <cstddef>

// Memory that large work of the window freed, given back to the system. The C library keeps
// what the program frees for its next allocations: after the lists of a million pictures were
// built, copied and dropped, hundreds of megabytes stay with the process though nothing uses
// them. Large work calls ReleaseSoon() when it ends; once the window has been quiet for a
// moment the free memory of every allocation arena goes back (a few milliseconds).
class QNFreedMemory {
public:
    // Work on at least this many pictures counts as large.
    static constexpr std::size_t LargeWork = 10000;
    static constexpr int QuietMs = 500;

    // From any thread; the release runs on the user-interface thread, once for all the calls
    // that came within QuietMs of each other.
    static void ReleaseSoon();
    // The same when pictures is at least LargeWork.
    static void ReleaseSoonAfter(std::size_t pictures);
    // Gives the free memory back now; answers whether the C library could give any.
    static bool ReleaseNow();
    // How many releases ran (tests).
    static int Releases();
};

#endif
