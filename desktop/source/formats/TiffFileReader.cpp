/*
 * Loads a TIFF picture through libtiff into a QImage. Read opens the file, turns its tags into a
 * Layout and then takes one of two ways: the layouts it knows go through Decoder, which reads
 * bands of rows or tiles and hands them to Convert, and the rest go through libtiff's own RGBA
 * conversion. Floating-point pictures are read twice, first to find their range, so the Layout's
 * low and high must be set before the converting pass. Resolution and colour profile are put on
 * last, since earlier steps may replace the picture.
 */
#include "formats/TiffFileReader.h"

#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// libtiff's messages go to the failure that is thrown (the first one), never to stderr.
int KeepFirstError(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* text = static_cast<std::string*>(user);
    if (text->empty()) {
        char buffer[512];
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        *text = buffer;
    }
    // A nonzero return tells libtiff the message is dealt with, so its global handler, which
    // prints to stderr, is not called.
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Lets unique_ptr close the file on each way out of Read, exceptions included; it is not called
// for a null handle.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

[[noreturn]] void Damaged(const std::string& path, const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed,
                     "TIFF picture could not be loaded (" + what + "): " + path);
}

enum class Model { Grey, Palette, Rgb, Cmyk };

// How the file stores its pixels, and what they become.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits = 1;
    int samples = 1;
    int sampleFormat = SAMPLEFORMAT_UINT;
    bool planar = false;
    Model model = Model::Grey;
    bool whiteIsZero = false;
    int colours = 1;     // the colour samples of a pixel (1 grey or palette, 3 RGB, 4 CMYK)
    int alpha = -1;      // the sample that is alpha, or -1
    bool premultiplied = false;
    bool wide = false;   // held at 16 bits a sample
    // Floating-point samples are stretched from lowest to highest when they leave 0 to 1.
    double low = 0;
    double high = 1;
};

// The samples of a band of rows (a strip, a tile, a row): one buffer of chunky samples, or a
// buffer for each plane.
struct Band {
    // One entry for chunky data, one for each sample for planar data. EachBand reuses the buffers,
    // so a visitor must use the samples before it returns.
    std::vector<std::vector<unsigned char>> planes;
    std::size_t rowBytes = 0; // of one plane (planar) or of all samples (chunky)
};

// Sample s of pixel x in row y of the band, as a value from 0 to 1.
class SampleReader {
public:
    // Holds references, so the layout and the band must outlive the reader; it is made anew for
    // each band.
    SampleReader(const Layout& layout, const Band& band) : m_l(layout), m_band(band) {}

    double operator()(int s, std::uint32_t x, std::uint32_t y) const
    {
        const unsigned char* row;
        std::size_t index;
        // Planar data has a buffer for each sample, so the pixel number is the index. Chunky data
        // interleaves them: with 4 samples a pixel, sample 2 of pixel 10 is at index 42.
        if (m_l.planar) {
            row = m_band.planes[static_cast<std::size_t>(s)].data() + y * m_band.rowBytes;
            index = x;
        } else {
            row = m_band.planes[0].data() + y * m_band.rowBytes;
            index = std::size_t(x) * m_l.samples + s;
        }
        if (m_l.sampleFormat == SAMPLEFORMAT_IEEEFP) {
            double v;
            if (m_l.bits == 32) {
                float f;
                std::memcpy(&f, row + index * 4, 4);
                v = f;
            } else {
                std::memcpy(&v, row + index * 8, 8);
            }
            // A NaN fails the comparison with 0 and becomes low, like minus infinity; plus
            // infinity becomes high.
            if (!std::isfinite(v))
                v = v > 0 ? m_l.high : m_l.low;
            // With a range of -2 to 6, a stored 2 becomes (2 + 2) / 8 = 0.5.
            return std::clamp((v - m_l.low) / (m_l.high - m_l.low), 0.0, 1.0);
        }
        const std::uint32_t raw = Raw(row, index);
        const int b = m_l.bits;
        // Shifted in 64 bits, since 32-bit samples would shift a 32-bit one out of range: the top
        // is 4294967295 there, and 15 for 4 bits.
        const double top = double((std::uint64_t(1) << b) - 1);
        if (m_l.sampleFormat == SAMPLEFORMAT_INT) {
            // Two's complement of b bits, moved up by half the range.
            const std::uint32_t half = std::uint32_t(1) << (b - 1);
            // For 8 bits half is 128: a stored -128 (0x80) gives 0, 0 gives 128 / 255 and 127
            // gives 255 / 255. The mask for 32 bits is written out, since shifting a 32-bit value
            // by 32 is undefined.
            const std::uint32_t mask = b == 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << b) - 1;
            return double((raw + half) & mask) / top;
        }
        return double(raw) / top;
    }

    // A floating-point sample as stored (for the range pass).
    double Float(int s, std::uint32_t x, std::uint32_t y) const
    {
        const unsigned char* row = m_l.planar ? m_band.planes[static_cast<std::size_t>(s)].data() + y * m_band.rowBytes
                                              : m_band.planes[0].data() + y * m_band.rowBytes;
        const std::size_t index = m_l.planar ? x : std::size_t(x) * m_l.samples + s;
        if (m_l.bits == 32) {
            float f;
            std::memcpy(&f, row + index * 4, 4);
            return f;
        }
        double v;
        std::memcpy(&v, row + index * 8, 8);
        return v;
    }

private:
    std::uint32_t Raw(const unsigned char* row, std::size_t index) const
    {
        switch (m_l.bits) {
        case 8: return row[index];
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, row + index * 2, 2);
            return v;
        }
        case 32: {
            std::uint32_t v;
            std::memcpy(&v, row + index * 4, 4);
            return v;
        }
        default: break;
        }
        // Packed from the highest bit, as libtiff hands them out.
        std::uint32_t value = 0;
        // For 4-bit samples, index 3 starts at bit 12, the low half of byte 1: if that byte is
        // 0xA7, the value is 7.
        std::size_t bit = index * static_cast<std::size_t>(m_l.bits);
        for (int i = 0; i < m_l.bits; ++i, ++bit)
            value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
        return value;
    }

    const Layout& m_l;
    const Band& m_band;
};

std::uint16_t To16(double v)
{
    // Expects 0 to 1, since anything outside does not fit the narrower type. lround takes halves
    // away from zero, so 0.5 becomes 32768.
    return static_cast<std::uint16_t>(std::lround(v * 65535.0));
}

int To8(double v)
{
    return static_cast<int>(std::lround(v * 255.0));
}

// A grey picture of black and white to one bit a pixel (white index 0, as Qt's threshold
// conversion gives it), row by row: Qt's conversion widens the whole grey picture to 32 bits
// first (a fax page of 14000 x 18000 took 1 GB more than its decode).
QImage GreyToMono(const QImage& grey)
{
    QImage mono(grey.size(), QImage::Format_Mono);
    if (mono.isNull())
        return QImage();
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const int width = grey.width();
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = mono.scanLine(y);
        // Index 0 is white, so the cleared row is white and the loop for the left-over pixels just
        // has to set the black ones; the padding bytes get a defined value too.
        std::fill_n(out, mono.bytesPerLine(), uchar(0));
        // Eight pixels a byte without a branch a pixel, then the pixels left over.
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            // The first pixel ends up in the highest bit, as Format_Mono wants it. A width of 10
            // fills one byte here and leaves two pixels for the bits 0x80 and 0x40 of the next.
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i)
                byte = (byte << 1) | unsigned(in[x + i] < 128);
            out[x >> 3] = uchar(byte);
        }
        for (; x < width; ++x)
            if (in[x] < 128)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
}

// Convert and ConvertByTable write their rows by the same model, alpha and wide fields, so a
// change here needs the same change there. Palette pictures ignore alpha, and grey with alpha has
// no format of its own here: it leaves the switch for the RGBA formats below.
QImage::Format OutputFormat(const Layout& l)
{
    switch (l.model) {
    case Model::Palette:
        return QImage::Format_Indexed8;
    case Model::Grey:
        if (l.alpha < 0)
            return l.wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
        break;
    default:
        if (l.alpha < 0)
            return l.wide ? QImage::Format_RGBX64 : QImage::Format_RGB32;
        break;
    }
    if (l.wide)
        return l.premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    return l.premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

// Unsigned samples of up to 8 bits of grey, palette or RGB pictures held at 8 bits: each
// stored value is looked up in a table made with the same arithmetic as the general path, so
// the pixels are the same (the general path's arithmetic a sample took most of a conversion's
// decode).
bool ConvertByTable(const Layout& l, const Band& band, QImage& picture, std::uint32_t left, std::uint32_t top,
                    std::uint32_t width, std::uint32_t rows)
{
    // Nothing is written before this test, so on false Convert can still take the general path. A
    // table works because up to 8 bits give at most 256 stored values and each output channel
    // depends on one sample; in CMYK each colour depends on black as well.
    if (l.sampleFormat != SAMPLEFORMAT_UINT || l.bits > 8 || l.wide || l.model == Model::Cmyk)
        return false;
    const int values = 1 << l.bits;
    const double most = double(values - 1);
    uchar table[256];
    for (int v = 0; v < values; ++v) {
        // A palette index must stay the number it is, since it points into the colour table; other
        // values are spread over 0 to 255. A 4-bit 5 stays 5 as an index, but becomes 5 / 15 * 255
        // = 85 as grey, or 170 when white is zero.
        if (l.model == Model::Palette)
            table[v] = static_cast<uchar>(std::lround(v / most * most));
        else
            table[v] = static_cast<uchar>(To8(l.model == Model::Grey && l.whiteIsZero ? 1 - v / most : v / most));
    }
    // Alpha has its own table because inverting white-is-zero grey must not invert the alpha.
    uchar alphaTable[256];
    for (int v = 0; v < values; ++v)
        alphaTable[v] = static_cast<uchar>(To8(v / most));
    const int bits = l.bits;
    const auto raw = [&](int s, std::uint32_t x, std::uint32_t y) -> int {
        const unsigned char* row;
        std::size_t index;
        if (l.planar) {
            row = band.planes[static_cast<std::size_t>(s)].data() + y * band.rowBytes;
            index = x;
        } else {
            row = band.planes[0].data() + y * band.rowBytes;
            index = std::size_t(x) * l.samples + s;
        }
        if (bits == 8)
            return row[index];
        // Packed from the highest bit, as libtiff hands them out.
        const std::size_t bit = index * static_cast<std::size_t>(bits);
        if (bits == 1)
            return (row[bit / 8] >> (7 - bit % 8)) & 1;
        int value = 0;
        for (std::size_t i = bit; i < bit + static_cast<std::size_t>(bits); ++i)
            value = (value << 1) | ((row[i / 8] >> (7 - i % 8)) & 1);
        return value;
    };
    // One sample a pixel of 8 bits or 1 is read straight from the row (the reader above took
    // most of a large scan's decode); 8-bit values the table leaves as they are are copied.
    const bool single = !l.planar && l.samples == 1 && (bits == 8 || bits == 1);
    // Holds for 8-bit palettes and for 8-bit grey with black as zero, whose rows can be copied
    // whole; white-is-zero grey reverses the table and fails it.
    bool same = bits == 8;
    for (int v = 0; v < values && same; ++v)
        same = table[v] == v;
    for (std::uint32_t y = 0; y < rows; ++y) {
        uchar* out = picture.scanLine(static_cast<int>(top + y));
        if (l.model == Model::Palette || (l.model == Model::Grey && l.alpha < 0)) {
            const unsigned char* in = band.planes[0].data() + y * band.rowBytes;
            if (single && same)
                std::copy_n(in, width, out + left);
            else if (single && bits == 8)
                for (std::uint32_t x = 0; x < width; ++x)
                    out[left + x] = table[in[x]];
            else if (single)
                for (std::uint32_t x = 0; x < width; ++x)
                    out[left + x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
            else
                for (std::uint32_t x = 0; x < width; ++x)
                    out[left + x] = table[raw(0, x, y)];
            continue;
        }
        QRgb* pixels = reinterpret_cast<QRgb*>(out) + left;
        for (std::uint32_t x = 0; x < width; ++x) {
            int r;
            int g;
            int b;
            if (l.model == Model::Grey) {
                r = g = b = table[raw(0, x, y)];
            } else {
                r = table[raw(0, x, y)];
                g = table[raw(1, x, y)];
                b = table[raw(2, x, y)];
            }
            const int a = l.alpha >= 0 ? alphaTable[raw(l.alpha, x, y)] : 255;
            if (l.premultiplied) { // the rounding keeps the order, so the minimum is the same
                r = std::min(r, a);
                g = std::min(g, a);
                b = std::min(b, a);
            }
            pixels[x] = qRgba(r, g, b, a);
        }
    }
    return true;
}

// The pixels of a band into the picture at (left, top), width by rows.
void Convert(const Layout& l, const Band& band, QImage& picture, std::uint32_t left, std::uint32_t top,
             std::uint32_t width, std::uint32_t rows)
{
    if (ConvertByTable(l, band, picture, left, top, width, rows))
        return;
    const SampleReader sample(l, band);
    for (std::uint32_t y = 0; y < rows; ++y) {
        uchar* out = picture.scanLine(static_cast<int>(top + y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t at = left + x;
            double r;
            double g;
            double b;
            if (l.model == Model::Palette) {
                out[at] = static_cast<uchar>(std::lround(sample(0, x, y) * ((std::uint64_t(1) << l.bits) - 1)));
                continue;
            }
            if (l.model == Model::Grey) {
                r = sample(0, x, y);
                if (l.whiteIsZero)
                    r = 1 - r;
                g = b = r;
            } else if (l.model == Model::Rgb) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
            } else {
                // Inks as amounts: the light left after cyan, magenta and yellow, and black.
                const double k = 1 - sample(3, x, y);
                // Cyan 0.2 and black 0.5 leave red at (1 - 0.2) * 0.5 = 0.4.
                r = (1 - sample(0, x, y)) * k;
                g = (1 - sample(1, x, y)) * k;
                b = (1 - sample(2, x, y)) * k;
            }
            // RGBX64 and RGB32 expect their unused channel to be opaque, so pictures without alpha
            // get 1.
            const double a = l.alpha >= 0 ? sample(l.alpha, x, y) : 1.0;
            // Qt's premultiplied formats expect no colour above its alpha: a stored red of 0.9
            // with alpha 0.5 is cut to 0.5.
            if (l.premultiplied) {
                r = std::min(r, a);
                g = std::min(g, a);
                b = std::min(b, a);
            }
            // The casts have to match OutputFormat: 2 bytes or 1 a pixel for grey without alpha, 8
            // for the wide colour formats and 4 for the others.
            if (l.model == Model::Grey && l.alpha < 0) {
                if (l.wide)
                    reinterpret_cast<std::uint16_t*>(out)[at] = To16(r);
                else
                    out[at] = static_cast<uchar>(To8(r));
            } else if (l.wide) {
                reinterpret_cast<QRgba64*>(out)[at] = QRgba64::fromRgba64(To16(r), To16(g), To16(b), To16(a));
            } else {
                reinterpret_cast<QRgb*>(out)[at] = qRgba(To8(r), To8(g), To8(b), To8(a));
            }
        }
    }
}

// Reads the pixel data band by band and gives each band to a visitor, which lets Read run the
// range pass and the converting pass over the same code.
class Decoder {
public:
    // Keeps references: path, error text and layout belong to Read and must outlive the decoder.
    // KeepFirstError may fill the error text during a later read, and Fail then sees it.
    Decoder(TIFF* tiff, const std::string& path, const std::string& error, Layout& layout)
        : m_tiff(tiff), m_path(path), m_error(error), m_l(layout)
    {
    }

    // Calls visit for every band of the picture: a row of chunky strips, a strip of every
    // plane, or a tile.
    template <typename Visit> void EachBand(Visit visit)
    {
        const int planes = m_l.planar ? m_l.samples : 1;
        Band band;
        if (TIFFIsTiled(m_tiff)) {
            std::uint32_t tileWidth = 0;
            std::uint32_t tileLength = 0;
            TIFFGetField(m_tiff, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField(m_tiff, TIFFTAG_TILELENGTH, &tileLength);
            const tmsize_t tileBytes = TIFFTileSize(m_tiff);
            const tmsize_t rowBytes = TIFFTileRowSize(m_tiff);
            // Missing tags leave the tile sizes at 0, which would keep the loops below from
            // advancing, and a byte count of 0 or less cannot size the buffers.
            if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0 || rowBytes <= 0)
                Fail("tiles of an impossible size");
            band.rowBytes = static_cast<std::size_t>(rowBytes);
            band.planes.assign(static_cast<std::size_t>(planes), std::vector<unsigned char>(static_cast<std::size_t>(tileBytes)));
            for (std::uint32_t y = 0; y < m_l.height; y += tileLength)
                for (std::uint32_t x = 0; x < m_l.width; x += tileWidth) {
                    DecodeDeadline::Check(m_path);
                    for (int p = 0; p < planes; ++p)
                        if (TIFFReadTile(m_tiff, band.planes[static_cast<std::size_t>(p)].data(), x, y, 0,
                                         static_cast<std::uint16_t>(p)) < 0)
                            Fail("the tile at " + std::to_string(x) + ", " + std::to_string(y) + " cannot be read");
                    // Tiles at the right and bottom edges are stored whole, so the visitor is
                    // given just the part inside the picture: at a width of 1000 with tiles of
                    // 256, the tile at 768 counts 232 pixels.
                    visit(band, x, y, std::min(tileWidth, m_l.width - x), std::min(tileLength, m_l.height - y));
                }
            return;
        }
        const tmsize_t rowBytes = TIFFScanlineSize(m_tiff);
        if (rowBytes <= 0)
            Fail("rows of an impossible size");
        band.rowBytes = static_cast<std::size_t>(rowBytes);
        // Chunky rows are read singly, which keeps the buffer at one row however tall the strips
        // are. They are asked for in order, as compressed strips are decoded from the front.
        if (!m_l.planar) {
            band.planes.assign(1, std::vector<unsigned char>(band.rowBytes));
            for (std::uint32_t y = 0; y < m_l.height; ++y) {
                if (y % 64 == 0)
                    DecodeDeadline::Check(m_path);
                if (TIFFReadScanline(m_tiff, band.planes[0].data(), y, 0) < 0)
                    Fail("the data of row " + std::to_string(y) + " cannot be read");
                visit(band, 0, y, m_l.width, 1);
            }
            return;
        }
        std::uint32_t rowsPerStrip = m_l.height;
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // A missing tag reads as the largest 32-bit number, meaning one strip for the whole
        // picture. Without the clamp the sum below would overflow for it, and a stored 0 would be
        // divided by.
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, m_l.height);
        const tmsize_t stripBytes = TIFFStripSize(m_tiff);
        if (stripBytes <= 0)
            Fail("strips of an impossible size");
        band.planes.assign(static_cast<std::size_t>(planes), std::vector<unsigned char>(static_cast<std::size_t>(stripBytes)));
        // Rounded up: a height of 100 with 32 rows a strip gives 4 strips, the last with 4 rows.
        const std::uint32_t stripsPerPlane = (m_l.height + rowsPerStrip - 1) / rowsPerStrip;
        for (std::uint32_t s = 0; s < stripsPerPlane; ++s) {
            DecodeDeadline::Check(m_path);
            const std::uint32_t top = s * rowsPerStrip;
            const std::uint32_t rows = std::min(rowsPerStrip, m_l.height - top);
            for (int p = 0; p < planes; ++p) {
                const tmsize_t want = tmsize_t(rows) * rowBytes;
                // Strips are numbered plane after plane: with 4 strips a plane, strip 1 of plane 2
                // is number 9. An error comes back as -1, which also falls below the wanted size.
                const tmsize_t got = TIFFReadEncodedStrip(m_tiff, s + std::uint32_t(p) * stripsPerPlane,
                                                          band.planes[static_cast<std::size_t>(p)].data(), want);
                if (got < want)
                    Fail("the data of row " + std::to_string(top) + " cannot be read");
            }
            visit(band, 0, top, m_l.width, rows);
        }
    }

    [[noreturn]] void Fail(const std::string& what) const { Damaged(m_path, m_error.empty() ? what : m_error); }

private:
    TIFF* m_tiff;
    const std::string& m_path;
    const std::string& m_error;
    Layout& m_l;
};

// Layouts that libtiff turns into 8-bit RGBA itself (YCbCr, CIE L*a*b*, and the rest).
QImage ReadThroughRgba(TIFF* tiff, const Layout& l, const std::string& path, const std::string& error)
{
    char reason[1024] = {0};
    if (!TIFFRGBAImageOK(tiff, reason))
        Damaged(path, reason);
    QImage picture(static_cast<int>(l.width), static_cast<int>(l.height), QImage::Format_ARGB32);
    if (picture.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "Picture is too large to load: " + path);
    // ARGB32 rows are 4 bytes a pixel without padding, so the picture itself can serve as
    // libtiff's raster of width times height 32-bit values, and no second buffer is needed.
    auto* raster = reinterpret_cast<std::uint32_t*>(picture.bits());
    if (!TIFFReadRGBAImageOriented(tiff, l.width, l.height, raster, ORIENTATION_TOPLEFT, 0))
        Damaged(path, error.empty() ? "its pixels cannot be read" : error);
    DecodeDeadline::Check(path);
    bool alpha = false;
    const std::size_t count = std::size_t(l.width) * l.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = raster[i];
        // libtiff packs red in the lowest byte and qRgba packs blue there, so each pixel is taken
        // apart and rebuilt in place.
        raster[i] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
        alpha = alpha || TIFFGetA(p) != 255;
    }
    return alpha ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

void ReadPalette(TIFF* tiff, const Layout& l, QImage& picture, const std::string& path)
{
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        Damaged(path, "the palette is missing");
    const int entries = 1 << l.bits;
    // Palettes written with 8-bit entries (none above 255) are taken as they are.
    bool eightBit = true;
    // The TIFF standard has 16-bit entries, where 65280 >> 8 gives 255; the same shift would turn
    // each entry of an 8-bit palette into 0.
    for (int i = 0; i < entries && eightBit; ++i)
        eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    QVector<QRgb> table;
    for (int i = 0; i < entries; ++i) {
        const int shift = eightBit ? 0 : 8;
        table.push_back(qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift));
    }
    picture.setColorTable(table);
}

} // namespace

QImage TiffFileReader::Read(const std::string& path)
{
    // Declared before the handle so that it outlives it: libtiff keeps its address and may still
    // write to it while the file closes.
    std::string error;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        Damaged(path, "no memory for libtiff");
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepFirstError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path.c_str(), "r", options));
    // libtiff copies the settings while opening, so the options can go at once, also when the open
    // failed.
    TIFFOpenOptionsFree(options);
    if (!tiff)
        Damaged(path, error.empty() ? "libtiff cannot open it" : error);

    Layout l;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t inkSet = INKSET_CMYK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &l.height))
        Damaged(path, error.empty() ? "it gives no size" : error);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_INKSET, &inkSet);
    // extraTypes points into libtiff's memory and stays null when the tag is missing, which then
    // counts as unspecified.
    TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // Comes before any picture memory is asked for and before the sizes are cast to int.
    ImagingLimits::CheckHeaderSize(l.width, l.height, path);

    l.bits = bits;
    l.samples = samples;
    l.sampleFormat = sampleFormat;
    l.planar = planar == PLANARCONFIG_SEPARATE;
    const int firstExtra = extraCount > 0 && extraTypes ? extraTypes[0] : EXTRASAMPLE_UNSPECIFIED;
    // The first extra sample alone decides. Grey and CMYK need this mark to have alpha, so an
    // unmarked extra sample is left unread there.
    const bool markedAlpha = firstExtra == EXTRASAMPLE_ASSOCALPHA || firstExtra == EXTRASAMPLE_UNASSALPHA;
    l.premultiplied = firstExtra == EXTRASAMPLE_ASSOCALPHA;
    // Turned false for pictures left to libtiff's RGBA conversion: palettes that are not unsigned
    // or exceed 8 bits, ink sets other than CMYK, and the remaining colour models.
    bool ours = true;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        l.model = Model::Grey;
        l.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
        l.colours = 1;
        if (samples >= 2 && markedAlpha)
            l.alpha = 1;
        break;
    case PHOTOMETRIC_PALETTE:
        l.model = Model::Palette;
        l.colours = 1;
        ours = bits <= 8 && sampleFormat == SAMPLEFORMAT_UINT;
        break;
    case PHOTOMETRIC_RGB:
        l.model = Model::Rgb;
        l.colours = 3;
        if (samples >= 4)
            l.alpha = 3; // a fourth sample is alpha, marked so or not
        break;
    case PHOTOMETRIC_SEPARATED:
        l.model = Model::Cmyk;
        l.colours = 4;
        ours = inkSet == INKSET_CMYK;
        if (samples >= 5 && markedAlpha)
            l.alpha = 4;
        break;
    default:
        ours = false;
        break;
    }
    // Convert reads samples 0 to colours - 1 of each pixel, so with fewer it would read into the
    // next pixel or a plane that does not exist.
    if (samples < l.colours)
        Damaged(path, std::to_string(samples) + " samples a pixel are too few for its colour model");
    QImage picture;
    if (!ours) {
        picture = ReadThroughRgba(tiff.get(), l, path, error);
    } else {
        const bool integer = (sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_INT ||
                              sampleFormat == SAMPLEFORMAT_VOID) &&
                             bits >= 1 && bits <= 32;
        const bool floating = sampleFormat == SAMPLEFORMAT_IEEEFP && (bits == 32 || bits == 64);
        // Half floats stop here, for example, since SampleReader takes floating-point samples of 4
        // or 8 bytes.
        if (!integer && !floating)
            Damaged(path, (sampleFormat == SAMPLEFORMAT_IEEEFP ? "floating-point samples of " : "samples of ") +
                              std::to_string(bits) + " bits are not read");
        if (sampleFormat == SAMPLEFORMAT_VOID)
            l.sampleFormat = SAMPLEFORMAT_UINT;
        l.wide = bits > 8 || floating;
        picture = QImage(static_cast<int>(l.width), static_cast<int>(l.height), OutputFormat(l));
        if (picture.isNull())
            QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "Picture is too large to load: " + path);
        if (l.model == Model::Palette)
            ReadPalette(tiff.get(), l, picture, path);
        Decoder decoder(tiff.get(), path, error, l);
        if (floating) {
            // The range of the colour samples first: within 0 to 1 they are kept as they are.
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            decoder.EachBand([&](const Band& band, std::uint32_t, std::uint32_t, std::uint32_t width,
                                 std::uint32_t rows) {
                const SampleReader sample(l, band);
                for (std::uint32_t y = 0; y < rows; ++y)
                    for (std::uint32_t x = 0; x < width; ++x)
                        for (int s = 0; s < l.colours; ++s) {
                            const double v = sample.Float(s, x, y);
                            if (std::isfinite(v)) {
                                low = std::min(low, v);
                                high = std::max(high, v);
                            }
                        }
            });
            // Without a finite sample low is plus infinity and high minus infinity, which also
            // passes this test and gives 0 to 1. Samples from 0.2 to 0.9 are kept as they are,
            // while -1 to 3 is stretched, so that a stored 1 becomes 0.5.
            if (low >= 0 && high <= 1) {
                low = 0;
                high = 1;
            } else if (!(high > low)) {
                // A flat picture, say 5 throughout, gets the range 5 to 6 instead of a division by
                // zero, and its samples then read as 0.
                high = low + 1;
            }
            l.low = low;
            l.high = high;
        }
        decoder.EachBand([&](const Band& band, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                             std::uint32_t rows) { Convert(l, band, picture, left, top, width, rows); });
        // Runs after Convert, so white-is-zero is already applied and a dark pixel is black
        // whichever way the file stored it.
        if (l.model == Model::Grey && l.alpha < 0 && bits == 1)
            picture = GreyToMono(picture);
    }

    // Its resolution, as Qt's reader gives it, and its colour profile.
    float xResolution = 0;
    float yResolution = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution) &&
        TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yResolution) && xResolution > 0 && yResolution > 0) {
        // 300 dots an inch is 300 * 100 / 2.54, rounded to 11811 dots a metre. A file that names
        // neither unit gives 0 here, and the picture's resolution is left alone.
        const double perMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 100.0 / 2.54 : 0;
        // A resolution no picture has (beyond what a dots-per-metre figure holds) is left out.
        const double limit = double(std::numeric_limits<int>::max()) / 2;
        if (perMetre > 0 && xResolution * perMetre < limit && yResolution * perMetre < limit) {
            picture.setDotsPerMeterX(static_cast<int>(xResolution * perMetre + 0.5));
            picture.setDotsPerMeterY(static_cast<int>(yResolution * perMetre + 0.5));
        }
    }
    std::uint32_t profileBytes = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileBytes, &profile) && profile && profileBytes > 0) {
        // QByteArray copies the profile, whose memory belongs to libtiff. The colour space is
        // attached without changing a pixel, and a profile Qt cannot use is passed over.
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(profile), static_cast<int>(profileBytes)));
        if (space.isValid())
            picture.setColorSpace(space);
    }
    return picture;
}
