#include "picture/JpegStructure.h"

#include "picture/JpegSegmentWalk.h"
#include "picture/QNImagingException.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An extended XMP segment's data begins with this name and its zero byte.
constexpr int kExtensionBytes = 35;
const QByteArray kExtensionSignature("http://ns.adobe.com/xmp/extension/", kExtensionBytes);
// Runs of them skipped at most (an editor writes one); the decoder reads any others as ever.
constexpr std::size_t MostSkippedRuns = 16;

[[noreturn]] void Unreadable(const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "Picture header " + what);
}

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

// Counts the scans from the first start of scan (at) to the end of the image, walking the
// entropy-coded data (no 0xFF byte in it but before a zero, a restart marker or a fill byte)
// and stepping over every segment by its length, as libjpeg reads them.
void CountScans(JpegSegmentWalk& bytes, qint64 at, const std::vector<Component>& components, JpegStructure::Facts& facts)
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
            if (length < 2 && !JpegSegmentWalk::LengthUnchecked(marker))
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
    JpegSegmentWalk walk(device);
    Facts facts;
    if (walk.At(0) != 0xFF || walk.At(1) != 0xD8)
        Unreadable("has no JPEG start of image");
    QByteArray sof;
    std::vector<Component> components;
    auto finish = [&](bool allHeld) {
        if (allHeld) {
            facts.multiScan = true;
            for (const Component& c : components)
                facts.coefficientBytes += c.blocks * 128;
        }
        if (walk.WasShort())
            Unreadable("is cut short");
        return facts;
    };
    JpegSegmentWalk::Segment segment;
    while (walk.Next(segment)) {
        const int marker = segment.marker;
        const qint64 at = segment.at;
        if (segment.length < 2)
            continue; // libjpeg skips the length alone
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && sof.isEmpty()) {
            facts.components = walk.At(at + 9);
            sof = walk.Read(at + 4, 6 + 3 * std::max(facts.components, 1));
            facts.precision = static_cast<unsigned char>(sof[0]);
            facts.height = (static_cast<unsigned char>(sof[1]) << 8) | static_cast<unsigned char>(sof[2]);
            facts.width = (static_cast<unsigned char>(sof[3]) << 8) | static_cast<unsigned char>(sof[4]);
            // Progressive (Huffman or arithmetic): every scan refines the whole picture.
            facts.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            components = ComponentsOf(facts.width, facts.height, sof, std::max(facts.components, 0));
        }
        if (marker == 0xE1 && segment.length >= 16 && sof.isEmpty() && facts.exifAt < 0 &&
            walk.Read(at + 4, 6) == QByteArray("Exif\0\0", 6))
            facts.exifAt = at + 10;
        if (marker == 0xE1 && segment.length >= 2 + kExtensionBytes &&
            walk.Read(at + 4, kExtensionBytes) == kExtensionSignature) {
            const std::int64_t bytes = 2 + std::int64_t(segment.length);
            if (!facts.extendedXmp.empty() && facts.extendedXmp.back().first + facts.extendedXmp.back().second == at)
                facts.extendedXmp.back().second += bytes;
            else if (facts.extendedXmp.size() < MostSkippedRuns)
                facts.extendedXmp.emplace_back(at, bytes);
        }
    }
    const JpegSegmentWalk::End end = walk.Ended();
    if (!sof.isEmpty() && (end == JpegSegmentWalk::End::Scan || end == JpegSegmentWalk::End::EndOfImage)) {
        // The first scan: with fewer components than the frame, more scans follow.
        const bool scan = end == JpegSegmentWalk::End::Scan;
        const int inScan = scan ? walk.At(walk.EndAt() + 4) : facts.components;
        const bool allHeld = facts.progressive || inScan < facts.components;
        // Every scan refines the whole picture: thousands of them, or a few hundred of a
        // huge picture, keep the decoder busy for minutes, so they are counted first.
        if (allHeld && scan)
            CountScans(walk, walk.EndAt(), components, facts);
        return finish(allHeld);
    }
    if (end == JpegSegmentWalk::End::Damaged && sof.isEmpty())
        Unreadable("has a damaged JPEG segment");
    if (sof.isEmpty())
        Unreadable("has no JPEG frame");
    // The scan is missing (or damage after the frame, where the decoder fails too): the
    // decoder may still hold every coefficient.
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
