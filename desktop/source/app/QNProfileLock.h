#ifndef QN_APP_QNPROFILELOCK_H
#define QN_APP_QNPROFILELOCK_H

#include <string>

// The claim of one running program on its profile folder: an exclusive lock (flock) on a
// file there, held until Release or the object goes, and dropped by the system when the
// process ends however it ends. The file itself stays; it holds the holder's process id while
// it runs and a note of a clean end after it, so that the next holder knows whether the
// previous run died.
class QNProfileLock {
public:
    enum class Result {
        Acquired,
        HeldElsewhere, // another running program holds the profile
        Unavailable    // the lock file cannot be opened (the reason says why)
    };

    QNProfileLock() = default;
    QNProfileLock(const QNProfileLock&) = delete;
    QNProfileLock& operator=(const QNProfileLock&) = delete;
    ~QNProfileLock();

    // Takes the lock on the file at path (created when missing), without waiting.
    Result Acquire(const std::string& path, std::string* reason = nullptr);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // The note the previous holder recorded with its clean end; empty when it did not end
    // cleanly (it died, or never recorded one) or nobody held the profile before.
    const std::string& PreviousCleanEnd() const { return m_previousCleanEnd; }
    // Whether nobody held the profile before this holder (its file was new or empty): the
    // profile's first run, which follows no unclean end.
    bool IsFirstHolder() const { return m_firstHolder; }
    // Records that this run ends cleanly, with a note (one line) for the next holder; false
    // when the lock is not held or the file refuses it.
    bool RecordCleanEnd(const std::string& note);
    // Records that this run is ending (its backup runs): a start meanwhile waits for the
    // lock instead of refusing. False when the lock is not held or the file refuses it.
    bool RecordExiting();
    // Whether the holder of the lock file at path said it is ending.
    static bool HolderIsExiting(const std::string& path);
    // Whether the holder, once it said it is ending, is still on its way out: exiting, its
    // clean end recorded, or its note being rewritten.
    static bool HolderIsEnding(const std::string& path);
    // Whether a running program holds the lock file at path; nothing is written to it.
    static bool IsHeldElsewhere(const std::string& path);

    static constexpr const char* FileName = "qncatalogue.lock";
    static constexpr const char* CleanEndPrefix = "clean ";
    static constexpr const char* ExitingPrefix = "exiting ";

private:
    int m_fd = -1;
    std::string m_previousCleanEnd;
    bool m_firstHolder = false;
};

#endif
