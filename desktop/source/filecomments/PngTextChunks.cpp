/*
 * Finds the XMP packets in a PNG's text chunks and measures what its compressed chunks hold.
 * XmpPackets walks the chunks itself, takes those with one of two keywords, and inflates or
 * hex-decodes their text up to limit. The measuring side leaves the walk to PngStructure::Chunks
 * and adds a count of '<' over the text it is handed; InflatedBytes is one field of that result.
 * The functions that take a path give an empty result or 0 when the file does not open.
 */
#include "filecomments/PngTextChunks.h"

#include "filecomments/MetadataPackets.h"
#include "picture/PngStructure.h"

#include <QByteArray>
#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace {

// Does not check the size: b must hold four bytes from at. 00 00 01 00 gives 256.
std::uint32_t BigEndian32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// A zlib stream inflated, up to limit bytes; what came out before damage.
std::string Inflated(const QByteArray& packed, qsizetype from, std::int64_t limit)
{
    std::string text;
    // Covers a chunk that ends right after its keyword, and keeps the subtraction for avail_in
    // from going below zero.
    if (from >= packed.size())
        return text;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return text;
    // zlib declares next_in without const here but does not write to the input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + from));
    z.avail_in = static_cast<uInt>(packed.size() - from);
    unsigned char out[65536];
    // Output comes in pieces of 64 KiB, so the last one may overshoot limit; the resize after the
    // loop cuts it back.
    while (std::int64_t(text.size()) < limit) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int result = inflate(&z, Z_NO_FLUSH);
        text.append(reinterpret_cast<const char*>(out), sizeof out - z.avail_out);
        // Ends on the regular end of the stream as well as on damaged or cut input, after the
        // output of that call has been kept.
        if (result != Z_OK)
            break;
    }
    inflateEnd(&z);
    if (std::int64_t(text.size()) > limit)
        text.resize(std::size_t(limit));
    return text;
}

} // namespace

namespace {

// The bytes of a raw profile's text ("\nxmp\n    length\nhex digits..."), as ImageMagick
// writes a packet into a text chunk; up to limit bytes.
std::string RawProfileBytes(const std::string& text, std::int64_t limit)
{
    // Traced on "\nxmp\n  2\n3c61": the name starts at 1 and ends at the line break at 4, the
    // spaces and the 2 are skipped, and the digits 3c 61 give the two bytes "<a".
    std::size_t at = text.find_first_not_of('\n');
    at = at == std::string::npos ? at : text.find('\n', at); // past the profile's name
    std::string bytes;
    if (at == std::string::npos)
        return bytes;
    while (at < text.size() && (text[at] == '\n' || text[at] == ' '))
        ++at;
    // Left in, the length's digits would be taken for hex and could shift every pair after them.
    // The line break behind them stops this loop.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at; // the length, which the digits give anyway
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    int high = -1;
    for (; at < text.size() && std::int64_t(bytes.size()) < limit; ++at) {
        const int d = digit(text[at]);
        // Line breaks are skipped without touching high, so a pair may be split across two lines.
        // A single digit left at the end is dropped.
        if (d < 0)
            continue;
        if (high < 0) {
            high = d;
        } else {
            bytes += static_cast<char>(high * 16 + d);
            high = -1;
        }
    }
    return bytes;
}

} // namespace

std::vector<MetadataPackets::Packet> PngTextChunks::XmpPackets(const std::string& path, std::int64_t limit)
{
    std::vector<MetadataPackets::Packet> packets;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return packets;
    static const QByteArray xmpKeyword("XML:com.adobe.xmp");
    static const QByteArray rawKeyword("Raw profile type xmp");
    qint64 at = 8;
    const qint64 size = file.size();
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 bytes is the
    // smallest. Seeking on each pass makes it irrelevant how much of the last chunk was read.
    while (at + 12 <= size && file.seek(at)) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const qint64 length = BigEndian32(head, 0);
        const QByteArray type = head.mid(4, 4);
        // A length that runs past the end of the file stops the walk; the packets found so far are
        // still returned.
        if (type == "IEND" || length > size - at - 12)
            break;
        // A larger chunk is stepped over without reading its data, and the walk goes on behind it.
        if ((type == "iTXt" || type == "zTXt" || type == "tEXt") && length <= limit * 2 + 1024) {
            const QByteArray data = file.read(length);
            // The keyword ends at the first zero byte. Without one the name stays empty, matches
            // neither keyword, and the chunk is passed over.
            const qsizetype keyword = data.indexOf('\0');
            const QByteArray name = keyword < 0 ? QByteArray() : data.left(keyword);
            if (name == xmpKeyword || name == rawKeyword) {
                // The text and where it lies, or -1 when it is compressed.
                std::int64_t offset = -1;
                std::string text;
                if (type == "tEXt") {
                    offset = at + 8 + keyword + 1;
                    text.assign(data.constData() + keyword + 1, std::size_t(data.size() - keyword - 1));
                } else if (type == "zTXt") {
                    text = Inflated(data, keyword + 2, limit); // after the method
                } else if (keyword + 2 < data.size()) {
                    // Flag and method, then a language and a translated keyword.
                    const qsizetype flag = keyword + 1;
                    // The search starts behind flag and method, since either may itself be a zero
                    // byte and would be mistaken for the end of the language.
                    const qsizetype language = data.indexOf('\0', flag + 2);
                    const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
                    if (translated >= 0 && data[flag] == '\0') {
                        // For a chunk at 33 with the 17-character XMP keyword and both language
                        // fields empty, translated is 21 and the text lies at 33 + 8 + 22 = 63.
                        offset = at + 8 + translated + 1;
                        text.assign(data.constData() + translated + 1, std::size_t(data.size() - translated - 1));
                    } else if (translated >= 0) {
                        text = Inflated(data, translated + 1, limit);
                    }
                }
                if (std::int64_t(text.size()) > limit)
                    text.resize(std::size_t(limit));
                // A raw profile has no offset, because the file holds its hex digits and not the
                // packet's bytes. The plain XMP keyword counts only in an iTXt chunk; in the other
                // two types it gives no packet.
                if (name == rawKeyword)
                    packets.push_back({-1, RawProfileBytes(text, limit)});
                else if (type == "iTXt")
                    packets.push_back({offset, std::move(text), true});
            }
        }
        at += 12 + length;
    }
    return packets;
}

std::int64_t PngTextChunks::InflatedBytes(const std::string& path, std::int64_t limit)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return InflatedBytes(file, limit);
}

// Runs the whole walk, the markup count included, for this one number.
std::int64_t PngTextChunks::InflatedBytes(QIODevice& file, std::int64_t limit)
{
    return Chunks(file, limit).inflatedBytes;
}

PngTextChunks::Walk PngTextChunks::Chunks(const std::string& path, std::int64_t limit)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return Walk();
    return Chunks(file, limit);
}

PngTextChunks::Walk PngTextChunks::Chunks(QIODevice& file, std::int64_t limit)
{
    Walk walk;
    // The callback may be called for many pieces, so it adds to the count. It holds a reference to
    // the local walk and must not be kept beyond this call.
    const PngStructure::Walk chunks = PngStructure::Chunks(file, limit, [&walk](const char* text, std::size_t bytes) {
        walk.markup += MetadataPackets::MarkupIn(text, bytes);
    });
    walk.inflatedBytes = chunks.inflatedBytes;
    walk.cutType = chunks.cutType;
    walk.cutLength = chunks.cutLength;
    walk.cutRoom = chunks.cutRoom;
    return walk;
}
