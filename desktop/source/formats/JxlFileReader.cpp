#include "formats/JxlFileReader.h"

#include "formats/LibraryDecodeClock.h"
#include "picture/SmoothScaling.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QColorSpace>

#include <jxl/decode.h>

#include <algorithm>
#include <memory>

namespace {

[[noreturn]] void Fail(const std::string& what, const PictureSource& source)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "JPEG XL picture " + what + ": " + source.Name());
}

struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// The decode's time bound inside libjxl: the decoder hands its work out in groups of pixels
// through this runner, which runs them in turn and stops the decode once the time is up.
JxlParallelRetCode DeadlineRunner(void* opaque, void* jxl, JxlParallelRunInit init, JxlParallelRunFunction run,
                                  std::uint32_t start, std::uint32_t end)
{
    const auto* deadline = static_cast<const LibraryDecodeClock*>(opaque);
    const JxlParallelRetCode ready = init(jxl, 1);
    if (ready != 0)
        return ready;
    for (std::uint32_t i = start; i < end; ++i) {
        if (deadline->Expired() || DecodeDeadline::Passed())
            return -1;
        run(jxl, i, 0);
    }
    return 0;
}

bool Late(const LibraryDecodeClock& deadline)
{
    return deadline.Expired() || DecodeDeadline::Passed();
}

// The whole file is handed to the decoder at once (libjxl 0.7 refuses some pictures fed in
// pieces, a 16-bit grey one with alpha among them), with the pixels as stored: the file's
// orientation is reported and applied by the caller.
std::unique_ptr<JxlDecoder, DecoderDeleter> Start(const QByteArray& bytes, int events, const LibraryDecodeClock& deadline,
                                                  const PictureSource& source)
{
    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(decoder.get(), &DeadlineRunner, const_cast<LibraryDecodeClock*>(&deadline)) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size())) != JXL_DEC_SUCCESS)
        Fail("cannot be decoded by this libjxl", source);
    JxlDecoderCloseInput(decoder.get());
    return decoder;
}

// The decoder run to its next event; a stop for the time bound says so.
JxlDecoderStatus Next(JxlDecoder* decoder, const LibraryDecodeClock& deadline, const PictureSource& source)
{
    if (Late(deadline))
        LibraryDecodeClock::Fail(source.Name());
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
    if (status == JXL_DEC_ERROR && Late(deadline))
        LibraryDecodeClock::Fail(source.Name());
    if (status == JXL_DEC_NEED_MORE_INPUT)
        Fail("is cut short", source);
    return status;
}

ImageFileInfo InfoOf(const JxlBasicInfo& basic)
{
    ImageFileInfo info;
    info.format = "jxl";
    info.width = static_cast<int>(std::min<std::uint32_t>(basic.xsize, 0x7FFFFFFF));
    info.height = static_cast<int>(std::min<std::uint32_t>(basic.ysize, 0x7FFFFFFF));
    const bool deep = basic.bits_per_sample > 8;
    const bool grey = basic.num_color_channels == 1;
    const bool alpha = basic.alpha_bits > 0;
    if (grey && !alpha)
        info.bitsPerPixel = deep ? 16 : 8;
    else
        info.bitsPerPixel = (alpha ? 4 : 3) * (deep ? 16 : 8);
    info.orientation = static_cast<int>(basic.orientation);
    if (info.orientation < 1 || info.orientation > 8)
        info.orientation = 1;
    return info;
}

JxlBasicInfo ReadBasic(JxlDecoder* decoder, const LibraryDecodeClock& deadline, const PictureSource& source)
{
    if (Next(decoder, deadline, source) != JXL_DEC_BASIC_INFO)
        Fail("has a damaged header", source);
    JxlBasicInfo basic;
    if (JxlDecoderGetBasicInfo(decoder, &basic) != JXL_DEC_SUCCESS)
        Fail("has a damaged header", source);
    return basic;
}

} // namespace

bool JxlFileReader::HasSignature(const QByteArray& head)
{
    const JxlSignature s = JxlSignatureCheck(reinterpret_cast<const std::uint8_t*>(head.constData()),
                                             static_cast<std::size_t>(head.size()));
    return s == JXL_SIG_CODESTREAM || s == JXL_SIG_CONTAINER;
}

ImageFileInfo JxlFileReader::ReadInfo(const PictureSource& source)
{
    const QByteArray bytes = source.ReadAll();
    const LibraryDecodeClock deadline;
    const auto decoder = Start(bytes, JXL_DEC_BASIC_INFO, deadline, source);
    const ImageFileInfo info = InfoOf(ReadBasic(decoder.get(), deadline, source));
    if (info.width <= 0 || info.height <= 0)
        Fail("gives no picture size", source);
    return info;
}

QImage JxlFileReader::Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize)
{
    const LibraryDecodeClock deadline;
    const QByteArray bytes = source.ReadAll();
    const auto decoder = Start(bytes, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE, deadline, source);
    const JxlBasicInfo basic = ReadBasic(decoder.get(), deadline, source);
    const ImageFileInfo now = InfoOf(basic);
    // Checked before the decoder gets to the frames: nothing of the pixels is held yet.
    ImagingLimits::CheckHeaderSize(now.width, now.height, source.Name());
    if (now.width != info.width || now.height != info.height)
        Fail("changed while it was read", source);

    const bool deep = basic.bits_per_sample > 8;
    const bool grey = basic.num_color_channels == 1 && basic.alpha_bits == 0;
    JxlPixelFormat format{grey ? 1u : 4u, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage::Format qtFormat;
    if (grey)
        qtFormat = deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    else if (basic.alpha_bits > 0)
        qtFormat = deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
    else
        qtFormat = deep ? QImage::Format_RGBX64 : QImage::Format_RGBX8888;
    QImage out(now.width, now.height, qtFormat);
    if (out.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "No memory for the JPEG XL picture: " + source.Name());
    // Rows of the output are packed: Qt's rows are aligned to four bytes, which these formats
    // always meet but for 8-bit grey of a width that is no multiple of four.
    format.align = static_cast<std::size_t>(out.bytesPerLine());

    for (;;) {
        const JxlDecoderStatus status = Next(decoder.get(), deadline, source);
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t needed = 0;
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed > static_cast<std::size_t>(out.sizeInBytes()) ||
                JxlDecoderSetImageOutBuffer(decoder.get(), &format, out.bits(), static_cast<std::size_t>(out.sizeInBytes())) !=
                    JXL_DEC_SUCCESS)
                Fail("cannot be decoded", source);
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break; // the first frame is the picture
        } else if (status == JXL_DEC_SUCCESS) {
            Fail("holds no frame", source);
        } else if (status == JXL_DEC_ERROR) {
            Fail("is damaged", source);
        }
    }
    // The colour space of the pixels as decoded (the file's profile, or the one libjxl
    // describes its own encoding with); invalid ones, and grey ones Qt cannot use, are left.
    constexpr std::size_t MaxProfileBytes = 4u * 1024 * 1024;
    std::size_t profileBytes = 0;
    if (JxlDecoderGetICCProfileSize(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &profileBytes) ==
            JXL_DEC_SUCCESS &&
        profileBytes > 0 && profileBytes <= MaxProfileBytes) {
        QByteArray icc(static_cast<int>(profileBytes), '\0');
        if (JxlDecoderGetColorAsICCProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           reinterpret_cast<std::uint8_t*>(icc.data()), profileBytes) == JXL_DEC_SUCCESS) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                out.setColorSpace(space);
        }
    }
    if (rawSize.isValid())
        return SmoothScaling::Scaled(out, rawSize);
    return out;
}

std::int64_t JxlFileReader::DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo)
{
    const std::int64_t pixels = std::int64_t(std::max(info.width, 1)) * std::max(info.height, 1);
    const bool scaled = scaledTo.isValid() && !scaledTo.isEmpty();
    const std::int64_t target = scaled ? std::int64_t(scaledTo.width()) * scaledTo.height() * 8 : 0;
    const int bits = info.bitsPerPixel;
    const std::int64_t held = bits <= 8 ? 1 : bits == 16 ? 2 : bits <= 32 ? 4 : 8;
    // The file, the decoder's float planes, the output (and its smoothed copy).
    return pixels * 4 + pixels * 16 + pixels * held + target;
}
