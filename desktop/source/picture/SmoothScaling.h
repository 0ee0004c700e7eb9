#ifndef QN_PICTURE_SMOOTHSCALING_H
#define QN_PICTURE_SMOOTHSCALING_H

#include <QImage>
#include <QSize>

// Smooth scaling that is right for every format the readers give. Qt 6.4's smooth scaling of
// 16-bit colour with alpha (RGBA64, premultiplied or not) leaves soft alpha far too
// transparent (half alpha came out a quarter); such a picture is scaled as 8-bit ARGB32.
class SmoothScaling {
public:
    // The picture scaled to the size (aspect ignored). A 16-bit picture with alpha comes back
    // as ARGB32.
    static QImage Scaled(const QImage& image, const QSize& size);
    // Whether the picture's format needs the 8-bit detour.
    static bool NeedsEightBits(const QImage::Format format);
};

#endif
