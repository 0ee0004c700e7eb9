#include "imaging/ImagingThreads.h"

#include "imaging/ExivAccess.h"
#include "imaging/ImagingLimits.h"

void ImagingThreads::Prepare()
{
    ImagingLimits::Apply();
    ExivAccess::Initialise();
}
