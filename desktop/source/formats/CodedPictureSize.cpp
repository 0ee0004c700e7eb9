/*
 * Finds the picture size written in AV1, HEVC and JPEG data by parsing headers, without decoding a
 * picture. The public functions walk the container level (OBUs, NAL units or JPEG segments) and
 * check lengths against the buffer before going in. Av1SequenceHeader and HevcNal then read single
 * fields through Bits and report to Size::Widen only if the bits did not run out. When the data
 * breaks off, the walkers return whatever was found up to there.
 */
#include "formats/CodedPictureSize.h"

#include <limits>
#include <vector>

namespace {

// Reads bits from the most significant one down; past the end it gives zeros and remembers
// that it ran out, so that a header cut short is not taken for a size.
class Bits {
public:
    Bits(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Takes at most 32 bits, the width of the result. The position moves on even past the end, so
    // Short stays true from then on.
    std::uint32_t Read(int count)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            std::uint32_t bit = 0;
            if (m_at < m_size * 8)
                bit = (m_data[m_at / 8] >> (7 - m_at % 8)) & 1u;
            else
                m_short = true;
            ++m_at;
            v = (v << 1) | bit;
        }
        return v;
    }
    // Does not set m_short; Short notices an overrun by comparing the position with the size.
    void Skip(int count) { m_at += static_cast<std::size_t>(count); }
    // Exp-Golomb (HEVC ue(v)).
    std::uint32_t Golomb()
    {
        int zeros = 0;
        while (Read(1) == 0) {
            if (++zeros > 31 || m_short) {
                m_short = true;
                return 0;
            }
        }
        // The bits 00101 have two zeros before the 1; the next two bits give 1, and 1 + 3 = 4.
        return zeros == 0 ? 0 : (Read(zeros) + ((1u << zeros) - 1u));
    }
    // AV1 uvlc().
    std::uint32_t Uvlc()
    {
        int zeros = 0;
        while (Read(1) == 0) {
            if (++zeros >= 32 || m_short) {
                m_short = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : (Read(zeros) + ((1u << zeros) - 1u));
    }
    bool Short() const { return m_short || m_at > m_size * 8; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_short = false;
};

// A coded value can exceed int, and a plain cast could turn a huge size negative.
int Clamped(std::uint64_t v)
{
    return v > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : static_cast<int>(v);
}

// An AV1 sequence header OBU's payload: its largest frame.
bool Av1SequenceHeader(const std::uint8_t* data, std::size_t size, CodedPictureSize::Size& out)
{
    Bits b(data, size);
    b.Skip(3); // seq_profile
    b.Skip(1); // still_picture
    const bool reduced = b.Read(1) != 0;
    // The reduced header has no timing or operating point fields, so the size fields follow
    // directly.
    if (reduced) {
        b.Skip(5); // seq_level_idx
    } else {
        bool decoderModel = false;
        int bufferDelayBits = 0;
        if (b.Read(1)) { // timing_info_present_flag
            b.Skip(32);
            b.Skip(32);
            if (b.Read(1))
                (void)b.Uvlc();
            decoderModel = b.Read(1) != 0;
            if (decoderModel) {
                // Stored minus one; the loop below needs this length to step over the two delay
                // fields of an operating point.
                bufferDelayBits = static_cast<int>(b.Read(5)) + 1;
                b.Skip(32);
                b.Skip(5);
                b.Skip(5);
            }
        }
        const bool initialDelay = b.Read(1) != 0;
        const int points = static_cast<int>(b.Read(5)) + 1;
        // Up to 32 operating points. These fields vary in length, so they must be followed
        // exactly, or the size would be read from the wrong bits.
        for (int i = 0; i < points && !b.Short(); ++i) {
            b.Skip(12);
            if (b.Read(5) > 7)
                b.Skip(1);
            if (decoderModel && b.Read(1)) {
                b.Skip(bufferDelayBits);
                b.Skip(bufferDelayBits);
                b.Skip(1);
            }
            if (initialDelay && b.Read(1))
                b.Skip(4);
        }
    }
    // The header first tells how many bits the sizes take, and values are stored minus one: a
    // field of 10 means 11 bits, and 1919 there means a width of 1920.
    const int widthBits = static_cast<int>(b.Read(4)) + 1;
    const int heightBits = static_cast<int>(b.Read(4)) + 1;
    const std::uint64_t width = std::uint64_t(b.Read(widthBits)) + 1;
    const std::uint64_t height = std::uint64_t(b.Read(heightBits)) + 1;
    if (b.Short())
        return false;
    out.Widen(Clamped(width), Clamped(height));
    return true;
}

// The payload of an HEVC NAL unit without its emulation prevention bytes.
std::vector<std::uint8_t> Unescaped(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The bytes 00 00 03 01 become 00 00 01. The count restarts after the dropped byte, so
        // zeros on either side of it are not added together.
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

// An HEVC NAL unit (with its two-byte header): the picture size when it is a sequence
// parameter set.
void HevcNal(const std::uint8_t* data, std::size_t size, CodedPictureSize::Size& out)
{
    // The type sits in six bits of the first byte: 0x42 shifted right by one is 33, a sequence
    // parameter set.
    if (size < 3 || ((data[0] >> 1) & 0x3F) != 33)
        return;
    // The size comes within the first few dozen bytes; the rest is not needed.
    const std::vector<std::uint8_t> sps = Unescaped(data + 2, std::min<std::size_t>(size - 2, 256));
    Bits b(sps.data(), sps.size());
    b.Skip(4); // sps_video_parameter_set_id
    const int subLayers = static_cast<int>(b.Read(3));
    b.Skip(1);
    b.Skip(88); // general profile
    b.Skip(8);  // general_level_idc
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profilePresent[i] = b.Read(1) != 0;
        levelPresent[i] = b.Read(1) != 0;
    }
    // With sub-layers present the flags are padded to eight pairs: for 2 sub-layers, two pairs are
    // read and six skipped, 16 bits in total.
    if (subLayers > 0)
        for (int i = subLayers; i < 8; ++i)
            b.Skip(2);
    // The flags of all sub-layers come before their data, hence the second loop.
    for (int i = 0; i < subLayers; ++i) {
        if (profilePresent[i])
            b.Skip(88);
        if (levelPresent[i])
            b.Skip(8);
    }
    (void)b.Golomb(); // sps_seq_parameter_set_id
    // The chroma format; the extra flag follows only for the value 3 (4:4:4).
    if (b.Golomb() == 3)
        b.Skip(1); // separate_colour_plane_flag
    const std::uint32_t width = b.Golomb();
    const std::uint32_t height = b.Golomb();
    if (!b.Short())
        out.Widen(Clamped(width), Clamped(height));
}

} // namespace

CodedPictureSize::Size CodedPictureSize::OfAv1(const std::uint8_t* data, std::size_t size)
{
    Size out;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const int type = (header >> 3) & 0x0F;
        // The extension byte is stepped over unread; the position may now lie one past the end,
        // which the test before the payload catches.
        if (header & 0x04) // extension header
            ++at;
        std::uint64_t length = 0;
        if (header & 0x02) {
            int shift = 0;
            for (;;) {
                if (at >= size || shift > 56)
                    return out;
                const std::uint8_t byte = data[at++];
                // Seven bits per byte, lowest first: 0x96 0x01 gives 22 + 128 = 150. The shift
                // limit above keeps the shift within 64 bits.
                length |= std::uint64_t(byte & 0x7F) << shift;
                shift += 7;
                if (!(byte & 0x80))
                    break;
            }
        } else {
            // Without a size field the unit reaches to the end of the data.
            length = at < size ? size - at : 0;
        }
        // The position is tested first, because the unsigned subtraction would wrap if it were
        // beyond the size.
        if (at > size || length > size - at)
            return out;
        if (type == 1) // OBU_SEQUENCE_HEADER
            Av1SequenceHeader(data + at, static_cast<std::size_t>(length), out);
        at += static_cast<std::size_t>(length);
    }
    return out;
}

CodedPictureSize::Size CodedPictureSize::OfHevcConfig(const std::uint8_t* data, std::size_t size)
{
    Size out;
    if (size < 23)
        return out;
    // The fixed part of the record is 23 bytes, and its last byte counts the arrays. An array
    // starts with a type byte and a two-byte unit count; the type is not used, as HevcNal checks
    // the unit itself.
    const int arrays = data[22];
    std::size_t at = 23;
    for (int a = 0; a < arrays && at + 3 <= size; ++a) {
        const int units = (data[at + 1] << 8) | data[at + 2];
        at += 3;
        for (int u = 0; u < units && at + 2 <= size; ++u) {
            const std::size_t length = (std::size_t(data[at]) << 8) | data[at + 1];
            at += 2;
            if (length > size - at)
                return out;
            HevcNal(data + at, length, out);
            at += length;
        }
    }
    return out;
}

CodedPictureSize::Size CodedPictureSize::OfHevcData(const std::uint8_t* data, std::size_t size, int lengthBytes)
{
    Size out;
    // The length prefix has 1 to 4 bytes, highest byte first.
    if (lengthBytes < 1 || lengthBytes > 4)
        return out;
    std::size_t at = 0;
    while (at + static_cast<std::size_t>(lengthBytes) <= size) {
        std::size_t length = 0;
        for (int i = 0; i < lengthBytes; ++i)
            length = (length << 8) | data[at++];
        // The loop condition keeps the position within the size, so this subtraction cannot wrap.
        if (length > size - at)
            break;
        HevcNal(data + at, length, out);
        at += length;
    }
    return out;
}

CodedPictureSize::Size CodedPictureSize::OfJpeg(const std::uint8_t* data, std::size_t size)
{
    Size out;
    // Starts behind the two-byte start-of-image marker.
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            ++at; // entropy-coded data between markers
            continue;
        }
        const std::uint8_t marker = data[at + 1];
        // These markers have no length field. A repeated 0xFF is a fill byte, so one step is taken
        // and the second 0xFF is tried as the start of a marker.
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        // The frame header comes before the first scan: the coded data need not be walked.
        if (marker == 0xD9 || marker == 0xDA)
            break;
        const std::size_t length = (std::size_t(data[at + 2]) << 8) | data[at + 3];
        // C4, C8 and CC lie in the range of the frame headers but are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Height comes before width in the segment: 04 38 07 80 is 1080 rows of 1920 pixels.
        if (frame && at + 9 <= size)
            out.Widen((data[at + 7] << 8) | data[at + 8], (data[at + 5] << 8) | data[at + 6]);
        // The length counts its own two bytes but not the marker, so a length of 17 moves on by
        // 19.
        at += 2 + length;
    }
    return out;
}
