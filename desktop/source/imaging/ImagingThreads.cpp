#include "imaging/ImagingThreads.h"

#include "imaging/ExivAccess.h"
#include "picture/ImagingLimits.h"

void ImagingThreads::Prepare()
{
    ImagingLimits::Apply();
    ExivAccess::Initialise();
}
