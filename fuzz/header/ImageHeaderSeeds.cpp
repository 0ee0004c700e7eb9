// Seeds of the header target: small pictures of every format and depth the program writes,
// written by the program's own writer, a JPEG and a TIFF with an Exif orientation, and a
// progressive JPEG with a comment between its scans that holds the bytes of an end of image.

#include "FuzzSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/RasterImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>

#include <string>

namespace {

QImage Pattern(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 50, (x + y) * 20, alpha ? 60 + x * 30 : 255));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    struct Seed {
        const char* name;
        int code;
        int bits;
        bool alpha;
    };
    const Seed seeds[] = {
        {"rgb.bmp", FileFormatCodes::Bmp, 24, false},   {"palette.bmp", FileFormatCodes::Bmp, 8, false},
        {"four.bmp", FileFormatCodes::Bmp, 4, false},   {"mono.bmp", FileFormatCodes::Bmp, 1, false},
        {"rgb.png", FileFormatCodes::Png, 24, false},   {"rgba.png", FileFormatCodes::Png, 32, true},
        {"grey.png", FileFormatCodes::Png, 8, false},   {"grey16.png", FileFormatCodes::Png, 16, false},
        {"rgb48.png", FileFormatCodes::Png, 48, false}, {"mono.png", FileFormatCodes::Png, 1, false},
        {"rgb.jpg", FileFormatCodes::Jpeg, 24, false},  {"grey.jpg", FileFormatCodes::Jpeg, 8, false},
        {"rgb.tif", FileFormatCodes::Tiff, 24, false},  {"grey16.tif", FileFormatCodes::Tiff, 16, false},
        {"rgba.tif", FileFormatCodes::Tiff, 32, true},  {"mono.tif", FileFormatCodes::Tiff, 1, false},
    };
    for (const Seed& s : seeds) {
        QImage pixels = Pattern(7, 5, s.alpha);
        if (s.bits == 8 || s.bits == 16)
            pixels = pixels.convertToFormat(s.bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16);
        const RasterImage image(pixels, s.bits);
        ImageFileWriter::Save(image, (out / s.name).string(), s.code, s.bits,
                              s.code == FileFormatCodes::Jpeg ? 117 : 0);
    }
    // Turned pictures: the orientation lives in the Exif block (JPEG) or the directory (TIFF).
    for (const char* name : {"turned.jpg", "turned.tif"}) {
        const std::string path = (out / name).string();
        const bool jpeg = std::string(name).find(".jpg") != std::string::npos;
        ImageFileWriter::Save(RasterImage(Pattern(6, 3, false), 24), path,
                              jpeg ? FileFormatCodes::Jpeg : FileFormatCodes::Tiff, 24, jpeg ? 117 : 0);
        // Set straight with exiv2: the program's own writer makes written pictures upright.
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(path);
        file->readMetadata();
        Exiv2::ExifData exif = file->exifData();
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Image.Model"] = "Seed camera";
        file->setExifData(exif);
        file->writeMetadata();
    }
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(Pattern(16, 16, false));
    std::string bytes = progressive.toStdString();
    bytes.insert(bytes.find("\xFF\xDA", bytes.find("\xFF\xDA") + 2), std::string("\xFF\xFE\x00\x04\xFF\xD9", 6));
    QNFuzz::WriteBytes(out / "scans-comment.jpg", bytes);
    return 0;
}
