#include "imaging/ThumbnailMaker.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageOperations.h"
#include "picture/QNImagingException.h"

#include <QColorSpace>
#include <QImage>

#include <algorithm>

QSize ThumbnailMaker::ThumbnailSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        QN_THROW_IMAGING(QNImagingException::InvalidArgument, "Picture has no size");
    int w;
    int h;
    if (width > height) {
        w = Side;
        h = static_cast<int>(static_cast<double>(height) / width * Side);
    } else {
        w = static_cast<int>(static_cast<double>(width) / height * Side);
        h = Side;
    }
    return QSize(std::max(w, 1), std::max(h, 1));
}

ThumbnailMaker::Thumbnail ThumbnailMaker::FromFile(const std::string& path)
{
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    const RasterImage small = ImageFileReader::LoadScaled(
        path, ThumbnailSize(info.DisplayWidth(), info.DisplayHeight()));
    Thumbnail t;
    t.bytes = Encode(small);
    t.width = info.DisplayWidth();
    t.height = info.DisplayHeight();
    return t;
}

ThumbnailMaker::Thumbnail ThumbnailMaker::FromImage(const RasterImage& image)
{
    if (!image.IsAllocated())
        QN_THROW_IMAGING(QNImagingException::EmptyPicture, "No picture for a thumbnail");
    RasterImage small(image);
    ShrinkToThumbnail(small);
    Thumbnail t;
    t.bytes = Encode(small);
    t.width = image.GetWidth();
    t.height = image.GetHeight();
    return t;
}

namespace {

// Qt's smooth scaling widens a picture of any other layout to 32 (or 64) bits whole before it
// scales: for a large grey, palette or 1-bit picture that is four to thirty-two times the
// picture again (a fax page of 14000 x 18000 took 1 GB more). Such a picture is first reduced
// by a whole factor a few rows at a time, each band widened on its own, to a picture a few
// times the thumbnail's size, which is then scaled as before.
QImage ReducedInBands(const QImage& image, const QSize& thumbnail)
{
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
        return image;
    const int factor = std::min(image.width() / (4 * thumbnail.width()), image.height() / (4 * thumbnail.height()));
    if (factor < 2)
        return image;
    const QImage::Format wide = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const int width = image.width() / factor;
    const int height = image.height() / factor;
    QImage reduced(width, height, wide);
    if (reduced.isNull())
        return image;
    constexpr int kBandRows = 8; // rows of the reduced picture made at a time
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        const QImage band = image.copy(0, top * factor, width * factor, rows * factor).convertToFormat(wide);
        const QImage small = band.scaled(width, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (top == 0 && band.colorSpace().isValid())
            reduced.setColorSpace(band.colorSpace()); // the picture's, as the widening kept it
        for (int y = 0; y < rows; ++y)
            std::copy_n(small.constScanLine(y), std::size_t(width) * 4, reduced.scanLine(top + y));
    }
    return reduced;
}

} // namespace

void ThumbnailMaker::ShrinkToThumbnail(RasterImage& image)
{
    const QSize size = ThumbnailSize(image.GetWidth(), image.GetHeight());
    const QImage reduced = ReducedInBands(image.GetImage(), size);
    if (reduced.constBits() != image.GetImage().constBits())
        image.SetImage(reduced);
    ImageOperations::Resize(image, size.width(), size.height(), ImageOperations::ResizeResample);
}

ByteBuffer ThumbnailMaker::Encode(const RasterImage& thumbnail)
{
    const QByteArray jpeg =
        ImageFileWriter::SaveToBytes(thumbnail, FileFormatCodes::Jfif, 24, QualityFactor);
    ByteBuffer bytes;
    bytes.Assign(jpeg.constData(), static_cast<int>(jpeg.size()));
    return bytes;
}

RasterImage ThumbnailMaker::Decode(const ByteBuffer& bytes)
{
    if (bytes.GetSize() <= 0)
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Thumbnail holds no bytes");
    return ImageFileReader::LoadBytes(QByteArray(reinterpret_cast<const char*>(bytes.GetData()),
                                                 bytes.GetSize()));
}
