/*
 * Checks a device-independent bitmap against the bytes of its record and turns its rows into a
 * QImage. The constructor does the checking and fixes the row count and the offsets of masks,
 * table and pixels; Decode builds on these and does not test them again. Plain and run-length
 * bitmaps are wrapped in memory as a BMP file, with header and colour table adjusted to what that
 * format expects, while an embedded JPEG or PNG goes to its own reader as it stands. Decode leaves
 * the object unchanged, so it can be called again with another palette or size.
 */
#include "metafile/WmfDib.h"

#include "picture/DeadlineDevice.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/JpegStructure.h"
#include "picture/PngStructure.h"
#include "picture/QNImagingException.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Values of the header's compression field. The core header has no such field, so m_compression
// keeps its initial 0 there and the bitmap counts as uncompressed.
const std::uint32_t kRgb = 0;
const std::uint32_t kRle8 = 1;
const std::uint32_t kRle4 = 2;
const std::uint32_t kBitFields = 3;
const std::uint32_t kJpeg = 4;
const std::uint32_t kPng = 5;

// Appends the low byte first, as BMP files store numbers, whatever the byte order of the machine.
void Put16(QByteArray& b, std::uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& b, std::uint32_t v)
{
    Put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// Overwrites four bytes in place, low byte first; b must already reach at + 3.
void Set32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// Throws unless the header, table and pixel data agree with the record's size, so a constructed
// object has a positive width and height and a known pairing of depth and compression. The steps
// build on each other: the compression decides the limit, the depth the table, and the table the
// place of the pixels.
WmfDib::WmfDib(const WmfBytes& bytes, bool paletteIndices, std::int64_t pixelLimit,
               std::int64_t filePixelLimit, int scanLines)
    : m_paletteIndices(paletteIndices)
{
    const std::string what = bytes.What() + " bitmap";
    m_headerSize = bytes.U32(0);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 1;
    std::uint32_t used = 0;
    if (m_headerSize == 12) { // the old core header: 16-bit sizes, 3-byte colours
        m_core = true;
        width = bytes.U16(4);
        height = bytes.U16(6);
        planes = bytes.U16(8);
        m_bits = bytes.U16(10);
    } else if (m_headerSize == 40 || m_headerSize == 52 || m_headerSize == 56 ||
               m_headerSize == 108 || m_headerSize == 124) {
        if (!bytes.Has(0, m_headerSize))
            WmfBytes::Damaged(what + " header is cut short");
        width = bytes.S32(4);
        height = bytes.S32(8);
        planes = bytes.U16(12);
        m_bits = bytes.U16(14);
        m_compression = bytes.U32(16);
        used = bytes.U32(32);
    } else {
        WmfBytes::Damaged(what + " header is not understood");
    }
    // The height is held in 64 bits, so turning even the lowest 32-bit value positive does not
    // overflow.
    if (height < 0) { // rows stored top-down
        m_bottomUp = false;
        height = -height;
    }
    if (width <= 0 || height <= 0)
        WmfBytes::Damaged(what + " has no size");
    if (planes != 1)
        WmfBytes::Damaged(what + " has more than one plane");
    // Needs m_core and m_compression, hence its place after the header is read. The limit is only
    // ever raised here, and Decode tests the reader's size against the same value.
    if (IsEmbeddedFile())
        pixelLimit = std::max(pixelLimit, filePixelLimit);
    m_pixelLimit = pixelLimit;
    // Neither side is more than 2^31, so the product fits 64 bits.
    if (width * height > pixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile " + what + " is too large to load (" + std::to_string(width) +
                             " x " + std::to_string(height) + ")");
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    // A band of 20 scan lines from a bitmap 100 high gives 20 rows; 0, or a count not below the
    // height, means the whole bitmap.
    m_rows = scanLines > 0 && scanLines < m_height ? scanLines : m_height;

    const int b = m_bits;
    bool known;
    // Run-length rows are accepted bottom-up only, masks only at 16 and 32 bits, and an embedded
    // file only with a depth of 0, since it carries its own.
    switch (m_compression) {
    case kRgb: known = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; break;
    case kRle8: known = b == 8 && m_bottomUp; break;
    case kRle4: known = b == 4 && m_bottomUp; break;
    case kBitFields: known = (b == 16 || b == 32) && !m_core; break;
    case kJpeg:
    case kPng: known = b == 0 && !m_core; break;
    default: known = false; break;
    }
    if (!known)
        WmfBytes::Damaged(what + " has a depth or compression that is not understood");

    if (b > 0 && b <= 8) {
        // A count of 0 means a full table: 16 entries at 4 bits, 256 at 8.
        m_colours = used == 0 ? (qsizetype(1) << b) : qsizetype(used);
        if (m_colours > (qsizetype(1) << b))
            WmfBytes::Damaged(what + " colour table is too long");
    } else {
        m_colours = used; // an optional table that the pixels do not use
    }
    // The longer headers have the masks among their own fields, so nothing extra lies between them
    // and the table.
    if (m_headerSize == 40 && m_compression == kBitFields)
        m_masks = 12; // the three masks follow the short header
    const qsizetype entry = paletteIndices ? 2 : (m_core ? 3 : 4);
    // The room is divided by the entry size instead of multiplying the count, which comes from the
    // file.
    if (m_colours > (bytes.Size() - m_headerSize - m_masks) / entry)
        WmfBytes::Damaged(what + " colour table is cut short");
    m_tableBytes = m_colours * entry;
    m_pixelsAt = m_headerSize + m_masks + m_tableBytes;
    const qsizetype pixelBytes = bytes.Size() - m_pixelsAt;
    if (m_compression == kRgb || m_compression == kBitFields) {
        // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
        // 3 words, so 12 bytes.
        const std::int64_t stride = (width * b + 31) / 32 * 4;
        if (stride * m_rows > pixelBytes)
            WmfBytes::Damaged(what + " pixels are cut short");
    } else if (pixelBytes <= 0) {
        WmfBytes::Damaged(what + " holds no pixels");
    }
    // Header and table are kept along with the pixels, because the stored offsets count from the
    // start of the header.
    m_dib = bytes.Mid(0, bytes.Size());
    m_heldPixels = width * m_rows;
    if (m_compression == kJpeg) {
        // The embedded JPEG passes the checks of a JPEG file by its own frame header, and is
        // charged what its decoder holds (a progressive one its coefficients).
        JpegStructure::Facts facts;
        try {
            facts = JpegStructure::Read(m_dib.mid(m_pixelsAt));
        } catch (const QNImagingException& e) {
            // A file that cannot be read is reported as damage to this record; other errors, such
            // as a limit passed, keep their code.
            if (e.GetCode() != QNImagingException::LoadFailed)
                throw;
            WmfBytes::Damaged(what + " is not a JPEG that can be read");
        }
        if (std::int64_t(facts.width) * facts.height > width * m_rows)
            WmfBytes::Damaged(what + " holds more pixels than its header says");
        // Bytes are rounded up to pixels of four bytes: 10 bytes count as 3.
        m_heldPixels = std::max(m_heldPixels, (JpegStructure::DecodeBytes(facts, QSize()) + 3) / 4);
        if (m_heldPixels > pixelLimit)
            QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                             "Metafile " + what + " needs more memory than the decoding limit admits");
    } else if (m_compression == kPng) {
        // The embedded PNG passes the checks of a PNG file (its header, chunks that fit, its
        // text within the limit) and is charged what its decode holds (deep pixels, the text
        // that Qt's reader keeps).
        PngStructure::Facts facts;
        try {
            facts = PngStructure::Read(m_dib.mid(m_pixelsAt));
        } catch (const QNImagingException& e) {
            if (e.GetCode() != QNImagingException::LoadFailed)
                QN_THROW_IMAGING(e.GetCode(), "Metafile " + what + ": " + e.GetMessage());
            WmfBytes::Damaged(what + " is not a PNG that can be read (" + e.GetMessage() + ")");
        }
        if (std::int64_t(facts.width) * facts.height > width * m_rows)
            WmfBytes::Damaged(what + " holds more pixels than its header says");
        m_heldPixels = std::max(m_heldPixels, (PngStructure::DecodeBytes(facts) + 3) / 4);
        if (m_heldPixels > pixelLimit)
            QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                             "Metafile " + what + " needs more memory than the decoding limit admits");
    }
}

bool WmfDib::IsEmbeddedFile() const
{
    return !m_core && (m_compression == kJpeg || m_compression == kPng);
}

QImage WmfDib::Decode(const std::vector<QRgb>& palette, const QSize& scaled) const
{
    QByteArray data;
    const char* format = "bmp";
    if (m_compression == kJpeg || m_compression == kPng) {
        data = m_dib.mid(m_pixelsAt);
        format = m_compression == kJpeg ? "jpeg" : "png";
    } else {
        QByteArray header = m_dib.left(m_headerSize);
        QByteArray pixels = m_dib.mid(m_pixelsAt);
        // With 3 rows, row 0 moves to offset 2 * stride and row 2 to offset 0. The header's
        // negative height is replaced in the next step.
        if (!m_bottomUp) {
            // Qt's reader takes rows bottom-up only: the rows are turned over (only
            // uncompressed bitmaps are stored top-down).
            const qsizetype stride = (qsizetype(m_width) * m_bits + 31) / 32 * 4;
            QByteArray turned(stride * m_rows, '\0');
            for (int row = 0; row < m_rows; ++row)
                std::memcpy(turned.data() + stride * (m_rows - 1 - row),
                            pixels.constData() + stride * row, std::size_t(stride));
            pixels = turned;
        }
        // The core header has its height in two bytes at offset 6, the others in four at offset 8.
        // A core height is a 16-bit number, so m_rows fits the two bytes.
        if (m_rows != m_height || !m_bottomUp) { // the header says how many rows are present
            if (m_core) {
                header[6] = static_cast<char>(m_rows & 0xFF);
                header[7] = static_cast<char>(m_rows >> 8);
            } else {
                Set32(header, 8, static_cast<std::uint32_t>(m_rows));
            }
        }
        QByteArray table;
        if (m_paletteIndices) {
            // Each two-byte index becomes a colour in the file's order of blue, green, red, with a
            // fourth zero byte except under a core header. A table of 16 entries thus grows from
            // 32 to 64 bytes, which is why the offset below uses table.size() and not
            // m_tableBytes.
            for (qsizetype i = 0; i < m_colours; ++i) {
                const qsizetype at = m_headerSize + m_masks + 2 * i;
                const unsigned index = static_cast<unsigned char>(m_dib[at]) |
                                       (static_cast<unsigned char>(m_dib[at + 1]) << 8);
                const QRgb c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                table.append(static_cast<char>(qBlue(c)));
                table.append(static_cast<char>(qGreen(c)));
                table.append(static_cast<char>(qRed(c)));
                if (!m_core)
                    table.append('\0');
            }
        } else {
            table = m_dib.mid(m_headerSize + m_masks, m_tableBytes);
        }
        // 14 is the length of the BMP file header. A 40-byte header with 256 four-byte colours
        // puts the pixels at 14 + 40 + 1024 = 1078.
        const qsizetype offBits = 14 + m_headerSize + m_masks + table.size();
        data = QByteArray("BM");
        Put32(data, static_cast<std::uint32_t>(offBits + pixels.size()));
        Put32(data, 0);
        Put32(data, static_cast<std::uint32_t>(offBits));
        data.append(header);
        data.append(m_dib.mid(m_headerSize, m_masks));
        data.append(table);
        data.append(pixels);
    }
    // Read under the decode's clock and its Cancel, as a file of its format is.
    DeadlineDevice buffer(data);
    buffer.open(QIODevice::ReadOnly);
    // A 16-bit colour PNG's transparent colour is applied after the decode (Qt's reader shifts
    // the channels of such a picture).
    PngStructure::ColourKey key;
    if (m_compression == kPng) {
        key = PngStructure::KeyOf(buffer);
        if (key.Found())
            buffer.Hide(key.at, key.length);
        // The reader must start at the file's first byte, wherever the search for the key left the
        // device.
        buffer.seek(0);
    }
    if (m_compression == kJpeg)
        buffer.SetReadSlice(JpegStructure::ReadSlice);
    QImageReader reader(&buffer, format);
    // The size is asked for before any pixel is decoded, so a picture over the limit is refused
    // before memory is taken for it.
    const QSize size = reader.size();
    if (!size.isValid() || std::int64_t(size.width()) * size.height() > m_pixelLimit)
        WmfBytes::Damaged("bitmap could not be decoded");
    // The player counts the pixels the header gives: an embedded JPEG or PNG gets no more.
    if (std::int64_t(size.width()) * size.height() > std::int64_t(m_width) * m_rows)
        WmfBytes::Damaged("bitmap holds more pixels than its header says");
    // With a colour key the scaling waits until the key has been applied, since smoothing would
    // blend the transparent colour into its neighbours.
    if (scaled.isValid() && !key.Found())
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    // Asked before the null test, so that a read cut off by the clock is not taken for a damaged
    // bitmap.
    if (buffer.Late())
        DecodeDeadline::Check("metafile's " + std::string(format) + " bitmap");
    if (key.Found()) {
        image = key.Applied(std::move(image));
        if (scaled.isValid() && !image.isNull())
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull())
        WmfBytes::Damaged("bitmap could not be decoded (" + reader.errorString().toStdString() +
                          ")");
    return image;
}
