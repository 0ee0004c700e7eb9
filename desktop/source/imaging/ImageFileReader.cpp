#include "imaging/ImageFileReader.h"

#include "imaging/OrientedImage.h"

#include "imaging/BandReduction.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ThumbnailMaker.h"

#include "formats/BmpRunLengthCheck.h"
#include "picture/DeadlineDevice.h"
#include "imaging/ImageHeaderReader.h"
#include "formats/LibraryFormatReaders.h"
#include "picture/SmoothScaling.h"
#include "picture/DecodeBudget.h"
#include "picture/DecodeCharge.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/JpegStructure.h"
#include "picture/PngStructure.h"
#include "picture/QNImagingException.h"
#include "formats/TiffFileReader.h"
#include "metafile/WmfContainer.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// What a PNG writer holds beside the rows it is given (libpng's rows, zlib's window and
// tables), with room for the growth of the buffer the comments are written through.
constexpr std::int64_t WriterBytes = std::int64_t(8) << 20;

// The decoded picture's bytes a pixel as its reader says (a JPEG's colour four bytes, a BMP's
// 16-bit pixels too); else palettes and grey a byte a pixel, 16-bit grey two, 8-bit colour
// four, 16-bit colour eight.
std::int64_t HeldBytesPerPixel(const ImageFileInfo& info)
{
    const int bits = info.bitsPerPixel;
    return info.decodedBytesPerPixel > 0 ? info.decodedBytesPerPixel
           : bits <= 8                   ? 1
           : bits == 16                  ? 2
           : bits <= 32                  ? 4
                                         : 8;
}

// A scaled decode of a picture of one or two bytes a pixel is decoded whole and reduced a band
// at a time (BandReduction) instead of widened whole to 32 bits for Qt's scaling; a JPEG is
// reduced inside its decoder.
bool ScaledInBands(const ImageFileInfo& info)
{
    return info.format != "jpeg" && info.format != "wmf" && !LibraryFormatReaders::Handles(info.format) &&
           HeldBytesPerPixel(info) <= 2;
}

// A 16-bit colour PNG with a transparent colour is read without its tRNS chunk (Qt's reader
// shifts the channels of such a picture), the colour applied after the decode.
PngStructure::ColourKey HideColourKey(DeadlineDevice& device, const ImageFileInfo& info)
{
    PngStructure::ColourKey key;
    if (info.format != "png" || !info.colourKey)
        return key;
    key = PngStructure::KeyOf(device);
    if (key.Found())
        device.Hide(key.at, key.length);
    device.seek(0);
    return key;
}

// One decode through Qt: the reader on the file, with the orientation applied and the size
// requested. A metafile is played into a picture of that size.
QImage Decode(const std::string& path, const ImageFileInfo& info, const QSize& rawSize)
{
    ImagingLimits::Apply();
    if (LibraryFormatReaders::Handles(info.format))
        return OrientedImage::FromExif(LibraryFormatReaders::Decode(PictureSource::File(path), info, rawSize), info.orientation);
    if (info.format == "wmf") {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            QN_THROW_IMAGING(QNImagingException::LoadFailed, "Cannot open picture file: " + path);
        try {
            return WmfContainer::Render(WmfContainer::ReadAll(file), rawSize);
        } catch (const QNImagingException& e) {
            QN_THROW_IMAGING(e.GetCode(), e.GetMessage() + ": " + path);
        }
    }
    if (info.format == "tiff") {
        QImage stored = TiffFileReader::Read(path);
        if (rawSize.isValid())
            stored = ScaledInBands(info) ? BandReduction::Scaled(stored, rawSize) : SmoothScaling::Scaled(stored, rawSize);
        return OrientedImage::FromExif(stored, info.orientation);
    }
    if (info.format == "bmp")
        BmpRunLengthCheck::ThrowIfCutShort(path);
    DeadlineDevice file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Cannot open picture file: " + path);
    const PngStructure::ColourKey key = HideColourKey(file, info);
    if (info.format == "jpeg") {
        file.SetReadSlice(JpegStructure::ReadSlice);
        for (const auto& [at, bytes] : info.unusedSpans)
            file.Hide(at, bytes);
    }
    auto reader = std::make_unique<QImageReader>(&file);
    reader->setDecideFormatFromContent(true);
    // The orientation is applied here rather than by the reader, whose turns drop the
    // picture's colour profile.
    reader->setAutoTransform(false);
    const bool banded = rawSize.isValid() && ScaledInBands(info);
    // 16-bit colour with alpha is decoded whole and scaled here (Qt's reader would scale it
    // at 16 bits, which is wrong for its alpha).
    const bool deepAlpha = rawSize.isValid() && HeldBytesPerPixel(info) == 8 && (info.bitsPerPixel >= 64 || key.Found());
    if (rawSize.isValid() && !banded && !deepAlpha) {
        reader->setScaledSize(rawSize);
        reader->setQuality(75); // smooth scaling after the decoder's own reduction
    }
    QImage image = reader->read();
    if (file.Late())
        DecodeDeadline::Check(path);
    if (key.Found())
        image = key.Applied(std::move(image));
    if (banded && !image.isNull())
        image = BandReduction::Scaled(image, rawSize);
    else if (deepAlpha && !image.isNull() && image.size() != rawSize)
        image = SmoothScaling::Scaled(image, rawSize);
    if (!image.isNull())
        image = OrientedImage::Apply(image, reader->transformation());
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::LoadFailed,
                         "Picture could not be loaded (" + reader->errorString().toStdString() +
                             "): " + path);
    return image;
}

// The picture as a charge names it: the file and its size.
std::string Named(const std::string& path, const ImageFileInfo& info)
{
    return path + " (" + std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels)";
}

} // namespace

ImageFileInfo ImageFileReader::ReadInfo(const std::string& path)
{
    const ImageFileInfo info = ImageHeaderReader::Read(path);
    ImagingLimits::CheckHeaderSize(info.width, info.height, path);
    return info;
}

namespace {

RasterImage LoadWhole(const std::string& path, const ImageFileInfo& info, ProgressReporter& reporter)
{
    reporter.Report(0);
    const DecodeCharge charge(ImageFileReader::DecodeBytes(info, QSize()), Named(path, info));
    const DecodeDeadline deadline(ImagingLimits::MaxDecodeSeconds);
    RasterImage result(Decode(path, info, QSize()), info.bitsPerPixel);
    result.SetSource(path, info);
    reporter.Report(100);
    return result;
}

RasterImage LoadAtSize(const std::string& path, const ImageFileInfo& info, const QSize& size)
{
    ImagingLimits::CheckHeaderSize(size.width(), size.height(), path);
    // The decoder scales the picture as stored; the orientation is applied after it.
    const QSize raw = info.IsTransposed() ? size.transposed() : size;
    const DecodeCharge charge(ImageFileReader::DecodeBytes(info, size), Named(path, info));
    const DecodeDeadline deadline(ImagingLimits::MaxDecodeSeconds);
    RasterImage result(Decode(path, info, raw), info.bitsPerPixel);
    result.SetSource(path, info);
    return result;
}

} // namespace

RasterImage ImageFileReader::Load(const std::string& path, const ProgressCallback& progress)
{
    ProgressReporter reporter(progress);
    return LoadWhole(path, ReadInfo(path), reporter);
}

RasterImage ImageFileReader::LoadScaled(const std::string& path, const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        QN_THROW_IMAGING(QNImagingException::InvalidArgument, "Size for a scaled load is empty");
    return LoadAtSize(path, ReadInfo(path), size);
}

RasterImage ImageFileReader::LoadForViewing(const std::string& path, const ProgressCallback& progress)
{
    ProgressReporter reporter(progress);
    const ImageFileInfo info = ReadInfo(path);
    const QSize size = LargestSizeWithin(info, DecodeBudget::Instance().Limit());
    // Whole when it fits; also when nothing fits, so that it is refused as ever.
    if (!size.isValid() || size == QSize(info.DisplayWidth(), info.DisplayHeight()))
        return LoadWhole(path, info, reporter);
    reporter.Report(0);
    RasterImage result = LoadAtSize(path, info, size);
    result.SetReduced(true);
    reporter.Report(100);
    return result;
}

QSize ImageFileReader::LargestSizeWithin(const ImageFileInfo& info, std::int64_t bytes)
{
    const QSize full(std::max(info.DisplayWidth(), 1), std::max(info.DisplayHeight(), 1));
    if (DecodeBytes(info, QSize()) <= bytes)
        return full;
    // The size whose longest side is that many pixels.
    const auto sized = [&full](int side) {
        const QSize s = full.scaled(side, side, Qt::KeepAspectRatio);
        return QSize(std::max(s.width(), 1), std::max(s.height(), 1));
    };
    const auto fits = [&](int side) { return DecodeBytes(info, sized(side)) <= bytes; };
    // A decode's cost never falls as the size grows (the decoders reduce by steps: a RAW at
    // half size, a JPEG by 1/2 to 1/8), so the longest side that fits is found by halving.
    int low = 1;
    int high = std::max(full.width(), full.height()) - 1;
    if (high < low || !fits(low))
        return QSize();
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return sized(low);
}

std::int64_t ImageFileReader::DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo)
{
    const std::int64_t pixels = std::int64_t(std::max(info.width, 1)) * std::max(info.height, 1);
    const bool scaled = scaledTo.isValid() && !scaledTo.isEmpty();
    const std::int64_t target = scaled ? std::int64_t(scaledTo.width()) * scaledTo.height() * 4 : 0;
    if (LibraryFormatReaders::Handles(info.format))
        return LibraryFormatReaders::DecodeBytes(info, scaledTo);
    // What the decoder holds beside it (a multi-scan JPEG's coefficients, a TIFF tile, a
    // metafile's bitmaps).
    const std::int64_t decoder = std::max<std::int64_t>(info.decoderBytes, 0);
    if (info.format == "wmf") // played straight into a 32-bit picture of the size asked for
        return (scaled ? target : pixels * 4) + decoder;
    const int bits = info.bitsPerPixel;
    const std::int64_t held = HeldBytesPerPixel(info);
    if (!scaled)
        return pixels * held + decoder;
    if (info.format == "jpeg") // reduced by 1/2 to 1/8 inside the decoder
        return pixels * 4 / 16 + target + decoder;
    if (info.format == "png" && !info.interlaced && held == 4 && (bits == 24 || bits == 32))
        return std::int64_t(std::max(info.width, 1)) * 4 * 4 + target + decoder; // scaled row by row
    // Grey and palettes decoded whole, then reduced a band at a time; 16-bit colour with alpha
    // converted whole to 64 bits premultiplied for the smooth scaling.
    if (ScaledInBands(info)) {
        const QSize raw = info.IsTransposed() ? scaledTo.transposed() : scaledTo; // as stored
        return pixels * held + BandReduction::HeldBytes(info.width, info.height, int(held), raw) + decoder;
    }
    return pixels * (held + (held == 8 && (bits >= 64 || info.colourKey) ? 8 : 0)) + target + decoder;
}

std::int64_t ImageFileReader::ConversionBytes(const ImageFileInfo& info, int formatCode)
{
    const std::int64_t pixels = std::int64_t(std::max(info.width, 1)) * std::max(info.height, 1);
    const std::int64_t held = HeldBytesPerPixel(info);
    const std::int64_t decode = DecodeBytes(info, QSize());
    // Decoded to 1-bit, 8 or 16-bit grey, upright, which the PNG writer takes as it is.
    const bool asDecoded = formatCode == FileFormatCodes::Png && info.format == "tiff" && info.grey &&
                           info.orientation == 1 &&
                           (info.bitsPerPixel == 1 || info.bitsPerPixel == 8 || info.bitsPerPixel == 16);
    if (!asDecoded)
        return std::max(decode, 2 * pixels * held);
    const std::int64_t picture = pixels * held;
    const QSize thumbnail = ThumbnailMaker::ThumbnailSize(std::max(info.width, 1), std::max(info.height, 1));
    const std::int64_t band = BandReduction::HeldBytes(info.width, info.height, int(held), thumbnail);
    // The file is no larger than its rows and a little framing (stored deflate blocks, chunk
    // heads, the comments' buffer grown by blocks).
    const std::int64_t written = picture / 128 + std::max(info.height, 1) + WriterBytes;
    return std::max(decode, picture + std::max(band, written));
}

RasterImage ImageFileReader::LoadBytes(const QByteArray& bytes)
{
    ImagingLimits::Apply();
    const ImageFileInfo info = ImageHeaderReader::ReadBytes(bytes);
    ImagingLimits::CheckHeaderSize(info.width, info.height, "picture in memory");
    const DecodeCharge charge(DecodeBytes(info, QSize()), Named("picture in memory", info));
    const DecodeDeadline deadline(ImagingLimits::MaxDecodeSeconds);
    if (info.format == "wmf") {
        RasterImage result(WmfContainer::Render(bytes), info.bitsPerPixel);
        result.SetSource(std::string(), info);
        return result;
    }
    if (info.format == "bmp")
        BmpRunLengthCheck::ThrowIfCutShort(bytes, "picture in memory");
    if (LibraryFormatReaders::Handles(info.format)) {
        RasterImage result(OrientedImage::FromExif(LibraryFormatReaders::Decode(PictureSource::Bytes(bytes), info, QSize()), info.orientation),
                           info.bitsPerPixel);
        result.SetSource(std::string(), info);
        return result;
    }
    DeadlineDevice buffer(bytes);
    buffer.open(QIODevice::ReadOnly);
    const PngStructure::ColourKey key = HideColourKey(buffer, info);
    if (info.format == "jpeg")
        buffer.SetReadSlice(JpegStructure::ReadSlice);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (buffer.Late())
        DecodeDeadline::Check("picture in memory");
    if (key.Found())
        image = key.Applied(std::move(image));
    if (!image.isNull())
        image = OrientedImage::Apply(image, reader.transformation());
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::LoadFailed,
                         "Picture in memory could not be loaded (" +
                             reader.errorString().toStdString() + ")");
    RasterImage result(image, info.bitsPerPixel);
    result.SetSource(std::string(), info);
    return result;
}
