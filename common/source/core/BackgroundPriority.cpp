#include "core/BackgroundPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace QN {

namespace {

// Linux keeps a niceness per thread: PRIO_PROCESS with a thread's id sets that thread's.
id_t ThisThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

} // namespace

void BackgroundPriority::LowerThisThread()
{
    if (OfThisThread() < Niceness)
        ::setpriority(PRIO_PROCESS, ThisThread(), Niceness);
}

int BackgroundPriority::OfThisThread()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, ThisThread());
    return errno == 0 ? nice : 0;
}

} // namespace QN
