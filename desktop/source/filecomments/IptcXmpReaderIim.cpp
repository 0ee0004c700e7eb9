/*
 * Works on raw IIM bytes without keeping state, so its functions can be called in any order. Two
 * lookups pull the IIM block and the recorded digest out of a Photoshop resource block through one
 * shared helper. A separate walk measures how much of an IIM block consists of whole datasets.
 * Text decoding passes UTF-8 through and sends the rest to the single-byte converter, which the
 * writer also calls directly after asking whether the character set names Latin-1.
 */
#include "filecomments/IptcXmpReader.h"

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <string>

namespace {

constexpr std::uint16_t IptcResource = 0x0404;
constexpr std::uint16_t DigestResource = 0x0425;

std::string ResourceData(const std::string& block, std::uint16_t tag)
{
    if (block.empty())
        return std::string();
    const auto* data = reinterpret_cast<const Exiv2::byte*>(block.data());
    const Exiv2::byte* record = nullptr;
    std::uint32_t sizeHeader = 0;
    std::uint32_t sizeData = 0;
    // A non-zero result means that no such resource was located; callers then get the same empty
    // string as for an empty resource.
    if (Exiv2::Photoshop::locateIrb(data, static_cast<long>(block.size()), tag, &record, &sizeHeader, &sizeData) != 0)
        return std::string();
    // record points into the block at the resource's header, so its offset plus the header size is
    // where the data starts.
    const std::size_t at = static_cast<std::size_t>(record - data) + sizeHeader;
    // The offset is tested first: otherwise the unsigned subtraction could wrap and let an
    // oversized length through.
    if (at > block.size() || sizeData > block.size() - at)
        return std::string();
    return block.substr(at, sizeData);
}

} // namespace

std::string IptcXmpReader::IimText(const std::string& bytes, bool utf8, bool* valid)
{
    if (valid)
        *valid = true;
    bool isUtf8 = true;
    for (std::size_t i = 0; i < bytes.size() && isUtf8;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the sequence length: 0xC3 shifted right by 5 is 6, so two bytes. A
        // stray continuation byte gives 0.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is checked against the end here, so the loop below can index the continuation
        // bytes. 0xC0 and 0xC1 could only start overlong forms.
        if (length == 0 || i + length > bytes.size() || (length == 2 && c < 0xC2)) {
            isUtf8 = false;
            break;
        }
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                isUtf8 = false;
        i += length;
    }
    if (utf8 && isUtf8)
        return bytes;
    // valid reports a broken UTF-8 promise only; it stays true when utf8 is false.
    if (utf8 && valid)
        *valid = false;
    return SingleByteText(bytes, true);
}

bool IptcXmpReader::NamesLatin1(const std::string& characterSet)
{
    return characterSet == "\x1b.A" || characterSet == "\x1b-A";
}

std::string IptcXmpReader::SingleByteText(const std::string& bytes, bool windows1252)
{
    // Windows-1252 differs from Latin-1 in 0x80 ... 0x9F, where Latin-1 has control
    // characters; its five unassigned bytes stay those characters, as Windows reads them.
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        const char32_t code = windows1252 && c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // Three bytes suffice, as the table stays below 0x10000: 0x80 becomes 0x20AC, written
            // E2 82 AC.
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

std::string IptcXmpReader::IimOf(const std::string& photoshopResources)
{
    return ResourceData(photoshopResources, IptcResource);
}

std::size_t IptcXmpReader::IntactIimBytes(const std::string& block, int* datasets, bool* damaged)
{
    // The datasets as exiv2 walks them: a 0x1C marker (other bytes are skipped), record,
    // dataset, then a two-byte length or, with its top bit set, the length of the length.
    const auto* data = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t size = block.size();
    std::size_t at = 0;
    std::size_t intact = 0;
    int count = 0;
    bool broken = false;
    // at never passes size, so the subtraction cannot wrap, and six bytes cover the five-byte
    // header read below.
    while (size - at >= 6) {
        if (data[at++] != 0x1C)
            continue;
        at += 2;
        std::size_t length = (std::size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        if (length & 0x8000) {
            std::size_t sizeOfSize = length & 0x7FFF;
            if (sizeOfSize > 4 || sizeOfSize > size - at) {
                broken = true;
                break;
            }
            length = 0;
            for (; sizeOfSize > 0; --sizeOfSize)
                length = (length << 8) | data[at++];
        }
        if (length > size - at) {
            broken = true;
            break;
        }
        at += length;
        // Moves only past a whole dataset: in 18 bytes, a first dataset with length 3 ends at 8;
        // if the second claims 20, the result is 8 with one dataset.
        intact = at;
        ++count;
    }
    // Without a break, skipped bytes and a short tail count as intact too.
    if (!broken)
        intact = size;
    if (datasets)
        *datasets = count;
    if (damaged)
        *damaged = broken;
    return intact;
}

std::string IptcXmpReader::RecordedDigest(const std::string& photoshopResources)
{
    return ResourceData(photoshopResources, DigestResource);
}
