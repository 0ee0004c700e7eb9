#include "picture/DecodeDeadline.h"

#include "picture/QNImagingException.h"

#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool t_set = false;
thread_local Clock::time_point t_deadline;
thread_local double t_seconds = 0;

} // namespace

DecodeDeadline::DecodeDeadline(double seconds)
{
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

bool DecodeDeadline::Passed()
{
    return t_set && Clock::now() > t_deadline;
}

void DecodeDeadline::Check(const std::string& what)
{
    if (Passed())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Picture takes longer than " + std::to_string(static_cast<long>(std::lround(t_seconds))) +
                             " seconds to decode: " + what);
}

double DecodeDeadline::Seconds()
{
    return t_set ? t_seconds : 0;
}
