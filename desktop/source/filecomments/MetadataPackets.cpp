/*
 * Adds up the sizes of the metadata blocks in a JPEG, TIFF or WebP file and, on request, counts
 * the '<' in them or copies out the XMP. Walk looks at the first bytes and hands the device to one
 * of three format walkers, which check their sum against limit before going on to the next
 * segment, directory or chunk. The markup and xmp pointers switch the extra work on, so a null one
 * saves the reads it would need. The functions that take a path give zero or an empty list when
 * the file does not open.
 */
#include "filecomments/MetadataPackets.h"

#include "picture/JpegSegmentWalk.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Takes up to four bytes. Bytes past the end of b count as zero, so callers check the size first
// where a short buffer matters. 2A 00 gives 42 in little-endian order, and 00 2A gives 42 in
// big-endian order.
std::uint32_t Get(const QByteArray& b, int at, int bytes, bool bigEndian)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && at + i < b.size(); ++i) {
        const std::uint32_t c = static_cast<unsigned char>(b[at + i]);
        v |= bigEndian ? c << (8 * (bytes - 1 - i)) : c << (8 * i);
    }
    return v;
}

// Gives an empty array for a negative offset, which is what a 64-bit TIFF offset above the signed
// range turns into, and fewer bytes than length when the file ends early.
QByteArray ReadAt(QIODevice& device, qint64 at, qint64 length)
{
    if (at < 0 || !device.seek(at))
        return QByteArray();
    return device.read(length);
}

// The markup characters ('<') of length bytes from at, read a piece at a time.
std::int64_t MarkupAt(QIODevice& device, qint64 at, qint64 length)
{
    std::int64_t count = 0;
    // Pieces of one MiB keep memory flat however long the packet is. A split loses no match, since
    // '<' is a single byte.
    constexpr qint64 kPiece = 1 << 20;
    for (qint64 done = 0; done < length;) {
        // An empty piece means the file ended before the declared length; without the break, done
        // would stop growing and the loop would not end.
        const QByteArray piece = ReadAt(device, at + done, std::min(kPiece, length - done));
        if (piece.isEmpty())
            break;
        count += MetadataPackets::MarkupIn(piece.constData(), std::size_t(piece.size()));
        done += piece.size();
    }
    return count;
}

// The segments before the first scan (exiv2 and libjpeg read no further for their header),
// followed as libjpeg follows them.
const char XmpSignature[] = "http://ns.adobe.com/xap/1.0/"; // and a zero byte

// A segment's length counts its own two bytes, so the payload is length - 2 bytes from at + 4. A
// segment at 20 with length 100 has its length field at 22 and adds 98 bytes, starting at 24.
std::int64_t JpegBytes(QIODevice& device, std::int64_t limit, std::int64_t* markup, std::vector<MetadataPackets::Packet>* xmp,
                       std::vector<std::int64_t>* shortLengths)
{
    std::int64_t bytes = 0;
    JpegSegmentWalk walk(device);
    JpegSegmentWalk::Segment segment;
    while (bytes <= limit && walk.Next(segment)) {
        const int marker = segment.marker;
        const qint64 at = segment.at;
        // Must come before the sums below, where length - 2 would be negative. The offset noted is
        // that of the length field, just after the two marker bytes.
        if (segment.length < 2) {
            if (shortLengths)
                shortLengths->push_back(at + 2);
            continue;
        }
        const int length = segment.length;
        // APP1 to APP15 and the comment segment count; APP0 (0xE0) does not.
        if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE) {
            bytes += length - 2;
            if (markup)
                *markup += MarkupAt(device, at + 4, length - 2);
            // sizeof takes in the closing zero byte, which makes 29, so a payload needs at least
            // 30 bytes to hold any packet. Extended XMP starts with another signature: it is
            // counted but not collected.
            if (xmp && marker == 0xE1 && length - 2 > int(sizeof XmpSignature)) {
                const QByteArray data = ReadAt(device, at + 4, length - 2);
                // The explicit size makes the zero byte part of the comparison. A match also
                // proves that data holds the whole signature, so the subtraction below cannot
                // wrap.
                if (data.startsWith(QByteArray(XmpSignature, sizeof XmpSignature)))
                    xmp->push_back({at + 4 + qint64(sizeof XmpSignature),
                                    std::string(data.constData() + sizeof XmpSignature,
                                                std::size_t(data.size()) - sizeof XmpSignature)});
            }
        }
    }
    // A sum over the limit comes back as limit + 1, which sets it apart from one that just reaches
    // it: with limit 1000, a sum of 1000 stays and 5000 becomes 1001.
    return std::min(bytes, limit + 1);
}

int TiffTypeBytes(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1; // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8; // RATIONAL, DOUBLE, LONG8 ...
    default: return 1;
    }
}

// The half stored first is the high one in big-endian order and the low one otherwise.
std::uint64_t Get64(const QByteArray& b, int at, bool bigEndian)
{
    const std::uint64_t first = Get(b, at, 4, bigEndian);
    const std::uint64_t second = Get(b, at + 4, 4, bigEndian);
    return bigEndian ? (first << 32) | second : (second << 32) | first;
}

// The XMP (700), IPTC (33723) and Photoshop (34377) tags of the chain of directories, classic
// or BigTIFF.
std::int64_t TiffBytes(QIODevice& device, std::int64_t limit, std::int64_t* markup, std::vector<MetadataPackets::Packet>* xmp)
{
    // A classic header is 8 bytes with the first directory's offset at 4. BigTIFF has a 64-bit
    // offset at 8 and so needs all 16.
    const QByteArray h = ReadAt(device, 0, 16);
    if (h.size() < 8)
        return 0;
    const bool big = h[0] == 'M';
    const bool bigTiff = Get(h, 2, 2, big) == 43;
    if (bigTiff && h.size() < 16)
        return 0;
    const int countBytes = bigTiff ? 8 : 2;
    const int entryBytes = bigTiff ? 20 : 12;
    const int offsetBytes = bigTiff ? 8 : 4;
    std::uint64_t offset = bigTiff ? Get64(h, 8, big) : Get(h, 4, 4, big);
    constexpr std::size_t kMostDirectories = 64;
    constexpr std::uint64_t kMostEntries = 4096; // more is damage
    std::int64_t bytes = 0;
    std::set<std::uint64_t> seen;
    // Offsets come from the file and may point back to an earlier directory; seen ends such a
    // loop, and its size bounds the chain at 64 directories. An offset of 0 is the regular end.
    while (offset != 0 && offset < std::uint64_t(device.size()) && seen.size() < kMostDirectories &&
           seen.insert(offset).second && bytes <= limit) {
        const QByteArray c = ReadAt(device, qint64(offset), countBytes);
        if (c.size() < countBytes)
            break;
        // The cap bounds the read below: 4096 entries of 20 bytes and the 8-byte link make 81928
        // bytes at most.
        const std::uint64_t count = std::min(bigTiff ? Get64(c, 0, big) : Get(c, 0, 2, big), kMostEntries);
        const QByteArray d = ReadAt(device, qint64(offset) + countBytes, qint64(count) * entryBytes + offsetBytes);
        for (std::uint64_t i = 0; i < count && qint64(i + 1) * entryBytes <= d.size(); ++i) {
            const int e = int(i * entryBytes);
            const int tag = int(Get(d, e, 2, big));
            if (tag != 700 && tag != 33723 && tag != 34377)
                continue;
            // Capping n at limit + 1 keeps the product with the type size from overflowing, while
            // a tag that large still pushes the sum over the limit and ends the walk.
            const std::uint64_t n = std::min<std::uint64_t>(bigTiff ? Get64(d, e + 4, big) : Get(d, e + 4, 4, big),
                                                            std::uint64_t(limit) + 1);
            const std::int64_t tagBytes = std::int64_t(n) * TiffTypeBytes(int(Get(d, e + 2, 2, big)));
            bytes += tagBytes;
            // This field is an offset only when the value is too long for the field itself (over 4
            // bytes, or 8 in BigTIFF). Shorter values lie in the entry, hence the tagBytes >
            // offsetBytes tests.
            const qint64 valueAt = qint64(bigTiff ? Get64(d, e + 12, big) : Get(d, e + 8, 4, big));
            if (markup && tag == 700 && tagBytes > offsetBytes)
                *markup += MarkupAt(device, valueAt, tagBytes);
            if (xmp && tag == 700 && tagBytes > offsetBytes && bytes <= limit) {
                const QByteArray data = ReadAt(device, valueAt, tagBytes);
                xmp->push_back({valueAt, std::string(data.constData(), std::size_t(data.size())), true});
            }
        }
        // The link to the next directory follows the last entry: after 10 classic entries it is at
        // byte 120 of d.
        const int next = int(count) * entryBytes;
        if (d.size() < next + offsetBytes)
            break;
        offset = bigTiff ? Get64(d, next, big) : Get(d, next, 4, big);
    }
    return std::min(bytes, limit + 1);
}

// The EXIF and XMP chunks of the RIFF container.
std::int64_t WebpBytes(QIODevice& device, std::int64_t limit, std::int64_t* markup, std::vector<MetadataPackets::Packet>* xmp)
{
    std::int64_t bytes = 0;
    // The first chunk follows the 12 bytes of "RIFF", the size and "WEBP".
    qint64 at = 12;
    const qint64 end = device.size();
    while (at + 8 <= end && bytes <= limit) {
        const QByteArray c = ReadAt(device, at, 8);
        if (c.size() < 8)
            break;
        const std::uint32_t size = Get(c, 4, 4, false);
        const QByteArray id = c.left(4);
        if (id == "EXIF" || id == "XMP ")
            bytes += size;
        if (markup && id == "XMP ")
            *markup += MarkupAt(device, at + 8, size);
        if (xmp && id == "XMP " && bytes <= limit) {
            const QByteArray data = ReadAt(device, at + 8, size);
            xmp->push_back({at + 8, std::string(data.constData(), std::size_t(data.size()))});
        }
        // Chunks are padded to an even size and the pad byte is not in size: a chunk of size 5
        // takes 8 + 5 + 1 = 14 bytes.
        at += 8 + qint64(size) + (size & 1);
    }
    return std::min(bytes, limit + 1);
}

} // namespace

std::int64_t MetadataPackets::Bytes(const std::string& path, std::int64_t limit)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return Bytes(file, limit);
}

std::int64_t MetadataPackets::Bytes(QIODevice& device, std::int64_t limit)
{
    return Walk(device, limit, nullptr);
}

std::int64_t MetadataPackets::Markup(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    std::int64_t markup = 0;
    // A limit of 2^40 is meant not to cut the count, yet leaves room for limit + 1 and for the
    // multiplication by 8 in TiffBytes.
    if (file.open(QIODevice::ReadOnly))
        Walk(file, std::int64_t(1) << 40, &markup);
    return markup;
}

std::vector<MetadataPackets::Packet> MetadataPackets::XmpPackets(const std::string& path, std::int64_t limit)
{
    std::vector<Packet> packets;
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly))
        Walk(file, limit, nullptr, &packets);
    return packets;
}

std::vector<std::int64_t> MetadataPackets::ShortJpegLengths(const std::string& path)
{
    std::vector<std::int64_t> lengths;
    QFile file(QString::fromStdString(path));
    // Only the offsets are wanted, so the byte sum is dropped.
    if (file.open(QIODevice::ReadOnly) && IsJpeg(file))
        JpegBytes(file, std::int64_t(1) << 40, nullptr, nullptr, &lengths);
    return lengths;
}

bool MetadataPackets::IsJpeg(QIODevice& device)
{
    const QByteArray h = ReadAt(device, 0, 3);
    return h.size() >= 3 && static_cast<unsigned char>(h[0]) == 0xFF && static_cast<unsigned char>(h[1]) == 0xD8;
}

std::int64_t MetadataPackets::Walk(QIODevice& device, std::int64_t limit, std::int64_t* markup,
                                   std::vector<MetadataPackets::Packet>* xmp)
{
    if (IsJpeg(device))
        return JpegBytes(device, limit, markup, xmp, nullptr);
    const QByteArray h = ReadAt(device, 0, 12);
    // The byte order mark alone is not enough: 42 (classic) or 43 (BigTIFF) must follow, read in
    // the order the mark gives.
    if (h.size() >= 8 && (h.startsWith("II") || h.startsWith("MM"))) {
        const int magic = int(Get(h, 2, 2, h[0] == 'M'));
        if (magic == 42 || magic == 43)
            return TiffBytes(device, limit, markup, xmp);
    }
    if (h.size() >= 12 && h.startsWith("RIFF") && h.mid(8, 4) == "WEBP")
        return WebpBytes(device, limit, markup, xmp);
    return 0;
}

std::int64_t MetadataPackets::MarkupIn(const char* bytes, std::size_t count)
{
    std::int64_t found = 0;
    for (const char* end = bytes + count;;) {
        // After a match on the last byte the remaining length is 0, so memchr gives null and the
        // loop ends: "<a<" counts 2.
        bytes = static_cast<const char*>(std::memchr(bytes, '<', std::size_t(end - bytes)));
        if (!bytes)
            return found;
        ++found;
        ++bytes;
    }
}
