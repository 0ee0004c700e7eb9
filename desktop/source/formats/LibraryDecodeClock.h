#ifndef QN_IMAGING_LIBRARYDECODECLOCK_H
#define QN_IMAGING_LIBRARYDECODECLOCK_H

#include <chrono>
#include <string>

// The time bound of one decode by a library reader: the reader asks between the steps its
// library lets it see (chunks of input, rows, stages) and stops with a clear reason once the
// time is up. A damaged or hostile file can then not hold a worker for minutes. The thread's
// DecodeDeadline (its clock and its stop request) counts too.
class LibraryDecodeClock {
public:
    // The same bound for every library reader; a real 100-megapixel camera file decodes in a
    // few seconds on one core.
    static constexpr double Seconds = 30.0;

    LibraryDecodeClock();
    explicit LibraryDecodeClock(double seconds);

    bool Expired() const;
    // Throws QNImagingException LoadFailed naming the picture when the time is up (Cancelled,
    // or the thread's PictureTooLarge, when that is why).
    void Check(const std::string& name) const;
    [[noreturn]] static void Fail(const std::string& name);

private:
    std::chrono::steady_clock::time_point m_end;
};

#endif
