#ifndef QN_APP_QNPROFILELOCK_H
#define QN_APP_QNPROFILELOCK_H

#include <string>

// The claim of one running program on its profile folder: an exclusive lock (flock) on a
// file there, held until Release or the object goes, and dropped by the system when the
// process ends however it ends. The file itself stays.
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

    static constexpr const char* FileName = "qncatalogue.lock";

private:
    int m_fd = -1;
};

#endif
