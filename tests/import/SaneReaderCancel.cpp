// SANE's test backend, the scanner of these tests, feeds each frame from a reader thread that
// its helper code switches to asynchronous cancellation and cancels when the frame ends or the
// scan is stopped. A cancel that lands while the reader is inside malloc or free leaves the
// thread's heap locked; the dying thread then waits for that lock itself, and the backend's
// sane_read or sane_cancel waits forever to join it (seen as a rare hang under load, most
// often in the stalled-scanner case, whose cancel comes while the reader is still starting).
//
// The suite keeps such readers on deferred cancellation: they still end at their next write or
// sleep (the backend's reader does nothing else between its allocations), but never inside
// the allocator. The executable exports this definition (see CMakeLists.txt), so it takes the
// place of the C library's for the backend loaded at run time; every other caller gets the
// same with the asynchronous kind refused.

#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int* oldtype)
{
    using SetCancelType = int (*)(int, int*);
    static const SetCancelType next =
        reinterpret_cast<SetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
