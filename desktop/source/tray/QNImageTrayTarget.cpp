#include "tray/QNImageTrayTarget.h"

namespace {
QNImageTrayTarget* g_current = nullptr;
}

QNImageTrayTarget* QNImageTrayTarget::Current()
{
    return g_current;
}

void QNImageTrayTarget::SetCurrent(QNImageTrayTarget* tray)
{
    g_current = tray;
}
