/*
 * Turns a number of seconds into an end point on the steady clock, which changes to the system
 * time cannot move, and lets a decode ask whether that point or the thread's own deadline has
 * passed.
 */
#include "formats/LibraryDecodeClock.h"

#include "picture/DecodeDeadline.h"
#include "picture/QNImagingException.h"

LibraryDecodeClock::LibraryDecodeClock() : LibraryDecodeClock(Seconds) {}

LibraryDecodeClock::LibraryDecodeClock(double seconds)
    : m_end(std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)))
{
}

bool LibraryDecodeClock::Expired() const
{
    return std::chrono::steady_clock::now() >= m_end || DecodeDeadline::Passed();
}

void LibraryDecodeClock::Check(const std::string& name) const
{
    if (Expired())
        Fail(name);
}

void LibraryDecodeClock::Fail(const std::string& name)
{
    // Throws first when the thread's own deadline is the cause, so that reason wins.
    DecodeDeadline::Check(name);
    QN_THROW_IMAGING(QNImagingException::LoadFailed,
                     "Picture took longer than " + std::to_string(static_cast<int>(Seconds)) +
                         " seconds to decode and was given up: " + name);
}
