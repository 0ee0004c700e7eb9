/*
 * Collects the data of one page's frames and turns them into a picture. Each frame goes through
 * BeginFrame, which checks the announced layout, AddData for its bytes, and EndFrame, which
 * decides whether the page is complete; TakePicture then converts what m_frames holds. m_inFrame
 * and m_complete record where the page stands, and a call out of order throws BadFrame. A throw
 * does not empty the assembler, so going on to another page after a failure needs Reset.
 */
#include "acquire/ScanPageAssembler.h"

#include "acquire/QNAcquireException.h"
#include "picture/ImagingLimits.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// 64 bits: a line of 2^29 pixels of 48 bits needs more bytes than an int counts.
std::int64_t BytesForPixels(int pixels, int depth, int channels)
{
    // The cast comes first so that the whole product is computed in 64 bits. Adding 7 rounds up to
    // whole bytes: 10 pixels of 1 bit give 10 bits, (10 + 7) / 8 = 2 bytes.
    const std::int64_t bits = static_cast<std::int64_t>(pixels) * depth * channels;
    return (bits + 7) / 8;
}

// One sample of a line as a 16-bit value (1 bit: 0 or 65535 before any inversion).
inline std::uint16_t Sample(const unsigned char* line, int index, int depth)
{
    // The index counts samples, not pixels, so a caller with interleaved colour multiplies by its
    // channels first.
    switch (depth) {
    case 1:
        // The leftmost sample is the high bit of its byte: index 10 reads byte 1 with the mask
        // 0x80 >> 2 = 0x20.
        return (line[index / 8] & (0x80 >> (index % 8))) ? 65535 : 0;
    case 8:
        // Multiplying by 257 spreads 0..255 over the full 0..65535, and the high byte is the old
        // value again: 200 becomes 51400, and 51400 >> 8 is 200.
        return static_cast<std::uint16_t>(line[index] * 257);
    default: {
        std::uint16_t value;
        // Copied rather than read through a 16-bit pointer, because a line may start at an odd
        // address when its padded length is odd.
        std::memcpy(&value, line + 2 * static_cast<std::size_t>(index), 2);
        return value;
    }
    }
}

} // namespace

void ScanPageAssembler::Reset()
{
    m_frames.clear();
    m_inFrame = false;
    m_complete = false;
}

void ScanPageAssembler::BeginFrame(const ScanFrameParameters& p)
{
    // A complete page refuses further frames until TakePicture or Reset empties the assembler.
    if (m_complete || m_inFrame)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "a frame began before the page was taken");
    if (p.format < ScanFrameParameters::Gray || p.format > ScanFrameParameters::Blue)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame,
                         "the scanner sent frames of an unknown kind (" + std::to_string(p.format) + ")");
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame,
                         "the scanner sent " + std::to_string(p.depth) + " bits a sample");
    // A single-colour pass has one sample per pixel, as grey has.
    const int channels = p.format == ScanFrameParameters::Rgb ? 3 : 1;
    // Longer lines are allowed, since scanners pad them: 100 RGB pixels of 8 bits need 300 bytes,
    // and 304 pass. The check also makes bytesPerLine at least 1, which the divisions in AddData
    // and LinesOf rely on.
    if (p.pixelsPerLine <= 0 || p.bytesPerLine < BytesForPixels(p.pixelsPerLine, p.depth, channels))
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the scanner sent lines too short for their pixels");
    // -1 stands for a height not known yet; its size limits are then applied in AddData as the
    // data come.
    if (p.lines == 0 || p.lines < -1)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the scanner sent a page without lines");
    if (p.lines > 0 && (static_cast<std::int64_t>(p.pixelsPerLine) * p.lines > ImagingLimits::MaxPixels ||
                        static_cast<std::int64_t>(p.bytesPerLine) * p.lines > MaxPageBytes))
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the scanned page is larger than the program takes");
    // A page takes a further frame only if that frame and the first are both single colours of
    // equal depth and width. Their line counts and padding may differ; TakePicture allows for
    // both.
    if (!m_frames.empty()) {
        const ScanFrameParameters& first = m_frames.front().parameters;
        const bool single = p.format >= ScanFrameParameters::Red;
        if (!single || first.format < ScanFrameParameters::Red || first.depth != p.depth ||
            first.pixelsPerLine != p.pixelsPerLine)
            QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the frames of a page do not fit together");
        // With repeats refused, three frames are bound to be one each of red, green and blue, so
        // EndFrame can simply count them.
        for (const Frame& frame : m_frames)
            if (frame.parameters.format == p.format)
                QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "a colour frame came twice");
    }
    // Stored only after every check, so a refused frame leaves the page as it was.
    m_frames.push_back(Frame{p, {}});
    // Room for the page as announced, up to a bound: the data decide how much is held.
    if (p.lines > 0)
        m_frames.back().data.reserve(std::min<std::size_t>(static_cast<std::size_t>(p.lines) * p.bytesPerLine,
                                                           ReserveLimit));
    m_inFrame = true;
}

void ScanPageAssembler::AddData(const unsigned char* data, std::size_t size)
{
    if (!m_inFrame)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "picture data came outside a frame");
    Frame& frame = m_frames.back();
    const std::size_t width = static_cast<std::size_t>(frame.parameters.bytesPerLine);
    if (frame.parameters.lines > 0) {
        // Data beyond the announced lines are never part of the picture: they are not kept.
        const std::size_t page = static_cast<std::size_t>(frame.parameters.lines) * width;
        // With 10 lines of 300 bytes announced and 2900 bytes held, a block of 200 is cut to the
        // 100 that still fit; once the page is full, further blocks are dropped without an error.
        const std::size_t room = page > frame.data.size() ? page - frame.data.size() : 0;
        size = std::min(size, room);
    } else if ((frame.data.size() + size) / width > static_cast<std::size_t>(ImagingLimits::MaxPixels) /
                                                        static_cast<std::size_t>(frame.parameters.pixelsPerLine) ||
               frame.data.size() + size > static_cast<std::size_t>(MaxPageBytes)) {
        // With an unknown height, the lines follow from the bytes held plus the new block, and are
        // compared with the most lines this width may have. The test comes before the insert, so
        // the data held never pass the limit.
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the scanned page is too long");
    }
    // Blocks need not end at a line's end; the lines are told apart only later, by bytesPerLine.
    frame.data.insert(frame.data.end(), data, data + size);
}

int ScanPageAssembler::LinesOf(const Frame& frame) const
{
    // The division drops an unfinished last line: 1000 bytes at 300 a line count as 3 lines.
    const std::size_t full = frame.data.size() / static_cast<std::size_t>(frame.parameters.bytesPerLine);
    if (frame.parameters.lines > 0 && full > static_cast<std::size_t>(frame.parameters.lines))
        return frame.parameters.lines;
    return static_cast<int>(full);
}

void ScanPageAssembler::EndFrame()
{
    if (!m_inFrame)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "a frame ended that had not begun");
    // Cleared before the checks below, so a frame that fails them is closed all the same.
    m_inFrame = false;
    if (LinesOf(m_frames.back()) == 0)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the scanner sent a frame without a whole line");
    const int format = m_frames.back().parameters.format;
    if (format == ScanFrameParameters::Gray || format == ScanFrameParameters::Rgb) {
        if (m_frames.size() != 1)
            QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the frames of a page do not fit together");
        // One grey or interleaved frame is a whole page, whatever its lastFrame says.
        m_complete = true;
    } else if (m_frames.size() == 3) {
        m_complete = true;
    } else if (m_frames.back().parameters.lastFrame) {
        // Fewer than three colours are normal between passes; they are an error only when the
        // scanner marks this frame as its last.
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "a three-pass page ended before its third colour");
    }
}

RasterImage ScanPageAssembler::TakePicture()
{
    if (!m_complete)
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "the page is not complete");
    const ScanFrameParameters& p = m_frames.front().parameters;
    const int width = p.pixelsPerLine;
    // Passes can differ in length, and a line needs all its colours, so the shortest frame sets
    // the height: 3508, 3507 and 3508 lines give 3507.
    int height = LinesOf(m_frames.front());
    for (const Frame& frame : m_frames)
        height = std::min(height, LinesOf(frame));
    const int depth = p.depth;

    QImage image;
    int bits = 0;
    if (p.format == ScanFrameParameters::Gray) {
        const unsigned char* data = m_frames.front().data.data();
        if (depth == 1) {
            // Line art: a set bit is black.
            image = QImage(width, height, QImage::Format_Mono);
            // Entry 0 is white and entry 1 black, so the scanner's bits can be copied without
            // inverting them.
            image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            // Only the bytes that hold pixels are copied, line by line, because the scanner's
            // padding and QImage's own line alignment can differ.
            const std::size_t bytes = static_cast<std::size_t>(BytesForPixels(width, 1, 1));
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), data + static_cast<std::size_t>(y) * p.bytesPerLine, bytes);
            bits = 1;
        } else if (depth == 8) {
            image = QImage(width, height, QImage::Format_Grayscale8);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), data + static_cast<std::size_t>(y) * p.bytesPerLine, width);
            bits = 8;
        } else {
            image = QImage(width, height, QImage::Format_Grayscale16);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), data + static_cast<std::size_t>(y) * p.bytesPerLine,
                            static_cast<std::size_t>(width) * 2);
            bits = 16;
        }
    } else {
        // Colour: one interleaved frame, or the red, green and blue frames of three passes.
        const unsigned char* planes[3] = {nullptr, nullptr, nullptr};
        // Kept per plane, since each pass may pad its lines differently.
        int stride[3] = {0, 0, 0};
        int channels = 1;
        if (p.format == ScanFrameParameters::Rgb) {
            channels = 3;
            for (int c = 0; c < 3; ++c) {
                // All three planes share the one interleaved buffer; the sample index below picks
                // the colour.
                planes[c] = m_frames.front().data.data();
                stride[c] = p.bytesPerLine;
            }
        } else {
            for (const Frame& frame : m_frames) {
                // The plane follows from the format, not from the order of arrival: Green gives 3
                // - 2 = 1.
                const int c = frame.parameters.format - ScanFrameParameters::Red;
                planes[c] = frame.data.data();
                stride[c] = frame.parameters.bytesPerLine;
            }
        }
        if (depth == 16) {
            // The format stores a fourth, unused 16-bit channel per pixel, while the picture's
            // depth counts only the three colours: 48.
            image = QImage(width, height, QImage::Format_RGBX64);
            bits = 48;
        } else {
            image = QImage(width, height, QImage::Format_RGB888);
            bits = 24;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint16_t value[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned char* line = planes[c] + static_cast<std::size_t>(y) * stride[c];
                    // Green (c = 1) of pixel 5 is sample 16 of an interleaved line, but sample 5
                    // of the green frame's line.
                    value[c] = Sample(line, channels == 3 ? x * 3 + c : x, depth);
                }
                if (depth == 16) {
                    auto* out = reinterpret_cast<QRgba64*>(image.scanLine(y)) + x;
                    *out = QRgba64::fromRgba64(value[0], value[1], value[2], 65535);
                } else {
                    // The high byte is the result: 8-bit samples come back unchanged and 1-bit
                    // samples become 0 or 255.
                    unsigned char* out = image.scanLine(y) + 3 * x;
                    for (int c = 0; c < 3; ++c)
                        out[c] = static_cast<unsigned char>(value[c] >> 8);
                }
            }
        }
    }
    if (image.isNull())
        QN_THROW_ACQUIRE(QNAcquireException::BadFrame, "no memory for the scanned page");
    // Has to follow the last use of p, which refers into m_frames. The picture has its own copy of
    // the pixels.
    Reset();
    return RasterImage(image, bits);
}
