#include "imaging/TiffFileReader.h"

#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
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
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Samples of one row, of any width from 1 to 16 bits (packed from the highest bit, as libtiff
// hands them out).
class RowSamples {
public:
    RowSamples(const std::vector<unsigned char>& row, int bits) : m_row(row), m_bits(bits) {}

    std::uint32_t operator[](std::size_t index) const
    {
        if (m_bits == 8)
            return m_row[index];
        if (m_bits == 16)
            return reinterpret_cast<const std::uint16_t*>(m_row.data())[index];
        std::uint32_t value = 0;
        std::size_t bit = index * static_cast<std::size_t>(m_bits);
        for (int i = 0; i < m_bits; ++i, ++bit)
            value = (value << 1) | ((m_row[bit / 8] >> (7 - bit % 8)) & 1u);
        return value;
    }

private:
    const std::vector<unsigned char>& m_row;
    int m_bits;
};

[[noreturn]] void Damaged(const std::string& path, const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed,
                     "TIFF picture could not be loaded (" + what + "): " + path);
}

} // namespace

bool TiffFileReader::ReadWhereQtFallsShort(const std::string& path, QImage& image)
{
    std::string error;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepFirstError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path.c_str(), "r", options));
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return false; // no TIFF libtiff takes: Qt's reader says what is wrong

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t inkSet = INKSET_CMYK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_INKSET, &inkSet);
    TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    const int alpha = extraCount > 0 && extraTypes ? extraTypes[0] : EXTRASAMPLE_UNSPECIFIED;
    const bool greyAlpha = grey && samples == 2 &&
                           (alpha == EXTRASAMPLE_ASSOCALPHA || alpha == EXTRASAMPLE_UNASSALPHA);
    const bool cmyk = photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && samples >= 4;
    bool ours = false;
    if (grey && samples == 1)
        ours = (bits >= 2 && bits <= 16 && bits != 8 && bits != 16) || (whiteIsZero && bits == 16);
    else if (greyAlpha)
        ours = bits == 8 || bits == 16;
    else if (cmyk)
        ours = bits == 16;
    if (!ours || planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT || TIFFIsTiled(tiff.get()))
        return false;

    ImagingLimits::CheckHeaderSize(width, height, path);
    const bool premultiplied = alpha == EXTRASAMPLE_ASSOCALPHA;
    QImage::Format format;
    if (greyAlpha)
        format = bits == 8 ? (premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32)
                           : (premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64);
    else if (cmyk)
        format = QImage::Format_RGBX64;
    else
        format = bits <= 8 ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16;
    QImage picture(static_cast<int>(width), static_cast<int>(height), format);
    if (picture.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "Picture is too large to load: " + path);

    const tmsize_t rowBytes = TIFFScanlineSize(tiff.get());
    if (rowBytes <= 0 || std::uint64_t(rowBytes) * 8 < std::uint64_t(width) * samples * bits)
        Damaged(path, error.empty() ? "rows of an impossible size" : error);
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes));
    const RowSamples sample(row, bits);
    const std::uint32_t top = (1u << bits) - 1;
    // A sample of the file's depth at 8 or 16 bits; grey stored white-is-zero turned around.
    auto to8 = [&](std::uint32_t v) { return static_cast<int>(v * 255u / top); };
    auto to16 = [&](std::uint32_t v) { return static_cast<std::uint16_t>(std::uint64_t(v) * 65535u / top); };
    auto greyOf = [&](std::uint32_t v) { return whiteIsZero ? top - std::min(v, top) : std::min(v, top); };
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0)
            Damaged(path, error.empty() ? "the data of row " + std::to_string(y) + " cannot be read" : error);
        uchar* out = picture.scanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            if (greyAlpha) {
                const std::uint32_t a = std::min(sample[2 * x + 1], top);
                std::uint32_t g = greyOf(sample[2 * x]);
                if (premultiplied)
                    g = std::min(g, a);
                if (bits == 8)
                    reinterpret_cast<QRgb*>(out)[x] = qRgba(to8(g), to8(g), to8(g), to8(a));
                else
                    reinterpret_cast<QRgba64*>(out)[x] = QRgba64::fromRgba64(to16(g), to16(g), to16(g), to16(a));
            } else if (cmyk) {
                // Inks as amounts: the light left after cyan, magenta and yellow, and black.
                const std::uint64_t k = 65535u - to16(sample[samples * x + 3]);
                auto light = [&](std::uint32_t ink) {
                    return static_cast<std::uint16_t>((65535u - to16(ink)) * k / 65535u);
                };
                reinterpret_cast<QRgba64*>(out)[x] = QRgba64::fromRgba64(
                    light(sample[samples * x]), light(sample[samples * x + 1]), light(sample[samples * x + 2]), 65535);
            } else if (bits <= 8) {
                out[x] = static_cast<uchar>(to8(greyOf(sample[x])));
            } else {
                reinterpret_cast<std::uint16_t*>(out)[x] = to16(greyOf(sample[x]));
            }
        }
    }
    // Its resolution, as Qt's reader gives it.
    float xResolution = 0;
    float yResolution = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution) &&
        TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yResolution) && xResolution > 0 && yResolution > 0) {
        const double perMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 100.0 / 2.54 : 0;
        if (perMetre > 0) {
            picture.setDotsPerMeterX(static_cast<int>(xResolution * perMetre + 0.5));
            picture.setDotsPerMeterY(static_cast<int>(yResolution * perMetre + 0.5));
        }
    }
    image = std::move(picture);
    return true;
}
