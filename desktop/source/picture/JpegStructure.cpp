#include "picture/JpegStructure.h"

#include "picture/QNImagingException.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Unreadable(const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "Picture header " + what);
}

// The device read through a window of its bytes: single bytes and short runs at any offset,
// zeros (and a flag) past its end.
class Bytes {
public:
    explicit Bytes(QIODevice& device) : m_device(device), m_size(device.size()) {}

    qint64 Size() const { return m_size; }
    bool WasShort() const { return m_short; }

    // The byte at, or -1 past the end (no flag: the scans may run to the end).
    int At(qint64 at)
    {
        if (at < 0 || at >= m_size)
            return -1;
        if (at < m_start || at >= m_start + m_window.size()) {
            constexpr qint64 kWindow = 1 << 16;
            m_start = at;
            m_window = m_device.seek(at) ? m_device.read(kWindow) : QByteArray();
            if (m_window.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(m_window[static_cast<qsizetype>(at - m_start)]);
    }
    // length bytes from at; past the end zeros and the flag.
    QByteArray Read(qint64 at, int length)
    {
        QByteArray b(length, '\0');
        for (int i = 0; i < length; ++i) {
            const int c = At(at + i);
            if (c < 0) {
                m_short = true;
                break;
            }
            b[i] = static_cast<char>(c);
        }
        return b;
    }
    int U16(qint64 at)
    {
        const QByteArray b = Read(at, 2);
        return (static_cast<unsigned char>(b[0]) << 8) | static_cast<unsigned char>(b[1]);
    }

private:
    QIODevice& m_device;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_window;
    bool m_short = false;
};

struct Component {
    int id = 0;
    std::int64_t blocks = 0; // coefficient blocks, rounded to whole units of the sampling
};

// libjpeg holds every coefficient of the picture (two bytes each, 64 a block, blocks rounded
// to whole units of the sampling) when it cannot give out a row before the last scan.
std::vector<Component> ComponentsOf(std::int64_t width, std::int64_t height, const QByteArray& sof, int count)
{
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < count; ++c) {
        const int factors = static_cast<unsigned char>(sof[6 + 3 * c + 1]);
        hMax = std::max(hMax, std::max(1, factors >> 4));
        vMax = std::max(vMax, std::max(1, factors & 15));
    }
    std::vector<Component> components;
    for (int c = 0; c < count; ++c) {
        const int factors = static_cast<unsigned char>(sof[6 + 3 * c + 1]);
        const std::int64_t h = std::max(1, factors >> 4);
        const std::int64_t v = std::max(1, factors & 15);
        const std::int64_t blocksWide = (width * h + 8 * hMax - 1) / (8 * hMax);
        const std::int64_t blocksHigh = (height * v + 8 * vMax - 1) / (8 * vMax);
        Component component;
        component.id = static_cast<unsigned char>(sof[6 + 3 * c]);
        component.blocks = ((blocksWide + h - 1) / h * h) * ((blocksHigh + v - 1) / v * v);
        components.push_back(component);
    }
    return components;
}

// Segments whose length libjpeg does not check: the application segments, comments and the
// line count. A length below 2 there skips nothing beyond the length itself (a comment of
// FF FE 00 00); the others fail the decode.
bool LengthUnchecked(int marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

// Where libjpeg finds the next marker from at: it steps over any byte but 0xFF (stray bytes
// are a warning), over fill bytes and over a stuffed zero (FF 00). The offset of the marker's
// 0xFF, or -1 when none is left.
qint64 NextMarker(Bytes& bytes, qint64 at)
{
    const qint64 size = bytes.Size();
    for (; at + 1 < size; ++at) {
        if (bytes.At(at) != 0xFF)
            continue;
        const int following = bytes.At(at + 1);
        if (following != 0xFF && following != 0x00)
            return at;
        if (following == 0x00)
            ++at;
    }
    return -1;
}

// Counts the scans from the first start of scan (at) to the end of the image, walking the
// entropy-coded data (no 0xFF byte in it but before a zero, a restart marker or a fill byte)
// and stepping over every segment by its length, as libjpeg reads them.
void CountScans(Bytes& bytes, qint64 at, const std::vector<Component>& components, JpegStructure::Facts& facts)
{
    const qint64 size = bytes.Size();
    while (at + 1 < size) {
        const int marker = bytes.At(at + 1);
        if (marker == 0xD9)
            return;
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        qint64 next = at + 2; // where the search for the next marker begins
        if (marker != 0x01 && marker != 0x00 && !(marker >= 0xD0 && marker <= 0xD8)) {
            const int length = bytes.U16(at + 2);
            if (length < 2 && !LengthUnchecked(marker))
                return; // damage: the decoder stops here too
            if (marker == 0xDA) {
                ++facts.scans;
                const int inScan = bytes.At(at + 4);
                for (int i = 0; i < inScan && i < 4; ++i) {
                    const int id = bytes.At(at + 5 + 2 * i);
                    for (const Component& c : components)
                        if (c.id == id) {
                            facts.scanSamples += c.blocks * 64;
                            break;
                        }
                }
                if (facts.scans > JpegStructure::MostScans)
                    QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                                     "Picture has more than " + std::to_string(JpegStructure::MostScans) +
                                         " JPEG scans, which would take too long to decode");
                if (facts.scanSamples > JpegStructure::MostScanSamples)
                    QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                                     "Picture's " + std::to_string(facts.scans) + " JPEG scans refine " +
                                         std::to_string(facts.scanSamples >> 20) +
                                         " million samples or more, which would take too long to decode");
            }
            next = at + 2 + std::max(length, 2);
        }
        // The next marker: a 0xFF followed by anything but a zero (a stuffed byte) or a
        // restart marker (part of the scan's data).
        at = -1;
        for (qint64 p = next; p + 1 < size; ++p) {
            if (bytes.At(p) != 0xFF)
                continue;
            const int following = bytes.At(p + 1);
            if (following == 0x00 || (following >= 0xD0 && following <= 0xD7))
                continue;
            at = p;
            break;
        }
        if (at < 0)
            return;
    }
}

} // namespace

JpegStructure::Facts JpegStructure::Read(QIODevice& device)
{
    Bytes bytes(device);
    Facts facts;
    if (bytes.At(0) != 0xFF || bytes.At(1) != 0xD8)
        Unreadable("has no JPEG start of image");
    qint64 at = 2;
    const qint64 size = bytes.Size();
    QByteArray sof;
    std::vector<Component> components;
    auto finish = [&](bool allHeld) {
        if (allHeld) {
            facts.multiScan = true;
            for (const Component& c : components)
                facts.coefficientBytes += c.blocks * 128;
        }
        if (bytes.WasShort())
            Unreadable("is cut short");
        return facts;
    };
    while (at + 4 <= size) {
        const QByteArray m = bytes.Read(at, 4);
        const int marker = static_cast<unsigned char>(m[1]);
        if (static_cast<unsigned char>(m[0]) != 0xFF || marker == 0xFF || marker == 0x00) {
            // Stray bytes, fill bytes or a stuffed zero between segments: libjpeg steps over
            // them to the next marker, and so does the count.
            at = NextMarker(bytes, at);
            if (at < 0)
                break;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            if (sof.isEmpty())
                break; // end of image or start of scan before any frame header
            // The first scan: with fewer components than the frame, more scans follow.
            const int inScan = marker == 0xDA ? bytes.At(at + 4) : facts.components;
            const bool allHeld = facts.progressive || inScan < facts.components;
            // Every scan refines the whole picture: thousands of them, or a few hundred of a
            // huge picture, keep the decoder busy for minutes, so they are counted first.
            if (allHeld && marker == 0xDA)
                CountScans(bytes, at, components, facts);
            return finish(allHeld);
        }
        const int length = (static_cast<unsigned char>(m[2]) << 8) | static_cast<unsigned char>(m[3]);
        if (length < 2 && LengthUnchecked(marker)) {
            at += 4;
            continue;
        }
        if (length < 2) {
            if (!sof.isEmpty())
                break; // the decoder fails here too
            Unreadable("has a damaged JPEG segment");
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && sof.isEmpty()) {
            facts.components = bytes.At(at + 9);
            sof = bytes.Read(at + 4, 6 + 3 * std::max(facts.components, 1));
            facts.precision = static_cast<unsigned char>(sof[0]);
            facts.height = (static_cast<unsigned char>(sof[1]) << 8) | static_cast<unsigned char>(sof[2]);
            facts.width = (static_cast<unsigned char>(sof[3]) << 8) | static_cast<unsigned char>(sof[4]);
            // Progressive (Huffman or arithmetic): every scan refines the whole picture.
            facts.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            components = ComponentsOf(facts.width, facts.height, sof, std::max(facts.components, 0));
        }
        if (marker == 0xE1 && length >= 16 && sof.isEmpty() && facts.exifAt < 0 &&
            bytes.Read(at + 4, 6) == QByteArray("Exif\0\0", 6))
            facts.exifAt = at + 10;
        at += 2 + length;
    }
    if (sof.isEmpty())
        Unreadable("has no JPEG frame");
    // The scan is missing: the decoder may still hold every coefficient.
    return finish(true);
}

JpegStructure::Facts JpegStructure::Read(const QByteArray& bytes)
{
    QByteArray copy = QByteArray::fromRawData(bytes.constData(), bytes.size());
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer);
}

std::int64_t JpegStructure::DecodeBytes(const Facts& facts, const QSize& scaledTo)
{
    const std::int64_t pixels = std::int64_t(std::max(facts.width, 1)) * std::max(facts.height, 1);
    // Grey decodes a byte a pixel, everything else to 32-bit colour.
    const std::int64_t held = facts.components == 1 ? 1 : 4;
    if (!scaledTo.isValid() || scaledTo.isEmpty())
        return pixels * held + facts.coefficientBytes;
    return pixels * 4 / 16 + std::int64_t(scaledTo.width()) * scaledTo.height() * 4 + facts.coefficientBytes;
}
