/*
 * Walks the marker segments at the start of a JPEG file to list them, to find the Exif block or
 * the comment, and to replace the comment. ExifSegment and Comment search the list that Read
 * returns, where each segment still begins with its marker and length, so its data starts at
 * offset 4. PutComment walks the file's bytes itself, because it must carry over everything after
 * the header, and it swaps the finished file in by renaming.
 */
#include "imaging/JpegSegmentList.h"

#include "picture/QNImagingException.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr unsigned char CommentMarker = 0xFE;
// The two-byte length field counts itself, so 65535 - 2 bytes are left for data.
constexpr std::size_t MaxSegmentData = 65533;

// A plain char may be signed, and 0xFF would then compare as -1; each marker test goes through
// this cast.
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

std::vector<std::string> JpegSegmentList::Read(const std::string& path)
{
    std::vector<std::string> segments;
    std::ifstream in(path, std::ios::binary);
    char soi[2];
    if (!in.read(soi, 2) || static_cast<unsigned char>(soi[0]) != 0xFF || static_cast<unsigned char>(soi[1]) != 0xD8)
        return segments;
    constexpr std::size_t MaxHeaderBytes = 16u * 1024 * 1024;
    std::size_t total = 0;
    for (;;) {
        unsigned char head[4];
        if (!in.read(reinterpret_cast<char*>(head), 2) || head[0] != 0xFF)
            break;
        if (head[1] == 0xFF) { // fill byte
            // Steps back one byte so that the second 0xFF can start the next marker.
            in.seekg(-1, std::ios::cur);
            continue;
        }
        // The header ends at the scan or the end of the image; the other markers carry no length,
        // so the walk cannot step over them.
        if (head[1] == 0xDA || head[1] == 0xD9 || (head[1] >= 0xD0 && head[1] <= 0xD7) || head[1] == 0x01)
            break;
        if (!in.read(reinterpret_cast<char*>(head) + 2, 2))
            break;
        // High byte first, and counting its own two bytes: 00 10 means 16, so 14 data bytes follow
        // and the whole segment takes 18.
        const std::size_t length = (std::size_t(head[2]) << 8) | head[3];
        total += length + 2;
        if (length < 2 || total > MaxHeaderBytes)
            break;
        std::string segment(reinterpret_cast<const char*>(head), 4);
        segment.resize(length + 2);
        // A segment cut short by the end of the file is dropped; those read before it are still
        // returned.
        if (!in.read(&segment[4], static_cast<std::streamsize>(length - 2)))
            break;
        segments.push_back(std::move(segment));
    }
    return segments;
}

std::string JpegSegmentList::ExifSegment(const std::string& path)
{
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    static const std::string signature("Exif\0\0", 6);
    for (const std::string& segment : Read(path))
        if (At(segment, 1) == 0xE1 && segment.compare(4, signature.size(), signature) == 0)
            return segment;
    return std::string();
}

bool JpegSegmentList::Comment(const std::string& path, std::string& text)
{
    for (const std::string& segment : Read(path))
        if (At(segment, 1) == CommentMarker) {
            // The first comment wins; without one, the caller's text is left unchanged.
            text = segment.substr(4);
            return true;
        }
    return false;
}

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
        if (marker == 0xDA || marker == 0xD9 || marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            break;
        const std::size_t length = (std::size_t(At(bytes, at + 2)) << 8) | At(bytes, at + 3);
        if (length < 2 || at + 2 + length > bytes.size())
            Fail(path, "a damaged segment");
        // The place is measured in the output, not in the input, since the two drift apart once an
        // old comment is left out.
        if (insertAt == std::string::npos && !IsApplicationSegment(marker))
            insertAt = out.size();
        if (marker != CommentMarker)
            out.append(bytes, at, 2 + length);
        at += 2 + length;
    }
    if (insertAt == std::string::npos)
        insertAt = out.size();
    // An empty text writes no segment, so the call then just removes the comments.
    if (!text.empty()) {
        std::string segment("\xFF\xFE", 2);
        // A text of 300 bytes gives 302, stored as 01 2E.
        const std::size_t length = text.size() + 2;
        segment.push_back(static_cast<char>(length >> 8));
        segment.push_back(static_cast<char>(length & 0xFF));
        segment += text;
        out.insert(insertAt, segment);
    }
    // From the marker that stopped the walk onwards, the bytes are copied unchanged, picture data
    // included.
    out.append(bytes, at, std::string::npos);

    // Written beside the target so that the rename stays within one directory; until then the
    // original is untouched.
    const std::string temporary = path + ".comment";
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
