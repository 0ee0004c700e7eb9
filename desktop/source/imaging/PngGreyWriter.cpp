#include "imaging/PngGreyWriter.h"

#include "picture/QNImagingException.h"

#include <QColorSpace>
#include <QIODevice>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <string>

namespace {

// Where libpng's bytes go: the device, or only counted when there is none.
struct Output {
    QIODevice* device = nullptr;
    qint64 bytes = 0;
    bool failed = false;
    std::string error;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes += qint64(length);
    if (out->failed || !out->device)
        return;
    if (out->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
        out->failed = true;
        out->error = out->device->errorString().toStdString();
    }
}

void Flush(png_structp) {}

void Failed(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    out->error = message ? message : "libpng failed";
    png_longjmp(png, 1);
}

void Warned(png_structp, png_const_charp) {}

// The rows [first, first + count) of a picture, and how they are deflated: Paeth and runs
// (the fast way), or as Qt's writer does at a zlib level (libpng's own filter choice; -1 its
// default level).
struct Rows {
    int first = 0;
    int count = 0;
    bool fast = true;
    int level = -1;
};

// The libpng calls, apart from every C++ object, so that its error jump leaves nothing
// behind. False when libpng failed.
bool Encode(png_structp png, png_infop info, const QImage& image, const Rows& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool wide = image.format() == QImage::Format_Grayscale16;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(rows.count), wide ? 16 : 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    if (rows.fast) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
        png_set_compression_strategy(png, Z_RLE);
    } else if (rows.level >= 0) {
        png_set_compression_level(png, rows.level);
    }
    png_write_info(png, info);
    if (wide && QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(png);
    for (int y = rows.first; y < rows.first + rows.count; ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

// Writes the rows as a PNG of their own to the device (none: only counted); the bytes.
// Throws QNImagingException SaveFailed when libpng or the device fails.
qint64 WriteRows(const QImage& image, const Rows& rows, QIODevice* device)
{
    Output out;
    out.device = device;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, Failed, Warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be written (no memory for libpng)");
    }
    png_set_write_fn(png, &out, WriteBytes, Flush);
    const bool encoded = Encode(png, info, image, rows);
    png_destroy_write_struct(&png, &info);
    if (!encoded || out.failed)
        QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be written (" + out.error + ")");
    return out.bytes;
}

} // namespace

bool PngGreyWriter::Takes(const QImage& image)
{
    return (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16) &&
           qint64(image.width()) * image.height() >= MinimumPixels && !image.colorSpace().isValid() &&
           image.textKeys().isEmpty() && image.offset().isNull();
}

bool PngGreyWriter::Serves(const QImage& image, int level)
{
    // Short bands spread over the picture (at the golden ratio's steps, so that they fall
    // across the lines of a page whatever its pitch), about a hundredth of its rows.
    const int height = image.height();
    const int bands = std::min(std::max(MinimumBands, height / (BandRows * 100)), height / BandRows);
    qint64 fast = 0;
    qint64 zlib = 0;
    for (int b = 0; b < bands; ++b) {
        Rows rows;
        const double step = b * 0.6180339887498949;
        rows.first = int((step - int(step)) * (height - BandRows));
        rows.count = BandRows;
        fast += WriteRows(image, rows, nullptr);
        rows.fast = false;
        rows.level = level;
        zlib += WriteRows(image, rows, nullptr);
    }
    return fast * 100 <= zlib * (100 + LargerPercent);
}

void PngGreyWriter::Write(const QImage& image, QIODevice& device)
{
    Rows rows;
    rows.count = image.height();
    WriteRows(image, rows, &device);
}
