#include "picture/DecodeBudget.h"

#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <algorithm>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::string Megabytes(std::int64_t bytes)
{
    return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
}

} // namespace

std::int64_t DecodeBudget::DefaultBytes()
{
    return std::int64_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024;
}

DecodeBudget::DecodeBudget() : m_limit(DefaultBytes()) {}

DecodeBudget& DecodeBudget::Instance()
{
    static DecodeBudget budget;
    return budget;
}

void DecodeBudget::Acquire(std::int64_t bytes, const std::string& what)
{
    bytes = std::max<std::int64_t>(bytes, 0);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (bytes > m_limit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Picture needs " + Megabytes(bytes) + " of memory to decode, more than the limit of " +
                             Megabytes(m_limit) + ": " + what);
    // A wait ends at a stop request too (looked at ten times a second).
    while (!m_free.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_used + bytes <= m_limit; }))
        if (DecodeDeadline::Stopped()) {
            lock.unlock();
            DecodeDeadline::Check(what);
            lock.lock();
        }
    m_used += bytes;
    m_peak = std::max(m_peak, m_used);
}

void DecodeBudget::Release(std::int64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_used -= std::max<std::int64_t>(bytes, 0);
    }
    m_free.notify_all();
    // What the decode freed stays with the C library, in the arena of the thread that freed it,
    // for that thread's next allocations: eight workers would keep their eight largest decodes
    // though the budget holds far less. A large charge gives it back (a few milliseconds).
#if defined(__GLIBC__)
    if (bytes >= ReturnedBytes)
        malloc_trim(0);
#endif
}

std::int64_t DecodeBudget::Limit() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limit;
}

void DecodeBudget::SetLimit(std::int64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_limit = bytes > 0 ? bytes : DefaultBytes();
    }
    m_free.notify_all();
}

std::int64_t DecodeBudget::InUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

std::int64_t DecodeBudget::Peak() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

void DecodeBudget::ResetPeak()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peak = m_used;
}
