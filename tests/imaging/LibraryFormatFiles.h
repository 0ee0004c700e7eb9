#ifndef QN_TESTS_LIBRARYFORMATFILES_H
#define QN_TESTS_LIBRARYFORMATFILES_H

// Pictures of the formats read over outside libraries, made by the tests: HEIC, AVIF, WebP and
// JPEG XL by the formats' own command-line encoders from a PNG, a DNG (a Bayer mosaic with a
// JPEG preview) written with libtiff, and a GIF from its bytes.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QNLibraryFormatFiles {

// The encoder of a format and its arguments around the input and output names.
struct Encoder {
    const char* program;
    QStringList Arguments(const QString& in, const QString& out) const
    {
        const QString p = QString::fromLatin1(program);
        if (p == QLatin1String("heif-enc"))
            return {QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-o"), out, in};
        if (p == QLatin1String("avifenc"))
            return {QStringLiteral("-s"), QStringLiteral("10"), in, out};
        if (p == QLatin1String("cwebp"))
            return {QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("90"), in, QStringLiteral("-o"), out};
        return {in, out, QStringLiteral("-q"), QStringLiteral("95")}; // cjxl
    }
};

// Writes the picture as PNG and encodes it; returns an empty text when the encoder is missing
// (the caller skips, naming it) and throws nothing: a failing encoder leaves no file.
inline bool Encode(const QImage& picture, const char* program, const std::string& out, std::string& why)
{
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
        why = std::string(program) + " is not installed";
        return false;
    }
    const QString png = QString::fromStdString(out) + QStringLiteral(".png");
    if (!picture.save(png, "PNG")) {
        why = "the PNG could not be written";
        return false;
    }
    QProcess process;
    process.start(QString::fromLatin1(program), Encoder{program}.Arguments(png, QString::fromStdString(out)));
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        why = std::string(program) + " failed: " + process.readAllStandardError().toStdString();
        return false;
    }
    QFile::remove(png);
    return true;
}

// A DNG: IFD 0 the preview (the JPEG given, its tags saying previewWidth x previewHeight whatever
// the JPEG's own header says), its sub-IFD the RGGB mosaic of width x height 16-bit photosites
// of a grey picture: a ramp from left to right, or with quarters four greys (darkest top left,
// then top right, bottom left, bottom right), so that any turn or mirror shows.
inline bool WriteDngWithPreview(const std::string& path, int width, int height, int previewWidth, int previewHeight,
                                QByteArray jpeg, int orientation = 1, bool quarters = false)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const std::uint8_t version[4] = {1, 4, 0, 0};
    const std::uint8_t backward[4] = {1, 1, 0, 0};
    const float matrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    toff_t subIfd = 0;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, previewWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, previewHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, previewHeight);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, "Testmaker");
    TIFFSetField(tif, TIFFTAG_MODEL, "Mosaic 1");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Testmaker Mosaic 1");
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subIfd);
    // The JPEG as it is: one strip that is a whole JPEG file.
    if (TIFFWriteRawStrip(tif, 0, jpeg.data(), jpeg.size()) < 0 || !TIFFWriteDirectory(tif)) {
        TIFFClose(tif);
        return false;
    }
    const std::uint16_t dims[2] = {2, 2};
    const std::uint8_t pattern[4] = {0, 1, 1, 2}; // R G / G B
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] =
                quarters ? static_cast<std::uint16_t>(2000 + 6000 * (x * 2 / width) + 18000 * (y * 2 / height))
                         : static_cast<std::uint16_t>(8000 + 40000 * x / width);
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    }
    const bool ok = TIFFWriteDirectory(tif) != 0;
    TIFFClose(tif);
    return ok;
}

// The same with a preview JPEG of previewColour at its tags' size.
inline bool WriteDng(const std::string& path, int width, int height, int previewWidth, int previewHeight,
                     QRgb previewColour, int orientation = 1)
{
    QImage preview(previewWidth, previewHeight, QImage::Format_RGB32);
    preview.fill(previewColour);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        if (!writer.write(preview))
            return false;
    }
    return WriteDngWithPreview(path, width, height, previewWidth, previewHeight, jpeg, orientation);
}

// A 1 x 1 GIF of two frames: red, then blue.
inline QByteArray TwoFrameGif()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
        0xFF, 0, 0, 0, 0, 0xFF,              // colours: red, blue
        0x21, 0xF9, 4, 0, 10, 0, 0, 0,       // a tenth of a second
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
        0x21, 0xF9, 4, 0, 10, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,
        0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace QNLibraryFormatFiles

#endif
