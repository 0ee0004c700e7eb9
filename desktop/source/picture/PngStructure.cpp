/*
 * Works out from a PNG's chunks what its decode will cost, without decoding a pixel. Read takes
 * the size, depth and colour type from the first 29 bytes, has Chunks add up the text and KeyOf
 * look for a 16-bit colour key, and DecodeBytes turns the resulting Facts into a number of bytes.
 * Each walk seeks for itself, so none relies on where the one before left the device, but the
 * device must allow seeking. A visitor given to Chunks gets the text piece by piece while it is
 * counted.
 */
#include "picture/PngStructure.h"

#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QBuffer>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace {

// Never returns, which Read's switch relies on: its default case ends here, so channels is set on
// each path that goes on.
[[noreturn]] void Unreadable(const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "Picture header " + what);
}

// Needs four bytes from at on. The cast to unsigned char keeps a byte of 0x80 or more from
// spreading its sign over the higher bits; 00 00 01 2C gives 300.
std::uint32_t BigEndian32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// What a zlib stream inflates to, up to limit bytes (the count stops there); a damaged stream
// counts what came out before the damage.
std::int64_t InflatedSize(const QByteArray& packed, qsizetype from, std::int64_t limit,
                          const PngStructure::TextVisitor& visit)
{
    if (from >= packed.size())
        return 0;
    // Zeroed, so that zlib uses its own allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + from));
    z.avail_in = static_cast<uInt>(packed.size() - from);
    // One buffer is reused for the whole stream, so a small chunk that inflates to a huge text
    // costs time up to the limit but no more memory than this.
    unsigned char out[65536];
    std::int64_t total = 0;
    while (total < limit) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int result = inflate(&z, Z_NO_FLUSH);
        total += static_cast<std::int64_t>(sizeof out - z.avail_out);
        if (visit)
            visit(reinterpret_cast<const char*>(out), sizeof out - z.avail_out);
        // Z_STREAM_END, damage and input that runs out all stop here, after the last call's output
        // has been counted and visited.
        if (result != Z_OK)
            break;
    }
    inflateEnd(&z);
    // The last round can overshoot: with a limit of 100000, two full buffers make 131072, and
    // 100000 is returned. The visitor has had the whole of both.
    return std::min(total, limit);
}

// The bytes of one pixel as Qt's PNG reader decodes it: grey and palettes a byte (16-bit grey
// two), colour 32 bits (64 at 16 bits a sample); grey with a transparent colour (tRNS) gains
// an alpha channel and decodes as colour.
int DecodedBytes(int depth, int colourType, bool transparency)
{
    if (colourType == 3)
        return 1;
    if (colourType == 0 && !transparency)
        return depth == 16 ? 2 : 1;
    return depth == 16 ? 8 : 4;
}

// True when a tRNS chunk comes before the image data (the chunks before it are few).
bool HasTransparency(QIODevice& device)
{
    qint64 at = 8;
    // The bound of 256 chunks keeps a file of countless tiny chunks from holding up the search.
    for (int i = 0; i < 256 && at + 8 <= device.size() && device.seek(at); ++i) {
        const QByteArray chunk = device.read(8);
        if (chunk.size() < 8)
            return false;
        const QByteArray type = chunk.mid(4, 4);
        if (type == "tRNS")
            return true;
        if (type == "IDAT" || type == "IEND")
            return false;
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of check sum; the length counts
        // the data alone, hence the 12. Even an empty chunk moves the walk on.
        at += 12 + qint64(BigEndian32(chunk, 0));
    }
    return false;
}

} // namespace

PngStructure::ColourKey PngStructure::KeyOf(QIODevice& device)
{
    ColourKey key;
    if (!device.seek(0))
        return key;
    const QByteArray h = device.read(29);
    // Byte 24 is the bit depth and byte 25 the colour type: only 16-bit RGB goes on, and anything
    // else returns a key whose Found is false.
    if (h.size() < 29 || h.mid(12, 4) != "IHDR" || static_cast<unsigned char>(h[24]) != 16 ||
        static_cast<unsigned char>(h[25]) != 2)
        return key;
    qint64 at = 8;
    for (int i = 0; i < 256 && at + 8 <= device.size() && device.seek(at); ++i) {
        // Length and type take 8 bytes and the three samples of a tRNS chunk 6. A shorter read is
        // fine for other chunks as long as the first 8 are there.
        const QByteArray chunk = device.read(14);
        if (chunk.size() < 8)
            break;
        const qint64 length = BigEndian32(chunk, 0);
        const QByteArray type = chunk.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type == "tRNS") {
            // The key counts only if it holds exactly three samples and the chunk lies in the file
            // with its check sum, so that at and length always span bytes that exist.
            if (length == 6 && chunk.size() == 14 && at + 12 + length <= device.size()) {
                auto sample = [&chunk](int from) {
                    return static_cast<std::uint16_t>((static_cast<unsigned char>(chunk[from]) << 8) |
                                                      static_cast<unsigned char>(chunk[from + 1]));
                };
                key.at = at;
                key.length = 12 + length;
                key.red = sample(8);
                key.green = sample(10);
                key.blue = sample(12);
            }
            break;
        }
        at += 12 + length;
    }
    return key;
}

QImage PngStructure::ColourKey::Applied(QImage image) const
{
    if (image.isNull())
        return image;
    if (image.format() != QImage::Format_RGBX64 && image.format() != QImage::Format_RGBA64)
        image = image.convertToFormat(QImage::Format_RGBX64);
    // RGBX64 keeps its unused fourth channel at full value, so reading the same bits as RGBA64
    // makes each pixel opaque without touching it; the loop then clears the alpha of the matching
    // ones.
    image.reinterpretAsFormat(QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (p[x].red() == red && p[x].green() == green && p[x].blue() == blue)
                p[x] = QRgba64::fromRgba64(red, green, blue, 0);
    }
    return image;
}

PngStructure::Walk PngStructure::Chunks(QIODevice& file, std::int64_t limit, const TextVisitor& visit)
{
    Walk walk;
    if (!file.seek(0) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return walk;
    std::int64_t total = 0;
    qint64 at = 8;
    const qint64 size = file.size();
    auto stored = [&](const QByteArray& data) {
        total += data.size();
        if (visit)
            visit(data.constData(), std::size_t(data.size()));
    };
    // Fewer than 12 bytes left cannot hold a chunk, so a short tail ends the walk without being
    // reported as cut.
    while (total < limit && at + 12 <= size && file.seek(at)) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            break;
        const qint64 length = BigEndian32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (type == "IEND")
            break;
        // The room is worked out by subtraction and leaves space for the check sum. In a file of
        // 100 bytes, a chunk at 60 has room for 28 bytes of data; one that gives 40 is cut, with a
        // cutRoom of 32.
        if (length > size - at - 12) {
            // Cut image data ends the walk but leaves cutType empty, so Read still accepts a
            // picture whose pixels stop early.
            if (type != "IDAT") {
                walk.cutType = type.toStdString();
                walk.cutLength = length;
                walk.cutRoom = size - at - 8;
            }
            break;
        }
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const QByteArray data = file.read(length);
            const qsizetype keyword = data.indexOf('\0');
            // Text stored plainly, or without the null that ends its keyword, counts with its
            // whole data, keyword included; inflated text counts without the keyword.
            if (keyword < 0 || type == "tEXt") {
                stored(data);
            } else if (type == "zTXt") {
                // Only what is left of the limit is passed on, so many small chunks together are
                // held to the same bound as one large one.
                total += InflatedSize(data, keyword + 2, limit - total, visit); // after the method
            } else if (keyword + 2 < data.size() && data[keyword + 1] == '\0') {
                stored(data); // iTXt stored as it is
            } else {
                // iTXt: flag and method, then a language and a translated keyword.
                const qsizetype language = data.indexOf('\0', keyword + 3);
                const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
                // Without both nulls the start of the packed text is unknown, so the chunk counts
                // as it is stored.
                if (translated < 0)
                    stored(data);
                else
                    total += InflatedSize(data, translated + 1, limit - total, visit);
            }
        }
        at += 12 + length;
    }
    walk.inflatedBytes = std::min(total, limit);
    return walk;
}

PngStructure::Facts PngStructure::Read(QIODevice& device)
{
    if (!device.seek(0))
        Unreadable("is cut short");
    const QByteArray h = device.read(29); // signature, IHDR up to the interlace method
    if (h.size() < 29)
        Unreadable("is cut short");
    if (h.mid(12, 4) != "IHDR")
        Unreadable("has no PNG IHDR chunk");
    Facts facts;
    const std::uint32_t w = BigEndian32(h, 16);
    const std::uint32_t hh = BigEndian32(h, 20);
    // PNG sizes go up to 2^31 - 1, which also keeps the casts to int below from turning negative.
    if (w > 0x7FFFFFFFu || hh > 0x7FFFFFFFu)
        Unreadable("has an impossible PNG size");
    facts.width = static_cast<int>(w);
    facts.height = static_cast<int>(hh);
    const int depth = static_cast<unsigned char>(h[24]);
    const int colourType = static_cast<unsigned char>(h[25]);
    int channels;
    switch (colourType) {
    case 0: channels = 1; break; // grey
    case 2: channels = 3; break; // RGB
    case 3: channels = 1; break; // palette
    case 4: channels = 4; break; // grey and alpha: held and written as RGB with alpha
    case 6: channels = 4; break; // RGBA
    default: Unreadable("has an unknown PNG colour type");
    }
    // This describes the file, not the memory: 16-bit RGB has 48 bits a pixel here but 8 decoded
    // bytes.
    facts.bitsPerPixel = depth * channels;
    facts.interlaced = static_cast<unsigned char>(h[28]) != 0;
    facts.decodedBytesPerPixel =
        DecodedBytes(depth, colourType, (colourType == 0 || colourType == 2) && HasTransparency(device));
    // Qt's reader cannot be told to leave the text out, so text past the limit refuses the
    // picture.
    const std::int64_t most = ImagingLimits::MaxTextBytes;
    // Counting to one byte past the limit tells text of exactly the limit, which passes, from text
    // beyond it.
    const Walk chunks = Chunks(device, most + 1);
    if (!chunks.cutType.empty())
        QN_THROW_IMAGING(QNImagingException::LoadFailed,
                         "Picture is cut short (its PNG " + chunks.cutType + " chunk gives " +
                             std::to_string(chunks.cutLength) + " bytes, its file has " +
                             std::to_string(chunks.cutRoom) + " after the chunk's start)");
    if (chunks.inflatedBytes > most)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Picture's text chunks inflate to more than " + std::to_string(most >> 20) +
                             " MB, too much to read");
    facts.textBytes = chunks.inflatedBytes;
    facts.colourKey = depth == 16 && colourType == 2 && KeyOf(device).Found();
    return facts;
}

PngStructure::Facts PngStructure::Read(const QByteArray& bytes)
{
    // Wraps the caller's bytes without copying them; they need to last only until the Read below
    // returns.
    QByteArray copy = QByteArray::fromRawData(bytes.constData(), bytes.size());
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer);
}

std::int64_t PngStructure::DecodeBytes(const Facts& facts)
{
    // The product is formed in 64 bits from its first factor on. For 1000 by 500 pixels at 4 bytes
    // and 1000 bytes of text it gives 2000000 + 5000.
    return std::int64_t(std::max(facts.width, 1)) * std::max(facts.height, 1) * facts.decodedBytesPerPixel +
           facts.textBytes * TextCopies;
}
