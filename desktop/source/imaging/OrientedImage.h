#ifndef QN_IMAGING_ORIENTEDIMAGE_H
#define QN_IMAGING_ORIENTEDIMAGE_H

#include <QImage>
#include <QImageIOHandler>

// A picture as stored turned upright, its colour space kept: Qt's turns (transformed, and
// its readers' automatic transformation for Exif orientations 5 to 8) drop it, and an Adobe
// RGB photo would then be saved without its profile and change colour.
class OrientedImage {
public:
    // The transformation a Qt reader reports (QImageReader::transformation), applied as the
    // reader's automatic transformation would apply it.
    static QImage Apply(const QImage& image, QImageIOHandler::Transformations transformation);
    // The same for an Exif orientation (1 to 8; others leave the picture as it is).
    static QImage FromExif(const QImage& image, int orientation);
    // A copy of the pixels with the colour space of the original where they have none.
    static QImage WithColourSpaceOf(QImage pixels, const QImage& original);
};

#endif
