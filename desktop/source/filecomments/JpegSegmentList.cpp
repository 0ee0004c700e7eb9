/*
 * Reads and edits the header segments of a JPEG file: the blocks of 0xFF, a marker, a two-byte
 * length and data that stand before the scan. Lookups go through Read, which hands out copies of
 * whole segments. Most edits go through Rewrite, which splits the file, lets a callback change the
 * list, joins it again and has ReplaceBytes swap the file. No state is kept between calls, so each
 * edit starts from the file as the last one left it. PutExtendedXmp only adds, so old parts must
 * go through DropExtendedXmp first, and PutIptcDigest belongs after the last change to the IIM
 * data.
 */
#include "filecomments/JpegSegmentList.h"

#include "filecomments/MetadataPackets.h"
#include "picture/JpegSegmentWalk.h"
#include "picture/QNImagingException.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr unsigned char CommentMarker = 0xFE;
// The two length bytes count themselves: 65535, the most they can say, less 2 leaves 65533 bytes
// of data.
constexpr std::size_t MaxSegmentData = 65533;

unsigned char At(const std::string& bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

bool IsApplicationSegment(unsigned char marker)
{
    return marker >= 0xE0 && marker <= 0xEF;
}

[[noreturn]] void Fail(const std::string& path, const std::string& why)
{
    QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot write the comment of " + path + " (" + why + ")");
}

} // namespace

// Each entry is a whole segment, marker and length bytes included, so data starts at index 4. A
// file that cannot be opened or does not start with 0xFF 0xD8 gives an empty list, not an
// exception.
std::vector<std::string> JpegSegmentList::Read(const std::string& path)
{
    std::vector<std::string> segments;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return segments;
    JpegSegmentWalk walk(file);
    if (walk.At(0) != 0xFF || walk.At(1) != 0xD8)
        return segments;
    constexpr std::size_t MaxHeaderBytes = 16u * 1024 * 1024;
    std::size_t total = 0;
    JpegSegmentWalk::Segment segment;
    while (walk.Next(segment)) {
        // Skipping these also means that each kept segment spans at least four bytes, which lets
        // callers look at byte 1 and compare from byte 4 without a size check.
        if (segment.length < 2)
            continue; // holds nothing
        total += std::size_t(segment.length) + 2;
        // Bounds the memory a long header can take. The segments read so far are still returned,
        // so the list can be a first part of the header.
        if (total > MaxHeaderBytes)
            break;
        const QByteArray bytes = walk.Read(segment.at, segment.length + 2);
        if (walk.WasShort())
            break;
        segments.emplace_back(bytes.constData(), std::size_t(bytes.size()));
    }
    return segments;
}

// Writes the big-endian length 2, a segment with no data, over each reported length. It changes
// bytes in place and moves none, so the positions found beforehand stay right through the loop.
// When nothing is reported the file is not opened for writing.
void JpegSegmentList::MendShortLengths(const std::string& path)
{
    const std::vector<std::int64_t> lengths = MetadataPackets::ShortJpegLengths(path);
    if (lengths.empty())
        return;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadWrite))
        Fail(path, file.errorString().toStdString());
    for (const std::int64_t at : lengths)
        if (!file.seek(at) || file.write("\0\2", 2) != 2)
            Fail(path, file.errorString().toStdString());
    if (!file.flush())
        Fail(path, file.errorString().toStdString());
}

// Gives the first Exif segment whole, in the form PutExifSegment and WithExifTexts take, or an
// empty string when there is none. The explicit size of 6 keeps the two zero bytes in the
// signature.
std::string JpegSegmentList::ExifSegment(const std::string& path)
{
    static const std::string signature("Exif\0\0", 6);
    for (const std::string& segment : Read(path))
        if (At(segment, 1) == 0xE1 && segment.compare(4, signature.size(), signature) == 0)
            return segment;
    return std::string();
}

// Takes the first comment segment only. An empty comment still returns true; on false, text keeps
// what the caller had in it.
bool JpegSegmentList::Comment(const std::string& path, std::string& text)
{
    for (const std::string& segment : Read(path))
        if (At(segment, 1) == CommentMarker) {
            text = segment.substr(4);
            return true;
        }
    return false;
}

// Replaces all comment segments of the header by one, or just removes them when text is empty.
// Length and format are checked before anything is written, so a refusal leaves the file as it
// was.
void JpegSegmentList::PutComment(const std::string& path, const std::string& text)
{
    if (text.size() > MaxSegmentData)
        Fail(path, "the comment is longer than a JPEG segment holds");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 4 || At(bytes, 0) != 0xFF || At(bytes, 1) != 0xD8)
        Fail(path, "not a JPEG file");
    // The header without its comment segments; the new one goes after the application
    // segments at its start.
    std::string out = bytes.substr(0, 2);
    std::size_t at = 2;
    std::size_t insertAt = std::string::npos;
    while (at + 4 <= bytes.size() && At(bytes, at) == 0xFF) {
        const unsigned char marker = At(bytes, at + 1);
        // The scan (0xDA), the end of the image (0xD9), a fill byte (0xFF) and the markers without
        // a length (0x01, 0xD0 to 0xD7) end the header here. No length may be read after them, so
        // the bytes from this point are copied as they stand.
        if (marker == 0xDA || marker == 0xD9 || marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            break;
        const std::size_t length = (std::size_t(At(bytes, at + 2)) << 8) | At(bytes, at + 3);
        if (length < 2 || at + 2 + length > bytes.size())
            Fail(path, "a damaged segment");
        // The place is counted in out, not in bytes, because dropped comments make the two differ.
        // After the start and one application segment of 18 bytes it is 20, even if an old comment
        // stood there.
        if (insertAt == std::string::npos && !IsApplicationSegment(marker))
            insertAt = out.size();
        if (marker != CommentMarker)
            out.append(bytes, at, 2 + length);
        at += 2 + length;
    }
    // Reached when the header held application segments only, or none at all: the comment then
    // goes right before the untouched rest.
    if (insertAt == std::string::npos)
        insertAt = out.size();
    if (!text.empty()) {
        std::string segment("\xFF\xFE", 2);
        // The size check at the top keeps this within two bytes: 65533 + 2 is 65535, or 0xFF 0xFF.
        const std::size_t length = text.size() + 2;
        segment.push_back(static_cast<char>(length >> 8));
        segment.push_back(static_cast<char>(length & 0xFF));
        segment += text;
        out.insert(insertAt, segment);
    }
    out.append(bytes, at, std::string::npos);

    // The new content is written whole under another name and then renamed over the picture, so a
    // failed write leaves the picture untouched.
    const std::string temporary = path + CommentSuffix;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file.flush()) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            Fail(path, "write failed");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        Fail(path, "rename failed");
    }
}

namespace {

// The sizes are given because both signatures hold zero bytes, at which a plain C string would
// end.
const std::string kExifSignature("Exif\0\0", 6);
const std::string kPhotoshopSignature("Photoshop 3.0\0", 14);
constexpr int IimResource = 0x0404;
constexpr int DigestResource = 0x0425;

bool IsExif(const std::string& segment)
{
    return segment.size() >= 4 + kExifSignature.size() && At(segment, 1) == 0xE1 &&
           segment.compare(4, kExifSignature.size(), kExifSignature) == 0;
}

bool IsPhotoshop(const std::string& segment)
{
    return segment.size() >= 4 + kPhotoshopSignature.size() && At(segment, 1) == 0xED &&
           segment.compare(4, kPhotoshopSignature.size(), kPhotoshopSignature) == 0;
}

// Builds a segment from its data without checking the size. Data over 65533 bytes would wrap the
// length, but Rewrite then refuses the segment by its real size.
std::string Segment(unsigned char marker, const std::string& data)
{
    std::string segment("\xFF", 1);
    segment.push_back(static_cast<char>(marker));
    const std::size_t length = data.size() + 2;
    segment.push_back(static_cast<char>(length >> 8));
    segment.push_back(static_cast<char>(length & 0xFF));
    return segment + data;
}

// The size field is left out on purpose: Join works it out from data, so data can be replaced
// freely. The id is only a parsed copy; Join writes the one inside head.
struct Resource {
    int id = 0;
    std::string head; // "8BIM", id, name
    std::string data;
};

// The resources of a Photoshop block; false when it does not parse whole.
bool Resources(const std::string& block, std::vector<Resource>& out)
{
    std::size_t at = 0;
    // Twelve bytes are the smallest resource: signature 4, id 2, empty name 2, size 4.
    while (at + 12 <= block.size() && block.compare(at, 4, "8BIM") == 0) {
        Resource r;
        r.id = (At(block, at + 4) << 8) | At(block, at + 5);
        std::size_t name = 1 + At(block, at + 6);
        // The name is a length byte and its characters, padded to an even count: an empty name
        // takes 2 bytes, "ab" takes 3 and so 4, "abc" takes 4.
        name += name & 1;
        const std::size_t sizeAt = at + 6 + name;
        if (sizeAt + 4 > block.size())
            return false;
        const std::size_t size = (std::size_t(At(block, sizeAt)) << 24) | (std::size_t(At(block, sizeAt + 1)) << 16) |
                                 (std::size_t(At(block, sizeAt + 2)) << 8) | At(block, sizeAt + 3);
        // Subtracting from the block's size, which the check above allows, keeps a huge size from
        // overflowing a sum.
        if (size > block.size() - sizeAt - 4)
            return false;
        r.head = block.substr(at, 6 + name);
        r.data = block.substr(sizeAt + 4, size);
        out.push_back(std::move(r));
        // Data of odd size is followed by a pad byte that the size does not count. If the block
        // ends without that byte, at lands one past the end, which the last line still accepts.
        at = sizeAt + 4 + size + (size & 1);
    }
    return at >= block.size();
}

// The reverse of Resources: the size is written big-endian without the pad byte, and the pad byte
// is added after odd data.
std::string Join(const std::vector<Resource>& resources)
{
    std::string block;
    for (const Resource& r : resources) {
        block += r.head;
        const std::size_t size = r.data.size();
        for (int shift : {24, 16, 8, 0})
            block.push_back(static_cast<char>((size >> shift) & 0xFF));
        block += r.data;
        if (size & 1)
            block.push_back('\0');
    }
    return block;
}

} // namespace

namespace {

// "http://ns.adobe.com/xmp/extension/" with its zero byte, after the marker and length.
const char ExtensionSignature[] = "http://ns.adobe.com/xmp/extension/";
// The signature is 34 characters and its zero byte, so this is 4 + 35 + 32 (guid) + 4 (whole
// length) + 4 (offset) = 79 bytes before a part's data.
constexpr std::size_t ExtensionHead = 4 + sizeof ExtensionSignature + 32 + 4 + 4;

bool IsExtendedXmpSegment(const std::string& segment)
{
    return segment.size() >= ExtensionHead && static_cast<unsigned char>(segment[1]) == 0xE1 &&
           segment.compare(4, sizeof ExtensionSignature, ExtensionSignature, sizeof ExtensionSignature) == 0;
}

// The caller must make sure that four bytes exist at the position; ExtendedXmp does so through
// IsExtendedXmpSegment.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    return (std::uint32_t(static_cast<unsigned char>(bytes[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8) | static_cast<unsigned char>(bytes[at + 3]);
}

} // namespace

// Puts together the packet whose parts carry this guid, and passes over parts of other packets.
// The result is the whole packet or an empty string, never a piece: a missing part, differing
// whole lengths or a wrong offset give up everything.
std::string JpegSegmentList::ExtendedXmp(const std::vector<std::string>& segments, const std::string& guid)
{
    if (guid.size() != 32)
        return std::string();
    struct Part {
        std::uint32_t offset;
        std::string data;
    };
    std::vector<Part> parts;
    std::uint32_t whole = 0;
    std::size_t held = 0;
    for (const std::string& segment : segments) {
        if (!IsExtendedXmpSegment(segment))
            continue;
        const std::size_t at = 4 + sizeof ExtensionSignature;
        if (segment.compare(at, 32, guid) != 0)
            continue;
        const std::uint32_t length = BigEndian32(segment, at + 32);
        if (whole != 0 && length != whole)
            return std::string();
        whole = length;
        parts.push_back({BigEndian32(segment, at + 36), segment.substr(ExtensionHead)});
        held += parts.back().data.size();
    }
    // The parts lie within the header, which is read to a bound: so is their whole.
    if (parts.empty() || whole == 0 || held != whole)
        return std::string();
    // Parts may stand in the file in another order than their offsets.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.offset < b.offset; });
    std::string packet;
    packet.reserve(whole);
    for (const Part& part : parts) {
        // Each part must start where the last one ended: after a first part of 65458 bytes the
        // next offset has to be 65458.
        if (part.offset != packet.size())
            return std::string(); // a gap or an overlap
        packet += part.data;
    }
    return packet;
}

// Removes the parts of every extended packet, whatever their guid. Looking first spares a file
// without them a full rewrite.
void JpegSegmentList::DropExtendedXmp(const std::string& path)
{
    const std::vector<std::string> segments = Read(path);
    if (std::none_of(segments.begin(), segments.end(), IsExtendedXmpSegment))
        return;
    Rewrite(path, [](std::vector<std::string>& all) {
        all.erase(std::remove_if(all.begin(), all.end(), IsExtendedXmpSegment), all.end());
    });
}

// The MD5 of the packet as 32 upper-case hex digits, the length ExtendedXmp insists on.
// fromRawData borrows the packet's bytes without copying, which is fine as the hash is done within
// the statement.
std::string JpegSegmentList::ExtendedXmpGuid(const std::string& packet)
{
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArray::fromRawData(packet.data(), static_cast<qsizetype>(packet.size())), QCryptographicHash::Md5);
    return md5.toHex().toUpper().toStdString();
}

void JpegSegmentList::PutExtendedXmp(const std::string& path, const std::string& packet)
{
    const std::string guid = ExtendedXmpGuid(packet);
    // 65533 less the 75 bytes of signature, guid, length and offset leaves 65458 for each part. A
    // packet of 100000 bytes becomes two parts, of 65458 and 34542 bytes.
    const std::size_t room = MaxSegmentData - (ExtensionHead - 4);
    std::vector<std::string> parts;
    for (std::size_t offset = 0; offset < packet.size(); offset += room) {
        const std::string data = packet.substr(offset, room);
        std::string segment("\xFF\xE1", 2);
        const std::size_t length = 2 + (ExtensionHead - 4) + data.size();
        segment += char(length >> 8);
        segment += char(length & 0xFF);
        segment.append(ExtensionSignature, sizeof ExtensionSignature);
        segment += guid;
        // Whole length first, then this part's offset, both big-endian: the order in which
        // ExtendedXmp reads them back.
        for (const std::uint32_t value : {std::uint32_t(packet.size()), std::uint32_t(offset)})
            for (int shift = 24; shift >= 0; shift -= 8)
                segment += char((value >> shift) & 0xFF);
        parts.push_back(segment + data);
    }
    Rewrite(path, [&](std::vector<std::string>& all) {
        static const char main[] = "http://ns.adobe.com/xap/1.0/";
        auto at = std::find_if(all.begin(), all.end(), [](const std::string& segment) {
            return segment.size() > 4 + sizeof main && static_cast<unsigned char>(segment[1]) == 0xE1 &&
                   segment.compare(4, sizeof main, main, sizeof main) == 0;
        });
        // The parts follow the first main XMP segment in offset order. Without a main segment they
        // go to the end of the header, still before the scan.
        all.insert(at == all.end() ? all.end() : std::next(at), parts.begin(), parts.end());
    });
}

// The callback gets the header's segments whole and may add, drop, reorder or replace them, but
// must keep marker and length bytes right, since only the total size is checked afterwards. The
// file is replaced even when the callback changes nothing. An exception before ReplaceBytes leaves
// it as it was.
void JpegSegmentList::Rewrite(const std::string& path, const std::function<void(std::vector<std::string>&)>& change)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 4 || At(bytes, 0) != 0xFF || At(bytes, 1) != 0xD8)
        Fail(path, "not a JPEG file");
    std::vector<std::string> segments;
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && At(bytes, at) == 0xFF) {
        const unsigned char marker = At(bytes, at + 1);
        // The same stops as in PutComment: from here on there is no length to trust, and the rest
        // is appended unchanged.
        if (marker == 0xDA || marker == 0xD9 || marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            break;
        const std::size_t length = (std::size_t(At(bytes, at + 2)) << 8) | At(bytes, at + 3);
        if (length < 2 || at + 2 + length > bytes.size())
            Fail(path, "a damaged segment");
        segments.push_back(bytes.substr(at, 2 + length));
        at += 2 + length;
    }
    change(segments);
    std::string out = bytes.substr(0, 2);
    for (const std::string& segment : segments) {
        // Marker and length add 4 bytes to the data, so the largest segment is 65537 bytes. This
        // catches blocks that grew in a callback, such as a Photoshop block that gained a digest.
        if (segment.size() > MaxSegmentData + 4)
            Fail(path, "a block is longer than a JPEG segment holds");
        out += segment;
    }
    out.append(bytes, at, std::string::npos);

    ReplaceBytes(path, out, "Cannot write the comment of ");
}

// Does not look at the bytes, so it serves any content; failure is the start of the exception's
// message, before the path.
void JpegSegmentList::ReplaceBytes(const std::string& path, const std::string& bytes, const std::string& failure)
{
    const std::string temporary = path + SegmentsSuffix;
    auto fail = [&](const char* why) {
        QN_THROW_IMAGING(QNImagingException::MetadataFailed, failure + path + " (" + why + ")");
    };
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            fail("write failed");
        }
    }
    struct stat st{};
    // The rename puts a new file in the old one's place, so the old permission bits are carried
    // over first. The mask drops the file type: 0100644 becomes 0644. If stat fails, the new file
    // keeps its default mode.
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(temporary.c_str(), st.st_mode & 07777);
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        fail("rename failed");
    }
}

// Takes a whole segment, marker and length included. It replaces the first Exif segment in its
// place or, if there is none, is inserted; an empty one removes the first.
void JpegSegmentList::PutExifSegment(const std::string& path, const std::string& segment)
{
    Rewrite(path, [&](std::vector<std::string>& segments) {
        auto it = std::find_if(segments.begin(), segments.end(), IsExif);
        if (it != segments.end()) {
            if (segment.empty())
                segments.erase(it);
            else
                *it = segment;
            return;
        }
        if (segment.empty())
            return;
        // After a JFIF segment, which must come first.
        auto place = segments.begin();
        while (place != segments.end() && At(*place, 1) == 0xE0)
            ++place;
        segments.insert(place, segment);
    });
}

// Stores the MD5 of the IIM data beside it, so it has to run after that data is final. With no
// Photoshop segment, several, or one that does not parse whole, the segments stay as they are.
void JpegSegmentList::PutIptcDigest(const std::string& path)
{
    Rewrite(path, [&](std::vector<std::string>& segments) {
        if (std::count_if(segments.begin(), segments.end(), IsPhotoshop) != 1)
            return;
        std::string& segment = *std::find_if(segments.begin(), segments.end(), IsPhotoshop);
        std::vector<Resource> resources;
        if (!Resources(segment.substr(4 + kPhotoshopSignature.size()), resources))
            return;
        const auto iim = std::find_if(resources.begin(), resources.end(), [](const Resource& r) { return r.id == IimResource; });
        const auto digest = std::find_if(resources.begin(), resources.end(), [](const Resource& r) { return r.id == DigestResource; });
        // Without IIM data a digest would describe nothing, so an existing one is taken out.
        if (iim == resources.end()) {
            if (digest != resources.end())
                resources.erase(digest);
        } else {
            const QByteArray md5 = QCryptographicHash::hash(
                QByteArray(iim->data.data(), static_cast<qsizetype>(iim->data.size())), QCryptographicHash::Md5);
            const std::string value(md5.constData(), static_cast<std::size_t>(md5.size()));
            if (digest != resources.end()) {
                digest->data = value;
            } else {
                Resource r;
                r.id = DigestResource;
                // Signature, the id 0x0425 and an empty name padded to two bytes. With size and
                // data the new resource adds 8 + 4 + 16 = 28 bytes.
                r.head = std::string("8BIM\x04\x25\0\0", 8);
                r.data = value;
                resources.push_back(std::move(r));
            }
        }
        // Rebuilt from the parts so that the segment's length follows the new content.
        segment = Segment(0xED, kPhotoshopSignature + Join(resources));
    });
}

// Changes texts inside the first directory of an Exif segment without moving a byte: size, entries
// and offsets stay, so whatever the block points to elsewhere, maker notes included, is still
// found. A tag that has no entry is not added. A block whose header or directory does not fit the
// segment comes back unchanged.
std::string JpegSegmentList::WithExifTexts(const std::string& segment,
                                           const std::vector<std::pair<int, std::string>>& texts,
                                           const std::vector<int>& blanks)
{
    if (!IsExif(segment))
        return segment;
    std::string out = segment;
    // Offsets in the block count from here, byte 10 of the segment, not from the segment's start.
    const std::size_t base = 4 + kExifSignature.size(); // the TIFF header
    if (out.size() < base + 8)
        return segment;
    const bool little = out.compare(base, 2, "II") == 0;
    if (!little && out.compare(base, 2, "MM") != 0)
        return segment;
    auto u16 = [&](std::size_t at) -> std::size_t {
        return little ? At(out, at) | (At(out, at + 1) << 8) : (At(out, at) << 8) | At(out, at + 1);
    };
    auto u32 = [&](std::size_t at) -> std::size_t {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    const std::size_t ifd = base + u32(base + 4);
    if (ifd + 2 > out.size())
        return segment;
    const std::size_t count = u16(ifd);
    if (ifd + 2 + count * 12 > out.size())
        return segment;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + i * 12;
        const int tag = static_cast<int>(u16(entry));
        const std::size_t type = u16(entry + 2);
        const auto text = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == tag; });
        const bool blank = std::find(blanks.begin(), blanks.end(), tag) != blanks.end();
        // Texts in ASCII entries; blanks in entries of bytes (1, 2, 6, 7).
        if (!(text != texts.end() && type == 2) && !(blank && (type == 1 || type == 2 || type == 6 || type == 7)))
            continue;
        // The entry's count is the room in bytes, because the types let through above all take one
        // byte per value.
        const std::size_t room = u32(entry + 4);
        // A value of up to four bytes sits in the entry itself; a longer one lies at the offset
        // the entry holds.
        const std::size_t at = room <= 4 ? entry + 8 : base + u32(entry + 8);
        if (room == 0 || at + room > out.size() || at < base)
            continue;
        // The text and its zero byte in the room, else nothing.
        const std::string value = blank ? std::string() : text->second;
        // A room of 12 takes a text of up to 11 bytes. A longer one is not cut but blanked, and so
        // is one with a zero byte inside, which would end it early.
        const bool fits = value.size() + 1 <= room && value.find('\0') == std::string::npos;
        // Runs over the whole room, so nothing of a longer old text is left behind the new one.
        for (std::size_t k = 0; k < room; ++k)
            out[at + k] = fits && k < value.size() ? value[k] : '\0';
    }
    return out;
}
