/*
 * Keeps a camera's Exif block byte for byte in its layout while its values change, and moves such
 * blocks in and out of image files. Edited overwrites values only inside the room they already
 * have, so that offsets, also those inside a maker note, stay valid; it then decodes the result
 * and gives nothing if that differs from what was wanted. The From functions and OfJpegSegment
 * return the bare TIFF block, or an empty string when they find none they can use. JpegSegment and
 * PutIntoPng wrap a block for its container again.
 */
#include "filecomments/CameraExifBlock.h"

#include "filecomments/ExivAccess.h"
#include "filecomments/JpegSegmentList.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

namespace {

// The length is given because the two zero bytes belong to the signature; without it the string
// would end after "Exif".
const std::string kExifSignature("Exif\0\0", 6);
// A JPEG segment's length field has 16 bits and counts its own two bytes, which leaves 65535 - 2
// for the data.
constexpr std::size_t MaxSegmentData = 65533;

unsigned char At(const std::string& bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// The bytes of one value of each TIFF type (0 for a type the block should not have).
std::size_t TypeSize(std::size_t type)
{
    // Edited leaves an entry alone when its type gives 0 here, since the extent of its value is
    // then unknown.
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// Tags whose values point elsewhere in the block, and the maker note: never changed.
bool IsUntouchable(std::size_t tag)
{
    return tag == 0x8769 || tag == 0x8825 || tag == 0xA005 || tag == 0x927C || tag == 0x014A;
}

// A view of a block in its byte order. It holds a reference, so PutU32 changes the caller's
// string. The readers do not check the range: callers must first know that the bytes are there,
// for a directory by way of Directory.
struct Tiff {
    std::string& bytes;
    bool little = true;

    std::size_t U16(std::size_t at) const
    {
        // The bytes 12 34 (hex) read as 0x3412 in little and 0x1234 in big byte order.
        return little ? At(bytes, at) | (At(bytes, at + 1) << 8) : (At(bytes, at) << 8) | At(bytes, at + 1);
    }
    std::size_t U32(std::size_t at) const
    {
        return little ? U16(at) | (U16(at + 2) << 16) : (U16(at) << 16) | U16(at + 2);
    }
    void PutU32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + (little ? i : 3 - i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    // The first entry's place of a directory that lies whole in the block, else 0.
    std::size_t Directory(std::size_t offset) const
    {
        // The first 8 bytes are the TIFF header, so no directory can start there and 0 is free to
        // mean "none".
        if (offset < 8 || offset + 2 > bytes.size())
            return 0;
        const std::size_t count = U16(offset);
        // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte link to the next
        // one: 10 entries at offset 8 need a block of at least 134 bytes.
        return offset + 2 + count * 12 + 4 <= bytes.size() ? offset : 0;
    }
    // The offset a pointer tag of the directory gives, 0 when it has none.
    std::size_t Pointer(std::size_t ifd, std::size_t wanted) const
    {
        // The directory must have passed Directory and must not be 0. The value is taken from the
        // entry's own field, hence the demand for a count of 1; Edited also uses this for the
        // thumbnail's place and length.
        const std::size_t count = U16(ifd);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = ifd + 2 + i * 12;
            if (U16(entry) == wanted && U32(entry + 4) == 1)
                return U32(entry + 8);
        }
        return 0;
    }
};

// The value bytes of a datum in the block's byte order; texts up to their first zero byte.
std::string ValueBytes(const Exiv2::Exifdatum& datum, Exiv2::ByteOrder order)
{
    std::string bytes(static_cast<std::size_t>(datum.size()), '\0');
    if (!bytes.empty())
        datum.copy(reinterpret_cast<Exiv2::byte*>(&bytes[0]), order);
    // Cutting at the zero makes padding irrelevant in comparisons: "ABC" with one zero after it
    // equals "ABC" filled up with five.
    if (datum.typeId() == Exiv2::asciiString) {
        const std::size_t zero = bytes.find('\0');
        if (zero != std::string::npos)
            bytes.erase(zero);
    }
    return bytes;
}

using Values = std::map<std::string, std::vector<std::pair<int, std::string>>>;

// A key can occur more than once, so each has a list of type and bytes in the order of the data.
// Two results compare properly only when both were made with the same byte order.
Values ValuesOf(const Exiv2::ExifData& exif, Exiv2::ByteOrder order)
{
    Values values;
    for (const Exiv2::Exifdatum& datum : exif)
        values[datum.key()].emplace_back(static_cast<int>(datum.typeId()), ValueBytes(datum, order));
    return values;
}

bool IsBlank(const std::string& bytes)
{
    // An empty value counts as blank too, which covers texts that ValueBytes has cut down to
    // nothing.
    return bytes.find_first_not_of('\0') == std::string::npos;
}

[[noreturn]] void Fail(const std::string& path, const std::string& why)
{
    QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot write the Exif block of " + path + " (" + why + ")");
}

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which PngChunks then refuses as no PNG.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    return (std::uint32_t(At(bytes, at)) << 24) | (std::uint32_t(At(bytes, at + 1)) << 16) |
           (std::uint32_t(At(bytes, at + 2)) << 8) | At(bytes, at + 3);
}

const char PngSignature[] = "\x89PNG\r\n\x1a\n";

// A PNG's chunks: (type, whole chunk with length, type, data and CRC) after the signature;
// false when the file is no PNG or a chunk runs past its end.
bool PngChunks(const std::string& bytes, std::vector<std::pair<std::string, std::string>>& chunks)
{
    if (bytes.size() < 8 || bytes.compare(0, 8, PngSignature, 8) != 0)
        return false;
    std::size_t at = 8;
    // 12 bytes are the least a chunk has: length, type and CRC of 4 bytes each, around no data.
    while (at + 12 <= bytes.size()) {
        const std::size_t length = BigEndian32(bytes, at);
        // Compared by subtraction, which cannot wrap because the loop condition holds at + 12
        // within the size.
        if (length > bytes.size() - at - 12)
            return false;
        chunks.emplace_back(bytes.substr(at + 4, 4), bytes.substr(at, length + 12));
        at += length + 12;
        // Whatever follows IEND is not collected, so a file rebuilt from the chunks loses it.
        if (chunks.back().first == "IEND")
            break;
    }
    return !chunks.empty() && chunks.back().first == "IEND";
}

// A text chunk that holds an Exif block in another writer's form.
bool IsExifText(const std::pair<std::string, std::string>& chunk)
{
    if (chunk.first != "tEXt" && chunk.first != "zTXt" && chunk.first != "iTXt")
        return false;
    const std::string& c = chunk.second;
    for (const char* keyword : {"Raw profile type exif", "Raw profile type APP1"}) {
        // The keyword's closing zero is compared as well, so a longer keyword with the same
        // beginning does not match. The text starts at byte 8, after length and type.
        const std::size_t n = std::strlen(keyword) + 1;
        if (c.size() >= 8 + n && c.compare(8, n, keyword, n) == 0)
            return true;
    }
    return false;
}

} // namespace

bool CameraExifBlock::IsMakerNote(const Exiv2::Exifdatum& datum)
{
    // Covers the maker note as a whole, the entries in the group "MakerNote", and the decoded
    // entries in the makers' own groups.
    return datum.key() == "Exif.Photo.MakerNote" || datum.groupName() == "MakerNote" ||
           Exiv2::ExifTags::isMakerGroup(datum.groupName());
}

bool CameraExifBlock::HasMakerNotes(const Exiv2::ExifData& exif)
{
    return std::any_of(exif.begin(), exif.end(), IsMakerNote);
}

// Gives the block with the wanted values, or nothing when it cannot hold them as it is laid out: a
// wanted tag without an entry, another type, a value that does not fit, or damaged offsets. The
// edits go into a copy, so a failure halfway leaves the caller's block unchanged.
std::optional<std::string> CameraExifBlock::Edited(const std::string& tiff, const Exiv2::ExifData& wanted)
{
    std::string out = tiff;
    Tiff t{out};
    if (out.size() < 8)
        return std::nullopt;
    if (out.compare(0, 2, "II") == 0)
        t.little = true;
    else if (out.compare(0, 2, "MM") == 0)
        t.little = false;
    else
        return std::nullopt;
    const Exiv2::ByteOrder order = t.little ? Exiv2::littleEndian : Exiv2::bigEndian;

    return ExivAccess::Guard("Cannot read the camera's Exif block", [&]() -> std::optional<std::string> {
        const Values want = ValuesOf(wanted, order);
        // Bytes 4 to 7 of the header give the first directory's offset. The others hang on it by
        // pointer tags, and a missing one stays 0 and is passed over below.
        const std::size_t ifd0 = t.Directory(t.U32(4));
        if (ifd0 == 0)
            return std::nullopt;
        const std::size_t exifIfd = t.Directory(t.Pointer(ifd0, 0x8769));
        const std::size_t gpsIfd = t.Directory(t.Pointer(ifd0, 0x8825));
        const std::size_t iopIfd = exifIfd ? t.Directory(t.Pointer(exifIfd, 0xA005)) : 0;
        // The names are exiv2's groups; with the tag number they form the keys under which the
        // wanted values are found.
        const std::pair<std::size_t, const char*> directories[] = {
            {ifd0, "Image"}, {exifIfd, "Photo"}, {gpsIfd, "GPSInfo"}, {iopIfd, "Iop"}};
        for (const auto& [ifd, group] : directories) {
            if (ifd == 0)
                continue;
            const std::size_t count = t.U16(ifd);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t entry = ifd + 2 + i * 12;
                const std::size_t tag = t.U16(entry);
                const std::size_t type = t.U16(entry + 2);
                if (IsUntouchable(tag) || TypeSize(type) == 0)
                    continue;
                const std::size_t room = t.U32(entry + 4) * TypeSize(type);
                // A count larger than the block itself cannot be true, and an empty value has
                // nothing to overwrite; such entries stay as they are.
                if (t.U32(entry + 4) > out.size() || room == 0)
                    continue;
                // Values of up to 4 bytes stand in the entry itself, longer ones at the offset
                // given there: two 2-byte numbers are inline, three need 6 bytes elsewhere.
                const std::size_t at = room <= 4 ? entry + 8 : t.U32(entry + 8);
                if (at < 8 || at > out.size() || room > out.size() - at)
                    return std::nullopt;
                const std::string key = Exiv2::ExifKey(static_cast<std::uint16_t>(tag), group).key();
                const auto it = want.find(key);
                std::string value;
                // A tag that is not wanted keeps its entry but has its value overwritten with
                // zeros, because taking the entry out would move the bytes behind it. Only the
                // first value of a key is written; duplicates that differ are caught by the
                // comparison at the end.
                if (it != want.end()) {
                    const auto& [wantedType, bytes] = it->second.front();
                    if (static_cast<std::size_t>(wantedType) != type)
                        return std::nullopt;
                    // A text may be shorter than its room, the rest becoming zeros: 6 characters
                    // in a room of 20 leave 14. Other types must fill the room exactly, since the
                    // entry's count is not changed.
                    if (type == 2 ? bytes.size() > room : bytes.size() != room)
                        return std::nullopt;
                    value = bytes;
                }
                for (std::size_t k = 0; k < room; ++k)
                    out[at + k] = k < value.size() ? value[k] : '\0';
            }
        }
        // The thumbnail shows the old pixels: its directory goes unless wanted keeps it.
        const bool thumbnail = std::any_of(wanted.begin(), wanted.end(),
                                           [](const Exiv2::Exifdatum& d) { return d.groupName() == "Thumbnail"; });
        if (!thumbnail) {
            // The link to the next directory stands right behind the last entry.
            const std::size_t next = ifd0 + 2 + t.U16(ifd0) * 12;
            // Its picture's bytes are blanked too (they must not show what a crop took away),
            // unless they lie in the maker note's room.
            if (const std::size_t ifd1 = t.Directory(t.U32(next))) {
                const std::size_t at = t.Pointer(ifd1, 0x0201);
                const std::size_t length = t.Pointer(ifd1, 0x0202);
                std::size_t noteAt = 0;
                std::size_t noteLength = 0;
                for (std::size_t i = 0; exifIfd && i < t.U16(exifIfd); ++i) {
                    const std::size_t entry = exifIfd + 2 + i * 12;
                    if (t.U16(entry) == 0x927C) {
                        // The maker note's count is its length in bytes, and the same 4-byte rule
                        // decides where it lies.
                        noteLength = t.U32(entry + 4);
                        noteAt = noteLength <= 4 ? entry + 8 : t.U32(entry + 8);
                    }
                }
                // Two ranges overlap when each starts before the other ends. A note at 1000 of
                // length 500 and a picture at 1400 of length 300 do (1400 < 1500, 1000 < 1700), so
                // the picture's bytes stay. Without a note both numbers are 0 and the test is
                // false.
                const bool inNote = at < noteAt + noteLength && noteAt < at + length;
                if (at >= 8 && length > 0 && at <= out.size() && length <= out.size() - at && !inNote)
                    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at),
                              out.begin() + static_cast<std::ptrdiff_t>(at + length), '\0');
            }
            // With the link at 0 a reader finds no second directory. The directory's own bytes
            // remain in the block, as nothing may move.
            t.PutU32(next, 0);
        }

        // What the block now says, against what was wanted (a block exiv2 cannot read says
        // nothing it could use).
        Exiv2::ExifData back;
        try {
            Exiv2::ExifParser::decode(back, reinterpret_cast<const Exiv2::byte*>(out.data()),
                                      static_cast<std::uint32_t>(out.size()));
        } catch (const Exiv2::AnyError&) {
            return std::nullopt;
        }
        const Values got = ValuesOf(back, order);
        // Each wanted key must come back with the same types, bytes and number of values. This is
        // also where a wanted tag without an entry in the block is noticed.
        for (const auto& [key, values] : want) {
            const auto it = got.find(key);
            if (it == got.end() || it->second != values)
                return std::nullopt;
        }
        // Keys beyond the wanted ones may remain only as zeros. An entry skipped above, such as a
        // maker note that wanted lacks, therefore makes the whole edit fail if it holds anything
        // else.
        for (const auto& [key, values] : got) {
            if (want.count(key) != 0)
                continue;
            for (const auto& value : values)
                if (!IsBlank(value.second))
                    return std::nullopt;
        }
        return out;
    });
}

std::string CameraExifBlock::JpegSegment(const std::string& tiff)
{
    const std::size_t data = kExifSignature.size() + tiff.size();
    // The signature takes 6 bytes of the segment, so a block of more than 65527 bytes gives an
    // empty string.
    if (tiff.empty() || data > MaxSegmentData)
        return std::string();
    std::string segment("\xFF\xE1", 2);
    // The length counts itself but not the marker, high byte first: a block of 1000 bytes has 1006
    // of data, and 1008 is written as 03 F0.
    segment.push_back(static_cast<char>((data + 2) >> 8));
    segment.push_back(static_cast<char>((data + 2) & 0xFF));
    return segment + kExifSignature + tiff;
}

std::string CameraExifBlock::OfJpegSegment(const std::string& segment)
{
    // Marker, length and signature make 10 bytes; a segment that ends there has no block.
    const std::size_t head = 4 + kExifSignature.size();
    if (segment.size() <= head || At(segment, 1) != 0xE1 || segment.compare(4, kExifSignature.size(), kExifSignature) != 0)
        return std::string();
    return segment.substr(head);
}

std::string CameraExifBlock::FromPng(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    if (!PngChunks(ReadAll(path), chunks))
        return std::string();
    for (const auto& chunk : chunks)
        if (chunk.first == "eXIf")
            return chunk.second.substr(8, chunk.second.size() - 12);
    return std::string();
}

std::string CameraExifBlock::FromWebp(const std::string& path)
{
    constexpr std::uint32_t MaxBlockBytes = 16u * 1024 * 1024;
    std::ifstream in(path, std::ios::binary);
    std::string head(12, '\0');
    if (!in.read(&head[0], 12) || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WEBP") != 0)
        return std::string();
    std::string chunk(8, '\0');
    while (in.read(&chunk[0], 8)) {
        const std::uint32_t size = std::uint32_t(At(chunk, 4)) | (std::uint32_t(At(chunk, 5)) << 8) |
                                   (std::uint32_t(At(chunk, 6)) << 16) | (std::uint32_t(At(chunk, 7)) << 24);
        if (chunk.compare(0, 4, "EXIF") != 0) {
            // RIFF chunks are padded to an even length, and the size does not include the padding:
            // a chunk of 5 bytes is skipped with 6.
            in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
            continue;
        }
        // Checked before the string is made, so that a damaged size cannot demand up to 4 GB of
        // memory.
        if (size > MaxBlockBytes)
            return std::string();
        std::string block(size, '\0');
        if (size > 0 && !in.read(&block[0], size))
            return std::string();
        // Some files carry the JPEG signature in front of the block; it is taken off so that the
        // result starts with the TIFF header.
        if (block.compare(0, kExifSignature.size(), kExifSignature) == 0)
            block.erase(0, kExifSignature.size());
        return block;
    }
    return std::string();
}

std::string CameraExifBlock::FromJxl(const std::string& path)
{
    constexpr std::uint64_t MaxBlockBytes = 16u * 1024 * 1024;
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    // The container's signature box comes first.
    if (!in.read(&head[0], 8) || head != std::string("\0\0\0\x0CJXL ", 8))
        return std::string();
    // The signature box is 12 bytes long, of which 8 have been read. From here "at" is the start
    // of the current box, and each step seeks from the beginning of the file, however much of the
    // header was read.
    in.seekg(12);
    std::uint64_t at = 12;
    while (in.read(&head[0], 8)) {
        std::uint64_t size = BigEndian32(head, 0);
        std::uint64_t header = 8;
        // A size of 1 announces a 64-bit size after the type, which makes the header 16 bytes
        // long.
        if (size == 1) {
            std::string large(8, '\0');
            if (!in.read(&large[0], 8))
                return std::string();
            size = (std::uint64_t(BigEndian32(large, 0)) << 32) | BigEndian32(large, 4);
            header = 16;
        }
        if (size == 0 || size < header)
            return std::string(); // the last box, running to the end, or a damaged one
        if (head.compare(4, 4, "Exif") == 0) {
            // The box must have at least the 4 bytes of the offset read below; this also keeps the
            // subtraction there from going under zero.
            if (size - header > MaxBlockBytes || size - header < 4)
                return std::string();
            std::string box(std::size_t(size - header), '\0');
            if (!in.read(&box[0], std::streamsize(box.size())))
                return std::string();
            // The box starts with the distance from the end of this field to the TIFF header: 0
            // takes the block from byte 4, 6 from byte 10. A distance beyond the box gives an
            // empty string.
            const std::uint32_t offset = BigEndian32(box, 0);
            return offset > box.size() - 4 ? std::string() : box.substr(4 + offset);
        }
        at += size;
        in.seekg(std::streamoff(at));
    }
    return std::string();
}

void CameraExifBlock::PutIntoPng(const std::string& path, const std::string& tiff)
{
    const std::string bytes = ReadAll(path);
    std::vector<std::pair<std::string, std::string>> chunks;
    if (!PngChunks(bytes, chunks))
        Fail(path, "not a PNG file");
    std::string chunk(4, '\0');
    // Big-endian, and counting the data alone, without type or CRC.
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<char>((tiff.size() >> (24 - 8 * i)) & 0xFF);
    chunk += "eXIf" + tiff;
    // A PNG's CRC covers type and data but not the length, hence the start at byte 4.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk.data() + 4),
                            static_cast<uInt>(chunk.size() - 4));
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<char>((crc >> (24 - 8 * i)) & 0xFF));

    std::string out(PngSignature, 8);
    bool placed = false;
    for (const auto& c : chunks) {
        // Older Exif data goes in both forms, so that readers do not find two blocks that
        // contradict each other.
        if (c.first == "eXIf" || IsExifText(c))
            continue;
        // The chunk goes in before the first image data, or before IEND when there is none. The
        // flag matters because image data may be split over several IDAT chunks, which must follow
        // one another without a chunk between them.
        if (!placed && (c.first == "IDAT" || c.first == "IEND")) {
            out += chunk;
            placed = true;
        }
        out += c.second;
    }
    JpegSegmentList::ReplaceBytes(path, out, "Cannot write the Exif block of ");
}
