#include "imaging/ImagingThreads.h"

#include "filecomments/ExivAccess.h"
#include "picture/ImagingLimits.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ImagingThreads::Prepare()
{
    ImagingLimits::Apply();
    ExivAccess::Initialise();
#if defined(__GLIBC__)
    // Each thread's allocations would get an arena of their own (up to eight a core), and what
    // a worker frees stays in its arena: workers keep the sum of their largest decodes though
    // the decode budget holds at most its limit at once. A set value (MALLOC_ARENA_MAX) stays.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, WorkerArenas);
#endif
}
