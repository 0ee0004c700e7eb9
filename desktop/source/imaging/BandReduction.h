#ifndef QN_IMAGING_BANDREDUCTION_H
#define QN_IMAGING_BANDREDUCTION_H

#include <QImage>
#include <QSize>

#include <cstdint>

// Qt's smooth scaling widens a picture of any layout but 32-bit colour to 32 (or 64) bits whole
// before it scales: for a large grey, palette or 1-bit picture that is four to thirty-two times
// the picture again (a fax page of 14000 x 18000 took 1 GB more). Such a picture is first
// reduced by a whole factor a few rows at a time, each band widened on its own, to a picture a
// few times the size asked for, which is then scaled as before.
class BandReduction {
public:
    // The picture reduced to at least four times the size on each side (32-bit colour, with
    // alpha premultiplied if it has any); the picture itself if it is 32-bit colour already or
    // too small for a whole factor of two.
    static QImage Reduced(const QImage& image, const QSize& size);
    // The picture scaled smoothly to the size, reduced first as above.
    static QImage Scaled(const QImage& image, const QSize& size);
    // What Scaled holds beside a picture of that size and of one or two bytes a pixel: the
    // reduced picture, one band and the result, or the whole picture widened where it cannot
    // be reduced.
    static std::int64_t HeldBytes(int width, int height, int bytesPerPixel, const QSize& size);
};

#endif
