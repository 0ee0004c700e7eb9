#include "imaging/ImageFileWriter.h"
#include "model/exceptions/DebugSink.h"

#include "imaging/FileFormatCodes.h"
#include "filecomments/JpegSegmentList.h"
#include "picture/NewFileNaming.h"
#include "imaging/OrientedImage.h"
#include "imaging/PngGreyWriter.h"
#include "filecomments/QNImageComments.h"
#include "picture/QNImagingException.h"
#include "imaging/QualityFactorTable.h"
#include "metafile/WmfContainer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// fsync of a file or folder; false when it could not be opened or synced.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QImage OverWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.end();
    // The flat picture keeps the colour profile of the pixels it was made from.
    return OrientedImage::WithColourSpaceOf(out, image);
}

QImage Grey8(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8
               ? image
               : OverWhite(image).convertToFormat(QImage::Format_Grayscale8);
}

// An 8-bit (or 4-bit, at most 16 colours) palette picture; grey pictures get a grey palette.
QImage Indexed(const QImage& image, int bits)
{
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= (1 << bits))
        return image;
    const QImage flat = OverWhite(image);
    if (flat.isGrayscale() && bits == 8) {
        QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
        QImage out(grey.size(), QImage::Format_Indexed8);
        QList<QRgb> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[i] = qRgb(i, i, i);
        out.setColorTable(palette);
        for (int y = 0; y < grey.height(); ++y)
            memcpy(out.scanLine(y), grey.constScanLine(y), static_cast<size_t>(grey.width()));
        out.setDotsPerMeterX(image.dotsPerMeterX());
        out.setDotsPerMeterY(image.dotsPerMeterY());
        return out;
    }
    QImage out = flat.convertToFormat(QImage::Format_Indexed8);
    if (out.colorCount() > (1 << bits)) {
        // More colours than the depth holds: reduce to a fixed palette with dithering.
        QList<QRgb> palette;
        if (bits == 4) {
            const int levels[] = {0, 128, 255};
            for (int r : levels)
                for (int g : {0, 255})
                    for (int b : {0, 128, 255})
                        if (palette.size() < 16)
                            palette.append(qRgb(r, g, b));
        } else {
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b)
                        palette.append(qRgb(r * 51, g * 51, b * 51));
        }
        out = flat.convertToFormat(QImage::Format_Indexed8, palette, Qt::DiffuseDither);
    }
    return out;
}

QImage Mono(const QImage& image)
{
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return image;
    return OverWhite(image).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

QImage Rgb(const QImage& image)
{
    const QImage flat = OverWhite(image);
    return flat.format() == QImage::Format_RGB32 ? flat
                                                 : flat.convertToFormat(QImage::Format_RGB32);
}

void Write(const QImage& image, QIODevice& device, int formatCode, int qualityFactor)
{
    const WriterSettings settings = QualityFactorTable::SettingsFor(formatCode, qualityFactor);
    if (formatCode == FileFormatCodes::Wmf) {
        const QByteArray bytes = WmfContainer::Build(image);
        if (device.write(bytes) != bytes.size())
            QN_THROW_IMAGING(QNImagingException::SaveFailed, "Metafile could not be written");
        return;
    }
    // A large grey picture saved with the default level or one up to it is written a row at a
    // time, fast, where that file is about as small as zlib's at the level (photographs, noisy
    // scans; not clean line art); the levels above ask for the smallest file whatever it takes.
    const int pngLevel = QualityFactorTable::PngLevel(qualityFactor);
    if (formatCode == FileFormatCodes::Png && pngLevel <= PngGreyWriter::MostLevel && PngGreyWriter::Takes(image) &&
        PngGreyWriter::Serves(image, pngLevel)) {
        PngGreyWriter::Write(image, device);
        return;
    }
    QImageWriter writer(&device, QByteArray::fromStdString(settings.qtFormat));
    if (settings.quality >= 0)
        writer.setQuality(settings.quality);
    if (settings.compression >= 0)
        writer.setCompression(settings.compression);
    if (!writer.write(image))
        QN_THROW_IMAGING(QNImagingException::SaveFailed,
                         "Picture could not be written (" + writer.errorString().toStdString() +
                             ")");
}

bool CarriesComments(int formatCode)
{
    return formatCode == FileFormatCodes::Jpeg || formatCode == FileFormatCodes::Jfif ||
           formatCode == FileFormatCodes::Png || formatCode == FileFormatCodes::Tiff;
}

// A format that holds no colour profile (BMP, a metafile's bitmap) gets sRGB numbers: the
// pixels of another colour space are converted, so that the copy looks as the picture does.
QImage InSrgbUnlessProfiled(const QImage& image, int formatCode)
{
    static const QColorSpace srgb(QColorSpace::SRgb);
    if (CarriesComments(formatCode) || !image.colorSpace().isValid() || image.colorSpace() == srgb)
        return image;
    QImage pixels = image.format() == QImage::Format_Indexed8 || image.depth() < 8
                        ? image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                        : image;
    pixels.convertToColorSpace(srgb);
    return pixels;
}

} // namespace

QImage ImageFileWriter::ConvertForFormat(const QImage& image, int formatCode, int bits)
{
    if (FileFormatCodes::IsJpeg(formatCode)) {
        // JPEG holds 8-bit grey or RGB only: grey pictures of 16 bits stay grey.
        if (bits <= 16 && (image.format() == QImage::Format_Grayscale8 ||
                           image.format() == QImage::Format_Grayscale16 || image.isGrayscale()))
            return Grey8(image);
        return Rgb(image);
    }
    const bool wide = formatCode == FileFormatCodes::Png || formatCode == FileFormatCodes::Tiff;
    if (bits == 1)
        return Mono(image);
    if (bits <= 4)
        return Indexed(image, 4);
    if (bits <= 8) {
        if (wide && (image.format() == QImage::Format_Grayscale8 || image.isGrayscale()))
            return Grey8(image);
        return Indexed(image, 8);
    }
    if (!wide) // BMP and the bitmap of a metafile: 24 bits
        return Rgb(image);
    if (bits == 16) {
        // 16 is 16-bit grey. A picture with alpha (a grey one with alpha, stored with that
        // depth before) keeps its alpha: no grey format of the writers holds it.
        if (image.hasAlphaChannel())
            return image.depth() == 64 ? image.convertToFormat(QImage::Format_RGBA64)
                                       : image.convertToFormat(QImage::Format_ARGB32);
        if (image.format() == QImage::Format_Grayscale16 || image.isGrayscale())
            return image.convertToFormat(QImage::Format_Grayscale16);
    }
    if (bits == 32)
        return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : Rgb(image);
    if (bits == 48)
        return OverWhite(image).convertToFormat(QImage::Format_RGBX64);
    if (bits >= 64)
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA64
                                                             : QImage::Format_RGBX64);
    return Rgb(image);
}

void ImageFileWriter::Save(RasterImage image, const std::string& path, int formatCode,
                           int bitsPerPixel, int qualityFactor, const QNImageComments* comments,
                           const ProgressCallback& progress,
                           const std::function<void(const std::string& written)>& beforeReplace)
{
    ProgressReporter reporter(progress);
    if (!image.IsAllocated())
        QN_THROW_IMAGING(QNImagingException::EmptyPicture, "No picture to save: " + path);
    QualityFactorTable::SettingsFor(formatCode, qualityFactor); // refuses unknown codes early
    reporter.Report(0);
    // Qt's writer would put the old file's XMP packet and raw profiles, as Qt read them, beside
    // what the comments write (a long packet twice made the comment write fail).
    image.DropMetadataTexts();
    const int bits = bitsPerPixel > 0 ? bitsPerPixel : image.GetBitsPerPixel();
    QImage pixels = ConvertForFormat(InSrgbUnlessProfiled(image.GetImage(), formatCode), formatCode, bits);
    const int width = pixels.width();
    const int height = pixels.height();

    QTemporaryFile temp(QString::fromStdString(TemporaryTemplate(path)));
    temp.setAutoRemove(true);
    if (!temp.open())
        QN_THROW_IMAGING(QNImagingException::SaveFailed,
                         "Cannot create a file beside " + path + " (" +
                             temp.errorString().toStdString() + ")");
    try {
        Write(pixels, temp, formatCode, qualityFactor);
    } catch (const QNImagingException& e) {
        QN_THROW_IMAGING(e.GetCode(), e.GetMessage() + ": " + path);
    }
    if (!temp.flush())
        QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be written: " + path);
    temp.close();
    reporter.Report(50);
    // The pixels are in the file: a caller that handed over its picture no longer holds it
    // while the comments are written (which reads the whole file into memory).
    pixels = QImage();
    image.Free();
    const std::string tempPath = temp.fileName().toStdString();
    if (comments && !comments->IsEmpty() && CarriesComments(formatCode))
        comments->WriteToFile(tempPath, width, height);

    // Keep the permissions of a file that is replaced; a new file gets the usual ones.
    struct stat st;
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = NewFileNaming::NewFileMode();
    }
    ::chmod(tempPath.c_str(), mode);
    if (beforeReplace) {
        if (!SyncPath(tempPath, O_RDONLY))
            QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be written: " + path);
        beforeReplace(tempPath);
    }
    if (std::rename(tempPath.c_str(), path.c_str()) != 0)
        QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be stored: " + path);
    temp.setAutoRemove(false);
    if (beforeReplace)
        SyncPath(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString(), O_RDONLY | O_DIRECTORY);
    reporter.Report(100);
}

bool ImageFileWriter::SaveWithCameraData(RasterImage image, const std::string& path, int formatCode,
                                         int bitsPerPixel, int qualityFactor, QNImageComments& comments,
                                         const ProgressCallback& progress,
                                         const std::function<void(const std::string& written)>& beforeReplace)
{
    comments.SetMakerNotesExactOrNone(true);
    // Nothing to retry without: the picture goes as Save lets it go.
    if (!comments.HasMakerNotes()) {
        Save(std::move(image), path, formatCode, bitsPerPixel, qualityFactor, &comments, progress, beforeReplace);
        return comments.MakerNotesLeftOut();
    }
    try {
        Save(image, path, formatCode, bitsPerPixel, qualityFactor, &comments, progress, beforeReplace);
        return comments.MakerNotesLeftOut();
    } catch (const QNImagingException& e) {
        // The comments are written before the new file takes path's place: nothing is lost.
        if (e.GetCode() != QNImagingException::MetadataFailed || !comments.HasMakerNotes())
            throw;
        QN::DebugOutput(path + " goes without the camera's maker notes (" + e.GetMessage() + ")");
        comments.DropMakerNotes();
        Save(std::move(image), path, formatCode, bitsPerPixel, qualityFactor, &comments, progress, beforeReplace);
        return true;
    }
}

unsigned ImageFileWriter::NewFileMode()
{
    return NewFileNaming::NewFileMode();
}

std::string ImageFileWriter::TemporaryTemplate(const std::string& path)
{
    return NewFileNaming::TemporaryTemplate(path);
}

std::string ImageFileWriter::TemporaryTarget(const std::string& name)
{
    constexpr std::size_t random = 6;
    std::string rest = name;
    bool temporary = false;
    const auto stripSuffix = [&rest](const std::string& suffix) {
        if (rest.size() <= suffix.size() || rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        rest.resize(rest.size() - suffix.size());
        return true;
    };
    for (;;) {
        if (stripSuffix(JpegSegmentList::CommentSuffix) || stripSuffix(JpegSegmentList::SegmentsSuffix))
            continue;
        if (rest.size() < random + 3 || rest[0] != '.' || rest[rest.size() - random - 1] != '.')
            break;
        if (!std::all_of(rest.end() - random, rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            break;
        rest = rest.substr(1, rest.size() - random - 2);
        temporary = true;
    }
    return temporary ? rest : std::string();
}

QByteArray ImageFileWriter::SaveToBytes(const RasterImage& image, int formatCode,
                                        int bitsPerPixel, int qualityFactor)
{
    if (!image.IsAllocated())
        QN_THROW_IMAGING(QNImagingException::EmptyPicture, "No picture to encode");
    const int bits = bitsPerPixel > 0 ? bitsPerPixel : image.GetBitsPerPixel();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Write(ConvertForFormat(InSrgbUnlessProfiled(image.GetImage(), formatCode), formatCode, bits), buffer, formatCode,
          qualityFactor);
    return bytes;
}
