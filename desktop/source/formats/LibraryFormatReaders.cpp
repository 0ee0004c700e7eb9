/*
 * Picks one of four library readers and passes the work on to it. FormatOf tests the first bytes
 * in a fixed order and yields a format name; ReadInfo takes such a name, while Decode and
 * DecodeBytes go by the format held in the info. ReadInfo and Decode run inside Guarded, so a
 * library running out of memory reaches the caller as PictureTooLarge. No state is kept between
 * calls.
 */
#include "formats/LibraryFormatReaders.h"

#include "formats/HeifFileReader.h"
#include "formats/JxlFileReader.h"
#include "formats/RawFileReader.h"
#include "formats/WebpFileReader.h"
#include "picture/QNImagingException.h"

#include <QFile>

#include <algorithm>
#include <new>

namespace {

// The libraries report a failed allocation as std::bad_alloc (LibRaw and libjxl are C++
// inside): it becomes the layer's failure like any other.
template <class Work>
auto Guarded(const PictureSource& source, Work&& work) -> decltype(work())
{
    // Catches bad_alloc alone: a QNImagingException from a reader passes through with its code and
    // text unchanged.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "No memory to decode the picture: " + source.Name());
    }
}

} // namespace

std::string LibraryFormatReaders::FormatOf(const QByteArray& head, const std::string& path)
{
    // Before HEIF: a CR3 is an ISO media file too.
    if (RawFileReader::HasSignature(head, path))
        return "raw";
    if (HeifFileReader::HasSignature(head))
        return "heif";
    if (WebpFileReader::HasSignature(head))
        return "webp";
    if (JxlFileReader::HasSignature(head))
        return "jxl";
    return std::string();
}

bool LibraryFormatReaders::Handles(const std::string& format)
{
    // FormatOf names an AVIF file "heif"; "avif" is accepted as well and goes to the same reader
    // in the calls below.
    return format == "heif" || format == "avif" || format == "webp" || format == "jxl" || format == "raw";
}

std::string LibraryFormatReaders::FormatValueOfFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened gives an empty text, just as one of another format does, and no
    // exception.
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray head = file.read(SignatureBytes);
    const std::string format = FormatOf(head, path);
    if (format == "heif")
        return HeifFileReader::IsAvif(head) ? "image/avif" : "image/heic";
    if (format == "webp")
        return "image/webp";
    if (format == "jxl")
        return "image/jxl";
    // Camera files, which FormatOf calls "raw", end here with the unrecognised ones.
    return std::string();
}

ImageFileInfo LibraryFormatReaders::ReadInfo(const std::string& format, const PictureSource& source)
{
    return Guarded(source, [&] {
        if (format == "raw")
            return RawFileReader::ReadInfo(source);
        if (format == "heif" || format == "avif")
            return HeifFileReader::ReadInfo(source);
        if (format == "webp")
            return WebpFileReader::ReadInfo(source);
        if (format == "jxl")
            return JxlFileReader::ReadInfo(source);
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "No reader for the picture: " + source.Name());
    });
}

QImage LibraryFormatReaders::Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize)
{
    return Guarded(source, [&] {
        if (info.format == "raw")
            return RawFileReader::Decode(source, info, rawSize);
        if (info.format == "heif" || info.format == "avif")
            return HeifFileReader::Decode(source, info, rawSize);
        if (info.format == "webp")
            return WebpFileReader::Decode(source, info, rawSize);
        if (info.format == "jxl")
            return JxlFileReader::Decode(source, info, rawSize);
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "No reader for the picture: " + source.Name());
    });
}

std::int64_t LibraryFormatReaders::DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo)
{
    if (info.format == "raw")
        return RawFileReader::DecodeBytes(info, scaledTo);
    if (info.format == "heif" || info.format == "avif")
        return HeifFileReader::DecodeBytes(info, scaledTo);
    if (info.format == "webp")
        return WebpFileReader::DecodeBytes(info, scaledTo);
    // The last reader is taken without a test, so unlike Decode this refuses no format: pass an
    // info whose format Handles accepts.
    return JxlFileReader::DecodeBytes(info, scaledTo);
}
