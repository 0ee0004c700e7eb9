/*
 * Recognises metafiles, loads them whole, and has WmfPlayer supply their properties or draw them;
 * in the other direction it wraps an image in a new metafile. Both reading paths test the header
 * before a player is made. Building goes from the inside out: the bitmap first, then the records
 * around it, and last the two headers, because the second one states the size of the records.
 */
#include "metafile/WmfContainer.h"

#include "picture/QNImagingException.h"
#include "metafile/WmfPlayer.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>

#include <cstdint>

namespace {

const std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
const int kHeaderSize = 18;

// The records that Build writes.
const std::uint16_t kStretchDib = 0x0F43;
const std::uint16_t kSetWindowOrg = 0x020B;
const std::uint16_t kSetWindowExt = 0x020C;
const std::uint16_t kEof = 0x0000;

// Does no bounds check, so callers make sure that two bytes exist at the offset.
std::uint16_t U16(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t U32(const QByteArray& b, qsizetype at)
{
    return std::uint32_t(U16(b, at)) | (std::uint32_t(U16(b, at + 2)) << 16);
}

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

} // namespace

bool WmfContainer::LooksLikeWmf(const QByteArray& bytes)
{
    // The key alone decides here; the checksum and the header behind it are not looked at.
    if (bytes.size() >= 4 && U32(bytes, 0) == kPlaceableKey)
        return true;
    // A plain metafile: type 1 (memory) or 2 (disk), header of nine words, version 1 or 3.
    return bytes.size() >= kHeaderSize && (U16(bytes, 0) == 1 || U16(bytes, 0) == 2) &&
           U16(bytes, 2) == 9 && (U16(bytes, 4) == 0x0100 || U16(bytes, 4) == 0x0300);
}

QByteArray WmfContainer::ReadAll(QIODevice& device)
{
    // Checked before reading, so an oversized file is refused without being loaded into memory.
    if (device.size() > MaxFileBytes)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "Metafile is too large to load");
    if (!device.seek(0))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Metafile cannot be read");
    return device.readAll();
}

ImageFileInfo WmfContainer::ReadInfo(const QByteArray& wmf, std::int64_t pixelLimit)
{
    if (!LooksLikeWmf(wmf))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Metafile header is not understood");
    // Nothing is drawn here: the constructed player already knows the size, depth and bitmap
    // pixels.
    const WmfPlayer player(wmf, pixelLimit);
    ImageFileInfo info;
    info.format = "wmf";
    info.width = player.NaturalSize().width();
    info.height = player.NaturalSize().height();
    info.bitsPerPixel = player.BitsPerPixel();
    info.decoderBytes = player.BitmapPixels() * 4;
    return info;
}

QImage WmfContainer::Render(const QByteArray& wmf, const QSize& size, std::int64_t pixelLimit)
{
    if (!LooksLikeWmf(wmf))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Metafile header is not understood");
    ImagingLimits::Apply(); // the bitmaps inside are decoded by Qt's readers
    WmfPlayer player(wmf, pixelLimit);
    return player.Render(size);
}

QByteArray WmfContainer::Build(const QImage& image)
{
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::EmptyPicture, "No picture to write");
    const int w = image.width();
    const int h = image.height();
    // Width and height go into 16-bit fields that are read as signed, so 32767 is the largest
    // value that stays positive.
    if (w > 32767 || h > 32767)
        QN_THROW_IMAGING(QNImagingException::SaveFailed,
                         "Picture is too large for a metafile (at most 32767 pixels a side)");

    // The DIB is a BMP file without its 14-byte file header.
    QByteArray bmp;
    {
        // The inner scope ends the writer and the buffer before their bytes are used.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "bmp");
        if (!writer.write(image))
            QN_THROW_IMAGING(QNImagingException::SaveFailed,
                             "Bitmap for the metafile could not be written: " +
                                 writer.errorString().toStdString());
    }
    QByteArray dib = bmp.mid(14);
    // Record lengths count 16-bit words, so an odd byte count would lose its last byte from the
    // length.
    if (dib.size() % 2)
        dib.append('\0');

    // Each record starts with its own length in words: 5 is two for the length, one for the
    // function and two for the parameters.
    QByteArray records;
    // Window origin and extent: one logical unit per pixel.
    Put32(records, 5);
    Put16(records, kSetWindowOrg);
    Put16(records, 0);
    Put16(records, 0);
    Put32(records, 5);
    Put16(records, kSetWindowExt);
    // Parameters are stored in reverse order, so the height comes before the width, here and in
    // the bitmap record.
    Put16(records, static_cast<std::uint16_t>(h));
    Put16(records, static_cast<std::uint16_t>(w));
    // The bitmap, drawn 1:1.
    const std::uint32_t dibWords = static_cast<std::uint32_t>((28 + dib.size()) / 2);
    // The 28 bytes are the length, function, raster operation, colour usage and eight coordinate
    // words. A 56-byte bitmap gives (28 + 56) / 2 = 42 words.
    Put32(records, dibWords);
    Put16(records, kStretchDib);
    Put32(records, 0x00CC0020u); // SRCCOPY
    Put16(records, 0);           // colours are RGB values
    // First the source height, width, y and x, then the same four for the destination; equal sizes
    // mean no scaling.
    Put16(records, static_cast<std::uint16_t>(h));
    Put16(records, static_cast<std::uint16_t>(w));
    Put16(records, 0);
    Put16(records, 0);
    Put16(records, static_cast<std::uint16_t>(h));
    Put16(records, static_cast<std::uint16_t>(w));
    Put16(records, 0);
    Put16(records, 0);
    records.append(dib);
    // The end record has no parameters, only its length and function, hence three words.
    Put32(records, 3);
    Put16(records, kEof);

    QByteArray out;
    // Placeable header: key, no handle, bounds in logical units, 96 units an inch, checksum.
    Put32(out, kPlaceableKey);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint16_t>(w));
    Put16(out, static_cast<std::uint16_t>(h));
    Put16(out, 96);
    Put32(out, 0);
    std::uint16_t checksum = 0;
    // Covers the ten words written so far, so it must run before anything else is appended.
    for (int i = 0; i < 10; ++i)
        checksum ^= U16(out, i * 2);
    Put16(out, checksum);
    // Metafile header: memory metafile, nine words, version 3, sizes in words.
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    // Counts this 18-byte header and the records, but not the placeable header. With the 42-word
    // bitmap record the records take 110 bytes, giving (18 + 110) / 2 = 64.
    Put32(out, static_cast<std::uint32_t>((kHeaderSize + records.size()) / 2));
    // No record creates a drawing object, so the object count is zero.
    Put16(out, 0);
    // The largest record's length; the bitmap record is always longer than the others, which have
    // at most five words.
    Put32(out, dibWords);
    Put16(out, 0);
    out.append(records);
    return out;
}
