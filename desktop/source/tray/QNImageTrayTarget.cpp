/*
 * Holds the registered tray as a plain pointer, neither owned nor locked, and supplies the
 * one-by-one default for adding a batch.
 */
#include "tray/QNImageTrayTarget.h"

namespace {
QNImageTrayTarget* g_current = nullptr;
}

void QNImageTrayTarget::AddImagesWithThumbnails(const std::vector<QN::Image*>& images, bool redraw)
{
    // Of three images only index 2 can redraw; an empty batch does nothing.
    for (std::size_t i = 0; i < images.size(); ++i)
        AddImageWithThumbnail(images[i], redraw && i + 1 == images.size());
}

QNImageTrayTarget* QNImageTrayTarget::Current()
{
    return g_current;
}

void QNImageTrayTarget::SetCurrent(QNImageTrayTarget* tray)
{
    g_current = tray;
}
