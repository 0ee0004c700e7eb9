/*
 * Turns a decoded picture upright in memory. FromExif maps an Exif orientation to a Qt
 * transformation, Apply carries it out on the pixels, and WithColourSpaceOf ends the work by
 * putting back the colour space if the turn dropped it.
 */
#include "imaging/OrientedImage.h"

#include <QColorSpace>
#include <QTransform>

QImage OrientedImage::WithColourSpaceOf(QImage pixels, const QImage& original)
{
    if (!pixels.isNull() && !pixels.colorSpace().isValid() && original.colorSpace().isValid())
        pixels.setColorSpace(original.colorSpace());
    return pixels;
}

QImage OrientedImage::Apply(const QImage& image, QImageIOHandler::Transformations transformation)
{
    if (image.isNull() || transformation == QImageIOHandler::TransformationNone)
        return image;
    QImage out;
    // Rotate270 is the mirror, flip and quarter-turn flags together, so the general branch would
    // reach the same picture in two passes; one turn does it here.
    if (transformation == QImageIOHandler::TransformationRotate270) {
        out = image.transformed(QTransform().rotate(270));
    } else {
        // Mirroring must come before the quarter turn, as the order changes the result: with
        // FlipAndRotate90 the top right pixel goes to the bottom right, then to the bottom left,
        // which is a transpose.
        out = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                             transformation.testFlag(QImageIOHandler::TransformationFlip));
        if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
            out = out.transformed(QTransform().rotate(90));
    }
    return WithColourSpaceOf(out, image);
}

QImage OrientedImage::FromExif(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2: return Apply(image, QImageIOHandler::TransformationMirror);
    case 3: return Apply(image, QImageIOHandler::TransformationRotate180);
    case 4: return Apply(image, QImageIOHandler::TransformationFlip);
    case 5: return Apply(image, QImageIOHandler::TransformationFlipAndRotate90);
    case 6: return Apply(image, QImageIOHandler::TransformationRotate90);
    case 7: return Apply(image, QImageIOHandler::TransformationMirrorAndRotate90);
    case 8: return Apply(image, QImageIOHandler::TransformationRotate270);
    default: return image;
    }
}
