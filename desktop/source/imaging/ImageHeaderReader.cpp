#include "imaging/ImageHeaderReader.h"

#include "formats/LibraryFormatReaders.h"
#include "filecomments/MetadataPackets.h"
#include "picture/ImagingLimits.h"
#include "picture/JpegStructure.h"
#include "picture/PngStructure.h"
#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

namespace {

// Random access to the file or the bytes, with reads past the end giving zeros and a flag.
class Source {
public:
    explicit Source(QIODevice& device) : m_device(device) {}

    QByteArray Read(qint64 at, qint64 length)
    {
        if (at < 0 || !m_device.seek(at)) {
            m_short = true;
            return QByteArray(static_cast<int>(length), '\0');
        }
        QByteArray b = m_device.read(length);
        if (b.size() < length) {
            m_short = true;
            b.append(QByteArray(static_cast<int>(length - b.size()), '\0'));
        }
        return b;
    }
    qint64 Size() const { return m_device.size(); }
    bool WasShort() const { return m_short; }
    QIODevice& Device() { return m_device; }
    // The first bytes to tell the format by, padded with zeros: a short file is no damage
    // here, each format's reader asks for what its header needs.
    QByteArray Peek(qint64 length)
    {
        const bool wasShort = m_short;
        QByteArray b = Read(0, length);
        m_short = wasShort;
        return b;
    }

private:
    QIODevice& m_device;
    bool m_short = false;
};

std::uint32_t Get(const QByteArray& b, int at, int bytes, bool bigEndian)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t c = static_cast<unsigned char>(b[at + i]);
        v |= bigEndian ? c << (8 * (bytes - 1 - i)) : c << (8 * i);
    }
    return v;
}

std::uint64_t Get64(const QByteArray& b, int at, bool bigEndian)
{
    const std::uint64_t a = Get(b, at, 4, bigEndian);
    const std::uint64_t c = Get(b, at + 4, 4, bigEndian);
    return bigEndian ? (a << 32) | c : (c << 32) | a;
}

[[noreturn]] void Unreadable(const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "Picture header " + what);
}

struct TiffFields {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
    int photometric = -1; // -1: not given
    int orientation = 1;
    int extraSample = 0;  // the kind of the first extra sample: 1 associated, 2 unassociated alpha
    int inkSet = 1;       // 1 CMYK
    int planar = 1;       // 1 chunky, 2 one plane a sample
    int sampleFormat = 1; // 1 unsigned, 2 signed, 3 floating point
    std::int64_t rowsPerStrip = 0; // 0: not given (one strip)
    std::int64_t tileWidth = 0;    // 0: stored in strips
    std::int64_t tileLength = 0;
};

// Reads the first directory of a TIFF structure that starts at base: the file itself, or
// the Exif block of a JPEG (only the orientation matters there).
TiffFields ReadTiffDirectory(Source& src, qint64 base)
{
    TiffFields f;
    const QByteArray head = src.Read(base, 16);
    bool big;
    if (head.startsWith("II"))
        big = false;
    else if (head.startsWith("MM"))
        big = true;
    else
        Unreadable("has no TIFF byte order");
    const int version = static_cast<int>(Get(head, 2, 2, big));
    const bool bigTiff = version == 43;
    if (version != 42 && !bigTiff)
        Unreadable("has an unknown TIFF version");
    const qint64 ifd = bigTiff ? static_cast<qint64>(Get64(head, 8, big)) : Get(head, 4, 4, big);
    const int countBytes = bigTiff ? 8 : 2;
    const int entrySize = bigTiff ? 20 : 12;
    const int valueBytes = bigTiff ? 8 : 4;
    const QByteArray countField = src.Read(base + ifd, countBytes);
    const std::uint64_t count =
        bigTiff ? Get64(countField, 0, big) : Get(countField, 0, 2, big);
    if (count == 0 || count > 4096)
        Unreadable("has a damaged TIFF directory");
    const QByteArray entries =
        src.Read(base + ifd + countBytes, static_cast<qint64>(count) * entrySize);
    // A tag given twice counts once, as its first entry: libtiff ignores the later ones, and
    // the size charged must be the size it decodes.
    std::set<int> seen;
    for (std::uint64_t i = 0; i < count; ++i) {
        const int e = static_cast<int>(i) * entrySize;
        const int tag = static_cast<int>(Get(entries, e, 2, big));
        if (!seen.insert(tag).second)
            continue;
        const int type = static_cast<int>(Get(entries, e + 2, 2, big));
        const int valueAt = e + 4 + valueBytes;
        // First value of the entry (SHORT, LONG or LONG8); an array of SHORTs that does not
        // fit inline lies at an offset.
        auto first = [&]() -> std::int64_t {
            const int typeBytes = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
            if (typeBytes == 0)
                return 0;
            const std::uint64_t n = bigTiff ? Get64(entries, e + 4, big)
                                            : Get(entries, e + 4, 4, big);
            if (n == 0)
                return 0;
            QByteArray v = entries.mid(valueAt, valueBytes);
            if (n * typeBytes > static_cast<std::uint64_t>(valueBytes)) {
                const qint64 off = bigTiff ? static_cast<qint64>(Get64(entries, valueAt, big))
                                           : Get(entries, valueAt, 4, big);
                v = src.Read(base + off, typeBytes);
            }
            return typeBytes == 8 ? static_cast<std::int64_t>(Get64(v, 0, big))
                                  : Get(v, 0, typeBytes, big);
        };
        switch (tag) {
        case 256: f.width = first(); break;
        case 257: f.height = first(); break;
        case 258: f.bitsPerSample = static_cast<int>(first()); break;
        case 262: f.photometric = static_cast<int>(first()); break;
        case 274: f.orientation = static_cast<int>(first()); break;
        case 277: f.samplesPerPixel = static_cast<int>(first()); break;
        case 332: f.inkSet = static_cast<int>(first()); break;
        case 338: f.extraSample = static_cast<int>(first()); break;
        case 278: f.rowsPerStrip = first(); break;
        case 284: f.planar = static_cast<int>(first()); break;
        case 322: f.tileWidth = first(); break;
        case 323: f.tileLength = first(); break;
        case 339: f.sampleFormat = static_cast<int>(first()); break;
        default: break;
        }
    }
    if (f.orientation < 1 || f.orientation > 8)
        f.orientation = 1;
    return f;
}

ImageFileInfo ReadBmp(Source& src)
{
    ImageFileInfo info;
    info.format = "bmp";
    // File header and the start of the information header, up to its compression field.
    const QByteArray start = src.Read(0, 18);
    const std::uint32_t dibSize = Get(start, 14, 4, false);
    const QByteArray h = src.Read(0, dibSize == 12 ? 26 : 34);
    std::uint32_t compression = 0;
    if (dibSize == 12) {
        info.width = static_cast<int>(Get(h, 18, 2, false));
        info.height = static_cast<int>(Get(h, 20, 2, false));
        info.bitsPerPixel = static_cast<int>(Get(h, 24, 2, false));
    } else if (dibSize >= 40) {
        info.width = static_cast<std::int32_t>(Get(h, 18, 4, false));
        const std::int64_t height = static_cast<std::int32_t>(Get(h, 22, 4, false));
        // Negative: rows stored top-down. The most negative height has no positive twin.
        if (height == std::numeric_limits<std::int32_t>::min())
            Unreadable("has an impossible BMP size");
        info.height = static_cast<int>(height < 0 ? -height : height);
        info.bitsPerPixel = static_cast<int>(Get(h, 28, 2, false));
        compression = Get(h, 30, 4, false);
    } else {
        Unreadable("has an unknown BMP header");
    }
    // Palettes decode to a byte a pixel (run-length ones too), every other depth to 32 bits.
    info.decodedBytesPerPixel = info.bitsPerPixel <= 8 ? 1 : 4;
    // Rows stored as they are (plain or with bit fields): the file must hold all of them.
    // (Sizes beyond the decode limit are refused later; these products stay within 64 bits.)
    if ((compression == 0 || compression == 3 || compression == 6) && info.width > 0 && info.height > 0 &&
        info.width <= ImagingLimits::MaxPixels && info.height <= ImagingLimits::MaxPixels &&
        info.bitsPerPixel > 0 && info.bitsPerPixel <= 64 && !src.WasShort()) {
        const std::int64_t stride = (std::int64_t(info.width) * info.bitsPerPixel + 31) / 32 * 4;
        // Some writers leave out the padding of the last row.
        const std::int64_t lastRow = (std::int64_t(info.width) * info.bitsPerPixel + 7) / 8;
        const std::int64_t needed = std::int64_t(Get(start, 10, 4, false)) + stride * (info.height - 1) + lastRow;
        if (src.Size() < needed)
            QN_THROW_IMAGING(QNImagingException::LoadFailed,
                             "Picture is cut short (its file has " + std::to_string(src.Size()) + " of the " +
                                 std::to_string(needed) + " bytes its pixels need)");
    }
    return info;
}

ImageFileInfo ReadPng(Source& src)
{
    const PngStructure::Facts facts = PngStructure::Read(src.Device());
    ImageFileInfo info;
    info.format = "png";
    info.width = facts.width;
    info.height = facts.height;
    info.bitsPerPixel = facts.bitsPerPixel;
    info.interlaced = facts.interlaced;
    info.colourKey = facts.colourKey;
    info.decodedBytesPerPixel = facts.decodedBytesPerPixel;
    info.decoderBytes += facts.textBytes * PngStructure::TextCopies;
    return info;
}

ImageFileInfo ReadJpeg(Source& src)
{
    const JpegStructure::Facts facts = JpegStructure::Read(src.Device());
    ImageFileInfo info;
    info.format = "jpeg";
    info.width = facts.width;
    info.height = facts.height;
    info.bitsPerPixel = facts.precision * facts.components;
    // Grey decodes a byte a pixel, everything else to 32-bit colour.
    info.decodedBytesPerPixel = facts.components == 1 ? 1 : 4;
    info.decoderBytes = facts.coefficientBytes;
    info.unusedSpans = facts.extendedXmp;
    if (facts.exifAt >= 0) {
        try {
            info.orientation = ReadTiffDirectory(src, facts.exifAt).orientation;
        } catch (const QNImagingException&) {
            info.orientation = 1; // a damaged Exif block leaves the picture as stored
        }
    }
    return info;
}

// The depth in the program's terms (the layout the picture is held and written in: 8 and 16
// grey, 24 and 48 RGB, 32 and 64 RGB with alpha, 1 to 8 palette), not bits per sample times
// samples: grey of 9 to 15 bits is held as 16-bit grey, grey with an alpha sample as RGB with
// alpha (an extra sample that is no alpha is dropped), 16-bit CMYK as 16-bit RGB; other inks
// and YCbCr are decoded to 8-bit RGB.
int TiffPixelDepth(const TiffFields& f)
{
    const int bits = f.bitsPerSample;
    const int samples = f.samplesPerPixel;
    if (bits <= 0 || bits > 64 || samples <= 0 || samples > 64)
        return 0; // no picture that can be decoded
    int photometric = f.photometric;
    if (photometric < 0)
        photometric = samples >= 3 ? 2 : 1;
    const bool alpha = f.extraSample == 1 || f.extraSample == 2;
    // Samples wider than 16 bits and floating-point ones are held at 16 bits.
    const bool wide = bits > 16 || f.sampleFormat == 3;
    switch (photometric) {
    case 0: // white is zero
    case 1: // black is zero
        if (samples >= 2 && alpha)
            return bits <= 8 && !wide ? 32 : 64;
        if (wide)
            return 16;
        return bits > 8 && bits < 16 ? 16 : bits;
    case 3: // palette
        return bits <= 8 ? bits : 24;
    case 2: // RGB, with or without alpha
        if (samples >= 4)
            return bits <= 8 && !wide ? 32 : 64;
        return bits <= 8 && !wide ? 24 : 48;
    case 5: // inks (CMYK), alpha after them
        if (f.inkSet == 1 && samples >= 5 && alpha)
            return bits <= 8 ? 32 : 64;
        return f.inkSet == 1 && samples >= 4 && bits > 8 ? 48 : 24;
    case 6: // YCbCr
        return 24;
    default:
        return bits * samples;
    }
}

// What the TIFF reader holds beside the picture: one tile, or one row of strips (it reads
// strips row by row); layouts that libtiff turns into 8-bit colour itself (YCbCr and others)
// are read a strip at a time.
// Header values multiply far past what any decoder could hold: such a charge is held at a
// size no budget admits (and that sums without overflow), so the picture is refused.
constexpr std::int64_t UnreachableBytes = std::int64_t(1) << 52;

std::int64_t Times(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || product > UnreachableBytes)
        return UnreachableBytes;
    return product;
}

// Whole bytes for a count of bits.
std::int64_t BytesOf(std::int64_t bitCount) { return (std::min(bitCount, UnreachableBytes) + 7) / 8; }

std::int64_t TiffDecoderBytes(const TiffFields& f)
{
    const std::int64_t bits = std::max(1, f.bitsPerSample);
    const std::int64_t samples = std::max(1, f.samplesPerPixel);
    const bool planar = f.planar == 2;
    // A tile of every plane (chunky: one tile of all samples).
    if (f.tileWidth > 0 && f.tileLength > 0)
        return planar ? Times(Times(BytesOf(Times(f.tileWidth, bits)), f.tileLength), samples)
                      : Times(BytesOf(Times(Times(f.tileWidth, samples), bits)), f.tileLength);
    const std::int64_t rows = std::max<std::int64_t>(f.rowsPerStrip > 0 ? std::min(f.rowsPerStrip, f.height) : f.height, 1);
    if (planar)
        return Times(Times(BytesOf(Times(f.width, bits)), rows), samples); // a strip of every plane
    const std::int64_t row = BytesOf(Times(Times(f.width, samples), bits));
    const int photometric = f.photometric < 0 ? (f.samplesPerPixel >= 3 ? 2 : 1) : f.photometric;
    if (photometric == 0 || photometric == 1 || photometric == 2 || photometric == 3 || photometric == 5)
        return row;
    return Times(row, rows);
}

int HeldBytesPerPixel(int depth)
{
    return depth <= 8 ? 1 : depth == 16 ? 2 : depth <= 32 ? 4 : 8;
}

ImageFileInfo ReadTiff(Source& src)
{
    const TiffFields f = ReadTiffDirectory(src, 0);
    ImageFileInfo info;
    info.format = "tiff";
    if (f.width > 0x7FFFFFFF || f.height > 0x7FFFFFFF)
        Unreadable("has an impossible TIFF size");
    info.width = static_cast<int>(f.width);
    info.height = static_cast<int>(f.height);
    info.bitsPerPixel = TiffPixelDepth(f);
    info.orientation = f.orientation;
    const int photometric = f.photometric < 0 ? (f.samplesPerPixel >= 3 ? 2 : 1) : f.photometric;
    const bool alpha = f.samplesPerPixel >= 2 && (f.extraSample == 1 || f.extraSample == 2);
    info.grey = (photometric == 0 || photometric == 1) && !alpha;
    info.decodedBytesPerPixel = HeldBytesPerPixel(info.bitsPerPixel);
    info.decoderBytes = TiffDecoderBytes(f);
    return info;
}

ImageFileInfo ReadWmf(QIODevice& device)
{
    return WmfContainer::ReadInfo(WmfContainer::ReadAll(device));
}

// Qt's GIF reader decodes every frame into a 32-bit picture of the logical screen (widened to
// hold a first frame that reaches past it) and keeps a second one to restore from between
// frames: the charge is two 32-bit pictures of that size (a 174 KB file of 16000 x 16000 took
// 2 GB where a byte a pixel was charged).
void ChargeGifFrames(Source& src, ImageFileInfo& info)
{
    const QByteArray head = src.Peek(13);
    std::int64_t width = Get(head, 6, 2, false);
    std::int64_t height = Get(head, 8, 2, false);
    const int flags = static_cast<unsigned char>(head[10]);
    qint64 at = 13 + ((flags & 0x80) ? 3 * (qint64(2) << (flags & 7)) : 0);
    const qint64 size = src.Size();
    // The first image descriptor, past the extensions before it (at most this many of their
    // sub-blocks, some 16 MB, are walked: a frame beyond them is charged as the screen).
    int subBlocks = 0;
    for (int blocks = 0; at < size && blocks < 4096 && subBlocks < 65536; ++blocks) {
        const int introducer = static_cast<unsigned char>(src.Read(at, 1)[0]);
        if (introducer == 0x2C) {
            const QByteArray d = src.Read(at + 1, 8);
            width = std::max<std::int64_t>(width, Get(d, 0, 2, false) + Get(d, 4, 2, false));
            height = std::max<std::int64_t>(height, Get(d, 2, 2, false) + Get(d, 6, 2, false));
            break;
        }
        if (introducer != 0x21)
            break;
        at += 2;
        for (; at < size && subBlocks < 65536; ++subBlocks) { // the extension's sub-blocks
            const int length = static_cast<unsigned char>(src.Read(at, 1)[0]);
            at += 1 + length;
            if (length == 0)
                break;
        }
    }
    // The picture as given is charged at four bytes a pixel; the rest goes to the decoder.
    const std::int64_t given = std::int64_t(info.width) * info.height;
    const std::int64_t held = std::max(width, std::int64_t(info.width)) * std::max(height, std::int64_t(info.height));
    info.decodedBytesPerPixel = 4;
    info.decoderBytes = (2 * held - given) * 4;
}

ImageFileInfo ReadWithQt(QIODevice& device)
{
    device.seek(0);
    QImageReader reader(&device);
    const QSize size = reader.size();
    if (!size.isValid() || reader.format().isEmpty())
        Unreadable("is not a picture format that can be read");
    ImageFileInfo info;
    info.format = reader.format().toStdString();
    info.width = size.width();
    info.height = size.height();
    switch (reader.imageFormat()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: info.bitsPerPixel = 1; break;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: info.bitsPerPixel = 8; break;
    case QImage::Format_Grayscale16: info.bitsPerPixel = 16; break;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888: info.bitsPerPixel = 24; break;
    case QImage::Format_RGBX64: info.bitsPerPixel = 48; break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: info.bitsPerPixel = 64; break;
    default: info.bitsPerPixel = 32; break;
    }
    return info;
}

// The metadata packets of a JPEG (libjpeg keeps its APP segments for Qt's reader) or a TIFF
// (libtiff reads its XMP, IPTC and Photoshop tags whole): held by the decoder, so charged
// (counted up to a size no budget admits); the comments' reader leaves them out past its limit.
void ChargePackets(Source& src, ImageFileInfo& info)
{
    info.decoderBytes += MetadataPackets::Bytes(src.Device(), UnreachableBytes);
}

ImageFileInfo ReadDevice(QIODevice& device)
{
    Source src(device);
    const QByteArray h = src.Peek(32);
    ImageFileInfo info;
    auto* file = qobject_cast<QFile*>(&device);
    const std::string path = file ? file->fileName().toStdString() : std::string();
    const std::string library =
        LibraryFormatReaders::FormatOf(src.Peek(std::min<qint64>(src.Size(), LibraryFormatReaders::SignatureBytes)), path);
    if (!library.empty()) {
        auto* buffer = qobject_cast<QBuffer*>(&device);
        info = LibraryFormatReaders::ReadInfo(
            library, file ? PictureSource::File(path) : PictureSource::Bytes(buffer ? buffer->data() : device.readAll()));
    } else if (h.startsWith("BM"))
        info = ReadBmp(src);
    else if (h.startsWith("\x89PNG\r\n\x1a\n"))
        info = ReadPng(src);
    else if (h.startsWith("\xFF\xD8")) {
        info = ReadJpeg(src);
        ChargePackets(src, info);
    } else if (h.startsWith(QByteArray("II*\0", 4)) || h.startsWith(QByteArray("MM\0*", 4)) ||
               h.startsWith(QByteArray("II+\0", 4)) || h.startsWith(QByteArray("MM\0+", 4))) {
        info = ReadTiff(src);
        ChargePackets(src, info);
    }
    else if (WmfContainer::LooksLikeWmf(h))
        info = ReadWmf(device);
    if (info.format.empty()) {
        // Formats read by Qt: a size of 0 passes for valid there, never here.
        info = ReadWithQt(device);
        if (info.format == "gif" && (h.startsWith("GIF87a") || h.startsWith("GIF89a")))
            ChargeGifFrames(src, info);
    } else if (src.WasShort()) {
        Unreadable("is cut short");
    }
    if (info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0)
        Unreadable("gives no size or depth");
    return info;
}

} // namespace

ImageFileInfo ImageHeaderReader::Read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Cannot open picture file: " + path);
    try {
        return ReadDevice(file);
    } catch (const QNImagingException& e) {
        // The library readers name the file themselves: it is named once.
        const std::string named = ": " + path;
        const std::string& m = e.GetMessage();
        if (m.size() >= named.size() && m.compare(m.size() - named.size(), named.size(), named) == 0)
            throw;
        QN_THROW_IMAGING(e.GetCode(), m + named);
    }
}

ImageFileInfo ImageHeaderReader::ReadBytes(const QByteArray& bytes)
{
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadDevice(buffer);
}
