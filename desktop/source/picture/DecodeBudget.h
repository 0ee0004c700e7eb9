#ifndef QN_PICTURE_DECODEBUDGET_H
#define QN_PICTURE_DECODEBUDGET_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// The memory that decodes of pictures may hold at once, for the whole process: every reader
// charges what its decoder will hold (decided from the header) before it decodes, and waits
// while the decodes running on other threads leave too little. A charge larger than the whole
// budget is refused at once, so that no header can make the process take more than the limit
// for its pictures, however many workers decode at the same time.
//
// Charges are taken through DecodeCharge, which also lets the outermost charge of a thread
// cover the decodes that it makes (an import charges the decode and its conversion together;
// the reader it calls charges nothing more).
class DecodeBudget {
public:
    // The program's limit: the same as the largest picture one decode may take.
    static std::int64_t DefaultBytes();

    static DecodeBudget& Instance();

    // Waits until the bytes fit beside what others hold, then holds them. Throws
    // QNImagingException PictureTooLarge when they pass the whole limit, Cancelled when the
    // thread's stop (DecodeDeadline::StopScope) is asked while it waits; what names the
    // picture in the message.
    void Acquire(std::int64_t bytes, const std::string& what);
    // A release of ReturnedBytes or more gives the memory freed so far back to the system.
    void Release(std::int64_t bytes);
    static constexpr std::int64_t ReturnedBytes = std::int64_t(32) << 20;

    std::int64_t Limit() const;
    // Tests and benchmarks run with a smaller budget; 0 or less restores the default.
    void SetLimit(std::int64_t bytes);
    // Bytes held now, and the most held at once since the last ResetPeak.
    std::int64_t InUse() const;
    std::int64_t Peak() const;
    void ResetPeak();

private:
    DecodeBudget();

    mutable std::mutex m_mutex;
    std::condition_variable m_free;
    std::int64_t m_limit;
    std::int64_t m_used = 0;
    std::int64_t m_peak = 0;
};

#endif
