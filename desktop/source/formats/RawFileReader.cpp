#include "formats/RawFileReader.h"

#include "formats/LibraryDecodeClock.h"
#include "picture/DeadlineDevice.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/JpegStructure.h"
#include "picture/QNImagingException.h"

#include <libraw/libraw.h>

#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace {

[[noreturn]] void Fail(const std::string& what, const PictureSource& source)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "Camera RAW file " + what + ": " + source.Name());
}

void Check(int code, const std::string& what, const PictureSource& source)
{
    if (code == LIBRAW_CANCELLED_BY_CALLBACK)
        LibraryDecodeClock::Fail(source.Name());
    if (code != LIBRAW_SUCCESS)
        Fail(what + " (" + LibRaw::strerror(code) + ")", source);
}

int StopWhenLate(void* data, LibRaw_progress, int, int)
{
    return static_cast<const LibraryDecodeClock*>(data)->Expired() ? 1 : 0;
}

std::uint32_t Get(const QByteArray& b, int at, int bytes, bool big)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t c = static_cast<unsigned char>(b[at + i]);
        v |= big ? c << (8 * (bytes - 1 - i)) : c << (8 * i);
    }
    return v;
}

// A classic TIFF whose first directory, within the bytes at hand, holds a DNG version tag.
bool HasDngVersion(const QByteArray& head)
{
    if (head.size() < 8)
        return false;
    const bool big = head.startsWith("MM");
    if (!big && !head.startsWith("II"))
        return false;
    if (Get(head, 2, 2, big) != 42)
        return false;
    const std::uint32_t ifd = Get(head, 4, 4, big);
    if (ifd + 2 > static_cast<std::uint32_t>(head.size()))
        return false;
    const std::uint32_t count = Get(head, static_cast<int>(ifd), 2, big);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = ifd + 2 + 12 * i;
        if (at + 12 > static_cast<std::uint32_t>(head.size()))
            return false;
        if (Get(head, static_cast<int>(at), 2, big) == 50706)
            return true;
    }
    return false;
}

bool IsTiff(const QByteArray& head)
{
    return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
}

// The camera's rotation and mirror (LibRaw's flip: 4 swaps rows and columns, 2 turns the rows
// over, 1 the columns) as an Exif orientation; the inverse of the mapping a RAW's orientation
// tag is read through.
int OrientationOf(int flip)
{
    switch (flip) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    case 4: return 5;
    case 5: return 8;
    case 6: return 6;
    case 7: return 7;
    default: return 1;
    }
}

struct Processor {
    std::unique_ptr<LibRaw> raw;
    QByteArray bytes; // a picture in memory stays alive while LibRaw reads it
};

Processor Open(const PictureSource& source, const LibraryDecodeClock* deadline)
{
    Processor p;
    p.raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    p.raw->imgdata.params.max_raw_memory_mb = ImagingLimits::AllocationLimitMegabytes;
    if (deadline)
        p.raw->set_progress_handler(&StopWhenLate, const_cast<LibraryDecodeClock*>(deadline));
    int code;
    if (source.IsFile()) {
        code = p.raw->open_file(source.Path().c_str());
    } else {
        p.bytes = source.ReadAll();
        code = p.raw->open_buffer(p.bytes.data(), static_cast<std::size_t>(p.bytes.size()));
    }
    Check(code, "cannot be read", source);
    return p;
}

ImageFileInfo InfoOf(const LibRaw& raw)
{
    const libraw_data_t& d = raw.imgdata;
    ImageFileInfo info;
    info.format = "raw";
    info.width = d.sizes.width;
    info.height = d.sizes.height;
    info.bitsPerPixel = 24;
    info.orientation = OrientationOf(d.sizes.flip);
    // The kind of the preview is known only once it is read: a preview that turns out not to
    // be a JPEG leaves the decode to the sensor data.
    if (d.thumbnail.tlength > 0 && d.thumbnail.twidth > 0 && d.thumbnail.theight > 0) {
        info.previewWidth = d.thumbnail.twidth;
        info.previewHeight = d.thumbnail.theight;
    }
    return info;
}

// Previews larger than this are not read to be checked (a camera's is a few MB).
constexpr unsigned MostPreviewBytes = 64u << 20;

// The preview's JPEG as a JPEG file is read: its own frame header and scans, which must give
// the size its tags give.
JpegStructure::Facts PreviewFacts(LibRaw& raw, const ImageFileInfo& info)
{
    const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG || !t.thumb || t.tlength == 0)
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Camera RAW preview is no JPEG");
    const JpegStructure::Facts facts =
        JpegStructure::Read(QByteArray::fromRawData(t.thumb, static_cast<qsizetype>(t.tlength)));
    if (facts.width != info.previewWidth || facts.height != info.previewHeight)
        QN_THROW_IMAGING(QNImagingException::LoadFailed,
                         "Camera RAW preview is " + std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                             " pixels where its tags say " + std::to_string(info.previewWidth) + " x " +
                             std::to_string(info.previewHeight));
    return facts;
}

// Keeps the preview (and charges its decoder's coefficients) only when its JPEG passes the
// checks of a JPEG file and matches its tags; else the picture is developed.
void CheckPreview(LibRaw& raw, ImageFileInfo& info)
{
    if (info.previewWidth <= 0 || info.previewHeight <= 0)
        return;
    try {
        if (raw.imgdata.thumbnail.tlength > MostPreviewBytes || raw.unpack_thumb() != LIBRAW_SUCCESS)
            QN_THROW_IMAGING(QNImagingException::LoadFailed, "Camera RAW preview cannot be read");
        info.decoderBytes = PreviewFacts(raw, info).coefficientBytes;
    } catch (const QNImagingException&) {
        info.previewWidth = 0;
        info.previewHeight = 0;
        info.decoderBytes = 0;
    }
}

QImage DecodePreview(LibRaw& raw, const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize)
{
    Check(raw.unpack_thumb(), "has a damaged preview", source);
    const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG || !t.thumb || t.tlength == 0)
        return QImage();
    // Charged by ReadInfo's facts: a preview that no longer gives them is not decoded.
    std::int64_t coefficients = 0;
    try {
        coefficients = PreviewFacts(raw, info).coefficientBytes;
    } catch (const QNImagingException& e) {
        QN_THROW_IMAGING(e.GetCode(), e.GetMessage() + ": " + source.Name());
    }
    if (coefficients > info.decoderBytes)
        Fail("changed while it was read", source);
    // Read under the decode's clock and its Cancel, as a JPEG file is.
    DeadlineDevice buffer(QByteArray::fromRawData(t.thumb, static_cast<qsizetype>(t.tlength)));
    buffer.open(QIODevice::ReadOnly);
    buffer.SetReadSlice(JpegStructure::ReadSlice);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    if (!size.isValid())
        Fail("has a damaged preview", source);
    ImagingLimits::CheckHeaderSize(size.width(), size.height(), source.Name());
    // As stored, like the sensor data: the camera's orientation is applied by the caller.
    reader.setAutoTransform(false);
    reader.setScaledSize(rawSize);
    reader.setQuality(75);
    QImage image = reader.read();
    if (buffer.Late())
        DecodeDeadline::Check(source.Name());
    if (image.isNull())
        Fail("has a preview that could not be decoded (" + reader.errorString().toStdString() + ")", source);
    return image;
}

} // namespace

bool RawFileReader::HasRawExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* e : {".cr2", ".cr3", ".nef", ".nrw", ".arw", ".srf", ".sr2", ".dng", ".orf", ".rw2", ".raf", ".pef"})
        if (extension == e)
            return true;
    return false;
}

bool RawFileReader::HasSignature(const QByteArray& head, const std::string& path)
{
    if (head.size() < 16)
        return false;
    if (IsTiff(head) && head.mid(8, 2) == "CR")
        return true; // CR2
    if (head.mid(4, 8) == "ftypcrx ")
        return true; // CR3
    if (head.startsWith("IIRO") || head.startsWith("IIRS") || head.startsWith("MMOR"))
        return true; // ORF
    if (head.startsWith(QByteArray("IIU\0", 4)))
        return true; // RW2
    if (head.startsWith("FUJIFILMCCD-RAW"))
        return true; // RAF
    if (IsTiff(head))
        return HasDngVersion(head) || (!path.empty() && HasRawExtension(path));
    return false;
}

ImageFileInfo RawFileReader::ReadInfo(const PictureSource& source)
{
    const LibraryDecodeClock deadline;
    Processor p = Open(source, &deadline);
    ImageFileInfo info = InfoOf(*p.raw);
    if (info.width <= 0 || info.height <= 0)
        Fail("gives no picture size", source);
    CheckPreview(*p.raw, info);
    return info;
}

bool RawFileReader::PreviewCovers(const ImageFileInfo& info, const QSize& rawSize)
{
    return rawSize.isValid() && info.previewWidth >= rawSize.width() && info.previewHeight >= rawSize.height();
}

QImage RawFileReader::Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize)
{
    const LibraryDecodeClock deadline;
    Processor p = Open(source, &deadline);
    LibRaw& raw = *p.raw;
    const ImageFileInfo now = InfoOf(raw);
    if (now.width != info.width || now.height != info.height)
        Fail("changed while it was read", source);
    if (PreviewCovers(info, rawSize)) {
        QImage preview = DecodePreview(raw, source, info, rawSize);
        if (!preview.isNull())
            return preview;
    }

    // The sensor's size before its data is read, then the developed size.
    ImagingLimits::CheckHeaderSize(raw.imgdata.sizes.raw_width, raw.imgdata.sizes.raw_height, source.Name());
    ImagingLimits::CheckHeaderSize(now.width, now.height, source.Name());
    libraw_output_params_t& params = raw.imgdata.params;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.user_flip = 0; // as stored: the caller turns it
    params.half_size = rawSize.isValid() && rawSize.width() * 2 <= now.width && rawSize.height() * 2 <= now.height;
    Check(raw.unpack(), "has damaged sensor data", source);
    Check(raw.dcraw_process(), "could not be developed", source);
    int code = LIBRAW_SUCCESS;
    libraw_processed_image_t* developed = raw.dcraw_make_mem_image(&code);
    Check(code, "could not be developed", source);
    if (!developed)
        Fail("could not be developed", source);
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> hold(developed, &LibRaw::dcraw_clear_mem);
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->colors != 3 || developed->bits != 8 || developed->width == 0 ||
        developed->height == 0 || std::size_t(developed->width) * developed->height * 3 > developed->data_size)
        Fail("was developed to an unexpected layout", source);
    QImage out(developed->width, developed->height, QImage::Format_RGB888);
    if (out.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "No memory for the camera RAW picture: " + source.Name());
    const std::size_t rowBytes = std::size_t(developed->width) * 3;
    for (int y = 0; y < out.height(); ++y)
        std::copy_n(developed->data + rowBytes * y, rowBytes, out.scanLine(y));
    hold.reset();
    p.raw.reset();
    if (rawSize.isValid() && out.size() != rawSize)
        return out.scaled(rawSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

std::int64_t RawFileReader::DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo)
{
    const std::int64_t pixels = std::int64_t(std::max(info.width, 1)) * std::max(info.height, 1);
    const bool scaled = scaledTo.isValid() && !scaledTo.isEmpty();
    const std::int64_t target = scaled ? std::int64_t(scaledTo.width()) * scaledTo.height() * 4 : 0;
    // LibRaw's own structures (its object and tables), whatever is decoded.
    constexpr std::int64_t Processor = 4 * 1024 * 1024;
    // Decode takes the size as stored (the caller turns the picture after it).
    const QSize raw = info.IsTransposed() ? scaledTo.transposed() : scaledTo;
    if (scaled && PreviewCovers(info, raw)) {
        const std::int64_t preview = std::int64_t(info.previewWidth) * info.previewHeight;
        return Processor + preview * 3 / 2 + preview * 4 / 16 + target + std::max<std::int64_t>(info.decoderBytes, 0);
    }
    const bool half = scaled && raw.width() * 2 <= info.width && raw.height() * 2 <= info.height;
    const std::int64_t developed = half ? pixels / 4 : pixels;
    return Processor + pixels * 2 + developed * (8 + 3 + 3) + target * 2;
}
