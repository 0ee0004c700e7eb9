#ifndef QN_CORE_BACKGROUNDPRIORITY_H
#define QN_CORE_BACKGROUNDPRIORITY_H

namespace QN {

// Work behind the window (the start's checks, the look at the repository, the hashing, their
// backups) gives way to the window's thread and the slices it runs: the calling thread and
// the threads it starts from then on run at a lower priority, so that on a loaded machine the
// window's own work is not queued behind them. Nothing changes for a thread already lower.
class BackgroundPriority {
public:
    static constexpr int Niceness = 5;

    static void LowerThisThread();
    // The calling thread's niceness (tests).
    static int OfThisThread();
};

} // namespace QN

using QN::BackgroundPriority;

#endif
