#include "imaging/PngGreyWriter.h"

#include "picture/QNImagingException.h"

#include <QColorSpace>
#include <QIODevice>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <string>

namespace {

struct Output {
    QIODevice* device = nullptr;
    bool failed = false;
    std::string error;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    if (out->failed)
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

// The libpng calls, apart from every C++ object, so that its error jump leaves nothing
// behind. False when libpng failed.
bool Encode(png_structp png, png_infop info, const QImage& image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool wide = image.format() == QImage::Format_Grayscale16;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), wide ? 16 : 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    if (wide && QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(png);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

} // namespace

bool PngGreyWriter::Takes(const QImage& image)
{
    return (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16) &&
           qint64(image.width()) * image.height() >= MinimumPixels && !image.colorSpace().isValid() &&
           image.textKeys().isEmpty() && image.offset().isNull();
}

void PngGreyWriter::Write(const QImage& image, QIODevice& device)
{
    Output out;
    out.device = &device;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, Failed, Warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be written (no memory for libpng)");
    }
    png_set_write_fn(png, &out, WriteBytes, Flush);
    const bool encoded = Encode(png, info, image);
    png_destroy_write_struct(&png, &info);
    if (!encoded || out.failed)
        QN_THROW_IMAGING(QNImagingException::SaveFailed, "Picture could not be written (" + out.error + ")");
}
