#include "imaging/PerceptualImageHash.h"

#include "core/PerceptualHash.h"
#include "model/values/ByteBuffer.h"
#include "model/exceptions/QNException.h"
#include "imaging/ThumbnailMaker.h"

#include <QImage>

bool PerceptualImageHash::OfImage(const QImage& image, std::uint64_t& hash)
{
    if (image.isNull())
        return false;
    constexpr int Side = PerceptualHash::Side;
    // Grey first (luminance weights), then averaged down to the hash's grid.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8)
                            .scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (grey.width() != Side || grey.height() != Side)
        return false;
    float values[Side * Side];
    for (int y = 0; y < Side; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < Side; ++x)
            values[y * Side + x] = line[x];
    }
    hash = PerceptualHash::FromGrey(values);
    return true;
}

bool PerceptualImageHash::OfThumbnail(const ByteBuffer& thumbnail, std::uint64_t& hash)
{
    if (thumbnail.GetSize() <= 0)
        return false;
    try {
        return OfImage(ThumbnailMaker::Decode(thumbnail).GetImage(), hash);
    } catch (const QNException&) {
        // A thumbnail that does not decode has no hash; the caller records none.
        return false;
    }
}
