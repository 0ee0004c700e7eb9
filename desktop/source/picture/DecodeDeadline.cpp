/*
 * Keeps one deadline and a chain of stop requests per thread, in thread-local state that scopes
 * set and undo. Loops poll Passed or Stopped, while Check turns the same state into an exception.
 */
#include "picture/DecodeDeadline.h"

#include "picture/QNImagingException.h"

#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool t_set = false;
thread_local Clock::time_point t_deadline;
thread_local double t_seconds = 0;
thread_local const DecodeDeadline::StopScope* t_stop = nullptr;

} // namespace

DecodeDeadline::DecodeDeadline(double seconds)
{
    // An inner scope changes nothing and keeps m_outer false, so its end leaves the outer deadline
    // standing: 5 seconds inside 30 still allows 30.
    if (t_set)
        return;
    t_set = true;
    m_outer = true;
    t_seconds = seconds;
    t_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

DecodeDeadline::~DecodeDeadline()
{
    if (m_outer) {
        t_set = false;
        t_seconds = 0;
    }
}

DecodeDeadline::StopScope::StopScope(std::function<bool()> stop) : m_stop(std::move(stop)), m_outer(t_stop)
{
    t_stop = this;
}

DecodeDeadline::StopScope::~StopScope()
{
    // Scopes must end in reverse order, on the thread that made them.
    t_stop = m_outer;
}

bool DecodeDeadline::Stopped()
{
    for (const StopScope* s = t_stop; s; s = s->m_outer)
        if (s->m_stop && s->m_stop())
            return true;
    return false;
}

bool DecodeDeadline::Passed()
{
    return (t_set && Clock::now() > t_deadline) || Stopped();
}

void DecodeDeadline::Check(const std::string& what)
{
    // Asked before the clock, so a stop after the deadline still reports Cancelled.
    if (Stopped())
        QN_THROW_IMAGING(QNImagingException::Cancelled, "Picture's decode was stopped: " + what);
    if (t_set && Clock::now() > t_deadline)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Picture takes longer than " + std::to_string(static_cast<long>(std::lround(t_seconds))) +
                             " seconds to decode: " + what);
}

double DecodeDeadline::Seconds()
{
    return t_set ? t_seconds : 0;
}
