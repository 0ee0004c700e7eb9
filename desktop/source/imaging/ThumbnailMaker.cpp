/*
 * Makes JPEG thumbnails and reads them back. FromFile lets the reader decode at the small size,
 * while FromImage shrinks a copy of a loaded picture; both take their target from ThumbnailSize
 * and finish in Encode. The width and height they return are those of the full picture, not of the
 * thumbnail.
 */
#include "imaging/ThumbnailMaker.h"

#include "imaging/BandReduction.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageOperations.h"
#include "picture/QNImagingException.h"

#include <algorithm>

QSize ThumbnailMaker::ThumbnailSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        QN_THROW_IMAGING(QNImagingException::InvalidArgument, "Picture has no size");
    int w;
    int h;
    if (width > height) {
        w = Side;
        // The division is done in double, since whole numbers would give 0: 4000 x 3000 gives 0.75
        // and so 100 x 75.
        h = static_cast<int>(static_cast<double>(height) / width * Side);
    } else {
        w = static_cast<int>(static_cast<double>(width) / height * Side);
        h = Side;
    }
    // A very long picture would otherwise lose its short side: 5000 x 20 gives 0.4, cut to 0 and
    // raised to 1.
    return QSize(std::max(w, 1), std::max(h, 1));
}

ThumbnailMaker::Thumbnail ThumbnailMaker::FromFile(const std::string& path)
{
    // The header is read first because the target size depends on the displayed width and height,
    // which a quarter turn swaps.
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

void ThumbnailMaker::ShrinkToThumbnail(RasterImage& image)
{
    const QSize size = ThumbnailSize(image.GetWidth(), image.GetHeight());
    const QImage reduced = BandReduction::Reduced(image.GetImage(), size);
    // Equal addresses mean that reduced shares the picture's own pixels, so there is nothing to
    // replace.
    if (reduced.constBits() != image.GetImage().constBits())
        image.SetImage(reduced);
    // Sets the exact thumbnail size, whichever pixels the step before has left.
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
    // This QByteArray constructor copies the bytes, so the loader does not read from the caller's
    // buffer.
    return ImageFileReader::LoadBytes(QByteArray(reinterpret_cast<const char*>(bytes.GetData()),
                                                 bytes.GetSize()));
}
