/*
 * Computes perceptual hashes from pixels or from stored thumbnail bytes. Bytes are decoded first,
 * then both ways meet in OfImage, where GreyGrid fills a square of grey values and PerceptualHash
 * makes the hash from it, alone or with the turned ones. A failed decode travels as a null image,
 * which GreyGrid turns into false.
 */
#include "imaging/PerceptualImageHash.h"

#include "core/PerceptualHash.h"
#include "model/values/ByteBuffer.h"
#include "model/exceptions/QNException.h"
#include "imaging/ThumbnailMaker.h"

#include <QImage>

namespace {

constexpr int Side = PerceptualHash::Side;

// Grey first (luminance weights), then averaged down to the hash's grid.
bool GreyGrid(const QImage& image, float* values)
{
    if (image.isNull())
        return false;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8)
                            .scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A conversion or scaling that fails gives a null image of size 0 x 0, which is caught here
    // before its scan lines are read.
    if (grey.width() != Side || grey.height() != Side)
        return false;
    for (int y = 0; y < Side; ++y) {
        // Rows are fetched one at a time because QImage may pad them, while values is packed: with
        // a side of 32, x = 3 in row 2 lands at index 67.
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < Side; ++x)
            values[y * Side + x] = line[x];
    }
    return true;
}

QImage Decoded(const ByteBuffer& thumbnail)
{
    if (thumbnail.GetSize() <= 0)
        return QImage();
    try {
        return ThumbnailMaker::Decode(thumbnail).GetImage();
    } catch (const QNException&) {
        // A thumbnail that does not decode has no hash; the caller records none.
        return QImage();
    }
}

} // namespace

bool PerceptualImageHash::OfImage(const QImage& image, std::uint64_t& hash)
{
    float values[Side * Side];
    // The caller's hash is written only once the grid is filled, so it keeps its old value when
    // this returns false.
    if (!GreyGrid(image, values))
        return false;
    hash = PerceptualHash::FromGrey(values);
    return true;
}

bool PerceptualImageHash::OfImage(const QImage& image, PerceptualHash::WithTurns& hashes)
{
    float values[Side * Side];
    if (!GreyGrid(image, values))
        return false;
    hashes = PerceptualHash::FromGreyWithTurns(values);
    return true;
}

bool PerceptualImageHash::OfThumbnail(const ByteBuffer& thumbnail, std::uint64_t& hash)
{
    return OfImage(Decoded(thumbnail), hash);
}

bool PerceptualImageHash::OfThumbnail(const ByteBuffer& thumbnail, PerceptualHash::WithTurns& hashes)
{
    return OfImage(Decoded(thumbnail), hashes);
}
