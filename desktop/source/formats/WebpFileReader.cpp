/*
 * Recognises WebP data, reports a picture's size, depth and EXIF orientation, and decodes a still
 * picture or the first frame of an animation with libwebp. Reading the details and decoding each
 * load the whole source and pass through Locate, which finds the bitstream and its canvas. Decode
 * then feeds that bitstream in pieces into the memory of a QImage, attaches the ICC colour space
 * without converting pixels, and lays an animation's frame on a transparent canvas. The
 * orientation is only reported, not applied to the pixels. Frame pointers and demuxers refer to
 * the loaded bytes, so those bytes must outlive them.
 */
#include "formats/WebpFileReader.h"

#include "formats/ExifOrientation.h"
#include "formats/LibraryDecodeClock.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QColorSpace>

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>

namespace {

// The deadline is looked at once per piece, so a larger value means longer stretches without a
// check.
constexpr std::size_t ChunkBytes = 256 * 1024;

[[noreturn]] void Fail(const std::string& what, const PictureSource& source)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "WebP picture " + what + ": " + source.Name());
}

// The bitstream of the first frame and its place on the canvas (the whole file for a still).
struct FirstFrame {
    // Points into the caller's file bytes and owns nothing.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int x = 0;
    int y = 0;
    bool animated = false;
    bool alpha = false;
};

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// Fills demux only for an animation and leaves it null for a still, which ColourSpaceOf relies on
// to know whether it must make its own. Throws through Fail on a bad header, an unreadable
// animation or one without frames.
FirstFrame Locate(const QByteArray& bytes, const PictureSource& source, std::unique_ptr<WebPDemuxer, DemuxDeleter>& demux)
{
    FirstFrame f;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, static_cast<std::size_t>(bytes.size()), &features) != VP8_STATUS_OK)
        Fail("has a damaged header", source);
    f.data = data;
    f.size = static_cast<std::size_t>(bytes.size());
    f.canvasWidth = features.width;
    f.canvasHeight = features.height;
    f.alpha = features.has_alpha != 0;
    if (!features.has_animation)
        return f;
    WebPData whole{data, static_cast<std::size_t>(bytes.size())};
    demux.reset(WebPDemux(&whole));
    if (!demux)
        Fail("has a damaged animation", source);
    f.animated = true;
    f.canvasWidth = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    f.canvasHeight = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    WebPIterator frame;
    // Frames are counted from 1; asking for 0 would give the last one.
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
        Fail("has no frame", source);
    f.data = frame.fragment.bytes;
    f.size = frame.fragment.size;
    f.x = frame.x_offset;
    f.y = frame.y_offset;
    f.alpha = true; // the canvas around the frame is transparent
    // The fragment lies in the file's bytes, not in the iterator, so f.data stays good after this.
    WebPDemuxReleaseIterator(&frame);
    return f;
}

// The orientation of the file's EXIF chunk (WebP has none of its own), 1 without one.
int Orientation(const QByteArray& bytes)
{
    WebPData whole{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&whole));
    // A container that cannot be parsed counts as having no EXIF, so it gives 1 instead of failing
    // the read.
    if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG))
        return 1;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk))
        return 1;
    const int orientation = ExifOrientation::Of(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

} // namespace

bool WebpFileReader::HasSignature(const QByteArray& head)
{
    // Bytes 4 to 7 hold the RIFF length and are not compared, so 12 bytes of head are enough.
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

ImageFileInfo WebpFileReader::ReadInfo(const PictureSource& source)
{
    const QByteArray bytes = source.ReadAll();
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux;
    const FirstFrame f = Locate(bytes, source, demux);
    ImageFileInfo info;
    info.format = "webp";
    info.width = f.canvasWidth;
    info.height = f.canvasHeight;
    // An animation is reported as 32 bits even when its frames are opaque, because Locate sets
    // alpha for it.
    info.bitsPerPixel = f.alpha ? 32 : 24;
    info.orientation = Orientation(bytes);
    if (info.width <= 0 || info.height <= 0)
        Fail("gives no picture size", source);
    return info;
}

namespace {

// The colour space of the file's ICC profile (chunk ICCP); invalid when it has none, or one Qt
// cannot use (the pixels are then taken as sRGB).
QColorSpace ColourSpaceOf(const QByteArray& bytes, const WebPDemuxer* demux)
{
    // A still picture was decoded without a demuxer: one for its chunks.
    std::unique_ptr<WebPDemuxer, DemuxDeleter> own;
    if (!demux) {
        const WebPData whole{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
        own.reset(WebPDemux(&whole));
        demux = own.get();
    }
    QColorSpace space;
    WebPChunkIterator chunk;
    if (demux && (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        // The QByteArray takes its own copy of the profile, so the chunk can be released next.
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), static_cast<int>(chunk.chunk.size)));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return space;
}

} // namespace

// An invalid rawSize means full size. The source is read afresh here, so its canvas is compared
// with info before any pixels are allocated.
QImage WebpFileReader::Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize)
{
    const LibraryDecodeClock deadline;
    const QByteArray bytes = source.ReadAll();
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux;
    const FirstFrame f = Locate(bytes, source, demux);
    ImagingLimits::CheckHeaderSize(f.canvasWidth, f.canvasHeight, source.Name());
    if (f.canvasWidth != info.width || f.canvasHeight != info.height)
        Fail("changed while it was read", source);

    WebPBitstreamFeatures frameFeatures;
    if (WebPGetFeatures(f.data, f.size, &frameFeatures) != VP8_STATUS_OK)
        Fail("has a damaged frame", source);
    // The row copy at the end has no bounds check of its own and depends on this one: a frame 100
    // wide at x 50 needs a canvas at least 150 wide.
    if (frameFeatures.width <= 0 || frameFeatures.height <= 0 || f.x < 0 || f.y < 0 ||
        f.x + frameFeatures.width > f.canvasWidth || f.y + frameFeatures.height > f.canvasHeight)
        Fail("has a frame outside its canvas", source);

    // A still picture is decoded straight to the size asked for; a frame at full size onto its
    // canvas, which is scaled after.
    const bool scaleInside = rawSize.isValid() && !f.animated;
    const QSize outSize = scaleInside ? rawSize : QSize(frameFeatures.width, frameFeatures.height);
    QImage out(outSize, f.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "No memory for the WebP picture: " + source.Name());

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        Fail("cannot be decoded by this libwebp", source);
    // BGRA in memory is Qt's 32-bit format on a little-endian machine.
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    // The decoder writes straight into out, which must therefore stay alive and unshared until the
    // decoder is deleted; WebPFreeDecBuffer will not free these pixels.
    config.output.is_external_memory = 1;
    config.output.width = outSize.width();
    config.output.height = outSize.height();
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = static_cast<int>(out.bytesPerLine());
    config.output.u.RGBA.size = static_cast<std::size_t>(out.sizeInBytes());
    if (scaleInside) {
        config.options.use_scaling = 1;
        config.options.scaled_width = rawSize.width();
        config.options.scaled_height = rawSize.height();
    }
    WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
    if (!decoder)
        Fail("cannot be decoded", source);
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    // SUSPENDED means that more data is wanted; success or an error ends the loop early. A
    // bitstream of 600000 bytes goes in as 262144, 262144 and 75712.
    for (std::size_t at = 0; at < f.size && status == VP8_STATUS_SUSPENDED; at += ChunkBytes) {
        if (deadline.Expired()) {
            // The decoder is a raw pointer, so it is deleted by hand before the failure is
            // reported.
            WebPIDelete(decoder);
            LibraryDecodeClock::Fail(source.Name());
        }
        status = WebPIAppend(decoder, f.data + at, std::min(ChunkBytes, f.size - at));
    }
    // Released before the status is judged, because Fail throws.
    WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        Fail(status == VP8_STATUS_SUSPENDED ? "is cut short" : "is damaged", source);
    const QColorSpace space = ColourSpaceOf(bytes, demux.get());
    if (space.isValid())
        out.setColorSpace(space);
    if (!f.animated)
        return out;

    QImage canvas(f.canvasWidth, f.canvasHeight, QImage::Format_ARGB32);
    if (canvas.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "No memory for the WebP picture: " + source.Name());
    // A new QImage holds uninitialised pixels, so the area around the frame must be cleared.
    canvas.fill(Qt::transparent);
    if (space.isValid())
        canvas.setColorSpace(space);
    // Both images have 4 bytes a pixel, since an animation always has alpha set; a frame at x 10
    // starts 40 bytes into the row. Pixels are replaced, not blended, which gives the same picture
    // on an empty canvas.
    for (int row = 0; row < out.height(); ++row)
        std::copy_n(out.constScanLine(row), std::size_t(out.width()) * 4, canvas.scanLine(f.y + row) + std::size_t(f.x) * 4);
    if (rawSize.isValid())
        return canvas.scaled(rawSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return canvas;
}

// For 1000 x 500 at full size this gives 6000000 bytes; scaled to 100 x 50 it gives 4000000 +
// 20000 = 4020000. A side of zero or less counts as 1, and an empty target as unscaled.
std::int64_t WebpFileReader::DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo)
{
    const std::int64_t pixels = std::int64_t(std::max(info.width, 1)) * std::max(info.height, 1);
    const bool scaled = scaledTo.isValid() && !scaledTo.isEmpty();
    const std::int64_t target = scaled ? std::int64_t(scaledTo.width()) * scaledTo.height() * 4 : 0;
    // The file itself (at most the pixels' size), the decoder's ARGB picture, and the output.
    return pixels * 4 + pixels * 4 + (scaled ? target : pixels * 4);
}
