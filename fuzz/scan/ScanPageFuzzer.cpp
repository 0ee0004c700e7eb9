// The scanner page assembler on frames from anywhere (a scanner's driver reports the frame
// layout and sends the data): frames are read from the input as a driver would hand them
// over, then the page is taken. Failures must be QNAcquireException; a picture that comes
// out must match what the frames said.
//
// Input: frames one after the other, each a 15-byte header (format, last-frame flag, bytes a
// line, pixels a line and lines as 32-bit little-endian integers, bits a sample), a 16-bit
// data length, the data, handed over in pieces of the size of the next byte + 1.

#include "acquire/QNAcquireException.h"
#include "acquire/ScanPageAssembler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Has(std::size_t n) const { return m_size - m_at >= n; }
    std::uint8_t U8() { return Has(1) ? m_data[m_at++] : 0; }
    std::int32_t I32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(U8()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    const std::uint8_t* Take(std::size_t& n)
    {
        if (n > m_size - m_at)
            n = m_size - m_at;
        const std::uint8_t* p = m_data + m_at;
        m_at += n;
        return p;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    ScanPageAssembler page;
    ScanFrameParameters first;
    try {
        for (int frame = 0; frame < 8 && in.Has(15) && !page.IsComplete(); ++frame) {
            ScanFrameParameters p;
            p.format = static_cast<std::int8_t>(in.U8());
            p.lastFrame = in.U8() & 1;
            p.bytesPerLine = in.I32();
            p.pixelsPerLine = in.I32();
            p.lines = in.I32();
            p.depth = in.U8();
            if (frame == 0)
                first = p;
            page.BeginFrame(p);
            std::size_t length = in.U8();
            length |= std::size_t(in.U8()) << 8;
            while (length > 0 && in.Has(1)) {
                std::size_t piece = std::size_t(in.U8()) + 1;
                if (piece > length)
                    piece = length;
                const std::uint8_t* bytes = in.Take(piece);
                page.AddData(bytes, piece);
                length -= piece;
            }
            page.EndFrame();
        }
        if (!page.IsComplete())
            return 0;
        const RasterImage picture = page.TakePicture();
        const int bits = picture.GetBitsPerPixel();
        if (!picture.IsAllocated() || picture.GetWidth() != first.pixelsPerLine ||
            picture.GetHeight() <= 0 || (first.lines > 0 && picture.GetHeight() > first.lines) ||
            (bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 48))
            std::abort();
    } catch (const QNAcquireException&) {
    }
    return 0;
}
