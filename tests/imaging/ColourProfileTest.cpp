// Colour profiles travel with the pixels: an Adobe RGB picture turned on load by its Exif
// orientation, turned, mirrored and cut in the editor's operations, flattened and converted
// to JPEG keeps its profile in the file saved. HEIF, AVIF, WebP and JPEG XL files made by their
// encoders from a Display P3 picture decode with their profile (ICC or nclx), which a JPEG
// copy keeps and a BMP copy, which holds none, has converted into its sRGB numbers.

#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageOperations.h"
#include "filecomments/QNImageComments.h"

#include <QColorSpace>
#include <QProcess>
#include <QStandardPaths>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

// The space is built on the first call and the same object is returned from then on, so tagging
// the pictures and checking the results use one and the same value.
const QColorSpace& AdobeRgb()
{
    static const QColorSpace space(QColorSpace::AdobeRgb);
    return space;
}

// The colour space stored in a file, read without any transformation.
QColorSpace StoredColourSpace(const std::string& path)
{
    // A file that cannot be read gives a null image, whose colour space is invalid. The
    // comparisons with Adobe RGB then fail instead of passing unnoticed.
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    return reader.read().colorSpace();
}

// A picture with some transparency, tagged Adobe RGB.
QImage AdobePicture(int w, int h, bool alpha)
{
    // Only the top row gets an alpha below 255 (40), and only in the ARGB32 picture. RGB32 has no
    // alpha to hold, which suits the pictures saved as JPEG.
    QImage image = Pattern(w, h).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (alpha)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, 0, qRgba(10, 20, 30, 40));
    // Setting the space only labels the picture: the pixel numbers stay those of the pattern and
    // are not converted.
    image.setColorSpace(AdobeRgb());
    return image;
}

// Each of the eight orientations gets its own JPEG, written by Qt and then given its Exif tag. The
// loaded picture is checked for profile, width and pixels, then its scaled load and the file saved
// from it for the profile.
TEST(ColourProfile, ExifOrientationsOnLoadKeepTheProfile)
{
    TempDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = (dir.Path() / ("o" + std::to_string(orientation) + ".jpg")).string();
        ASSERT_TRUE(AdobePicture(30, 20, false).save(QString::fromStdString(path), "JPEG", 95));
        SetFileExif(path, {{"Exif.Image.Orientation", std::to_string(orientation)}});
        // Writing the Exif tag changed the file, so the profile is checked before the load.
        // Otherwise a profile lost here would look like a fault of the reader.
        ASSERT_EQ(StoredColourSpace(path), AdobeRgb());

        const RasterImage loaded = ImageFileReader::Load(path);
        EXPECT_EQ(loaded.GetImage().colorSpace(), AdobeRgb());
        // Orientations 5 to 8 include a quarter turn and so swap the sides: the 30 x 20 picture
        // becomes 20 wide. With 1 to 4 it stays 30 wide.
        EXPECT_EQ(loaded.GetWidth(), orientation >= 5 ? 20 : 30);
        // As Qt's own readers turn it.
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        EXPECT_TRUE(SamePixels(loaded.GetImage(), reader.read()));
        EXPECT_EQ(ImageFileReader::LoadScaled(path, QSize(10, 15)).GetImage().colorSpace(), AdobeRgb());

        // Saved again upright (the import's and the editor's save), with comments.
        const std::string saved = (dir.Path() / ("saved" + std::to_string(orientation) + ".jpg")).string();
        QNImageComments comments;
        comments.ReadFromBitmap(loaded);
        ImageFileWriter::Save(loaded, saved, FileFormatCodes::Jpeg, 24, 2, &comments);
        EXPECT_EQ(StoredColourSpace(saved), AdobeRgb());
    }
}

// The source is a PNG because it must hold the alpha row. For each operation the profile is
// checked three times: in memory, in a JPEG and in a PNG saved from the result.
TEST(ColourProfile, EveryTransformAndTheFlatteningForJpegKeepTheProfile)
{
    TempDir dir;
    const std::string source = (dir.Path() / "adobe.png").string();
    ASSERT_TRUE(AdobePicture(40, 30, true).save(QString::fromStdString(source), "PNG"));
    // Angles are in hundredths of a degree: 9000 is 90 degrees, 27000 is 270 and 3000 is 30.
    const struct {
        const char* what;
        std::function<void(RasterImage&)> apply;
    } cases[] = {
        {"quarter turn in its canvas", [](RasterImage& i) { ImageOperations::Rotate(i, 9000, 0, Qt::white); }},
        {"quarter turn, canvas grown",
         [](RasterImage& i) { ImageOperations::Rotate(i, 27000, ImageOperations::RotateGrowCanvas, Qt::white); }},
        {"half turn", [](RasterImage& i) { ImageOperations::Rotate(i, 18000, 0, Qt::white); }},
        {"free turn",
         [](RasterImage& i) {
             ImageOperations::Rotate(i, 3000, ImageOperations::RotateGrowCanvas | ImageOperations::RotateResample,
                                     Qt::transparent);
         }},
        {"flip", [](RasterImage& i) { ImageOperations::Flip(i); }},
        {"mirror", [](RasterImage& i) { ImageOperations::Reverse(i); }},
        {"resize", [](RasterImage& i) { ImageOperations::Resize(i, 13, 9); }},
        {"trim", [](RasterImage& i) { ImageOperations::Trim(i, 2, 3, 20, 10); }},
        {"intensity", [](RasterImage& i) { ImageOperations::StretchIntensity(i); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded anew for each case, since the operations change the picture in place and would
        // otherwise add up from case to case.
        RasterImage image = ImageFileReader::Load(source);
        ASSERT_EQ(image.GetImage().colorSpace(), AdobeRgb());
        c.apply(image);
        EXPECT_EQ(image.GetImage().colorSpace(), AdobeRgb());
        // JPEG has no alpha: the picture is flattened over white on the way.
        const std::string jpeg = (dir.Path() / "out.jpg").string();
        ImageFileWriter::Save(image, jpeg, FileFormatCodes::Jpeg, 24, 2);
        EXPECT_EQ(StoredColourSpace(jpeg), AdobeRgb());
        const std::string png = (dir.Path() / "out.png").string();
        ImageFileWriter::Save(image, png, FileFormatCodes::Png, 32, 6);
        EXPECT_EQ(StoredColourSpace(png), AdobeRgb());
    }
    // Converted to JPEG straight from the file, and into memory.
    const RasterImage loaded = ImageFileReader::Load(source);
    // The unchanged picture still has its alpha row here, so both calls go through the flattening
    // without any operation before it.
    EXPECT_EQ(ImageFileWriter::ConvertForFormat(loaded.GetImage(), FileFormatCodes::Jpeg, 24).colorSpace(), AdobeRgb());
    EXPECT_EQ(ImageFileReader::LoadBytes(ImageFileWriter::SaveToBytes(loaded, FileFormatCodes::Jpeg, 24, 2))
                  .GetImage()
                  .colorSpace(),
              AdobeRgb());
}

// A picture of one flat colour is used, so lossy encoding shifts it little and a single pixel can
// stand for the whole.
TEST(ColourProfile, PicturesOfTheLibraryFormatsDecodeWithTheirProfile)
{
    TempDir dir;
    const QColor p3Colour(200, 60, 40);
    QImage p3(32, 32, QImage::Format_RGB32);
    p3.fill(p3Colour);
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QString tagged = QString::fromStdString((dir.Path() / "p3.png").string());
    const QString untagged = QString::fromStdString((dir.Path() / "plain.png").string());
    ASSERT_TRUE(p3.save(tagged, "PNG"));
    QImage plain = p3;
    // An empty colour space takes the label away and leaves the Display P3 numbers. The AVIF made
    // from this file therefore gets its colour description from the --cicp argument alone.
    plain.setColorSpace(QColorSpace());
    ASSERT_TRUE(plain.save(untagged, "PNG"));
    // The picture as it looks, in sRGB numbers.
    const QColor expected = p3.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixelColor(5, 5);
    // Makes sure the test can tell a lost profile. A red and blue difference of 13 or more
    // together means that one of them is off by at least 7, beyond the 5 that the comparison below
    // allows.
    ASSERT_GT(std::abs(expected.red() - p3Colour.red()) + std::abs(expected.blue() - p3Colour.blue()), 12);
    auto close = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 5 && std::abs(a.green() - b.green()) <= 5 && std::abs(a.blue() - b.blue()) <= 5;
    };
    // A picture without a valid space is taken to hold sRGB numbers already.
    auto inSrgb = [](const QImage& image) {
        return image.colorSpace().isValid() ? image.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixelColor(5, 5)
                                            : image.pixelColor(5, 5);
    };
    const struct {
        const char* file;
        const char* program;
        QStringList arguments; // %in and %out
    } cases[] = {
        {"icc.heic", "heif-enc", {"-q", "95", "-o", "%out", "%in"}},
        {"nclx.avif", "avifenc", {"-s", "10", "--cicp", "12/13/6", "%plain", "%out"}},
        {"icc.avif", "avifenc", {"-s", "10", "%in", "%out"}},
        {"icc.webp", "cwebp", {"-quiet", "-q", "95", "-metadata", "icc", "%in", "-o", "%out"}},
        {"icc.jxl", "cjxl", {"%in", "%out", "-q", "95"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A missing encoder leaves out its own format only; the others are still tested.
        if (QStandardPaths::findExecutable(QString::fromLatin1(c.program)).isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.file << ": " << c.program << " is not installed\n";
            continue;
        }
        const std::string file = (dir.Path() / c.file).string();
        QStringList arguments;
        // A placeholder is replaced only where it is the whole argument; everything else is passed
        // on as it stands.
        for (const QString& a : c.arguments)
            arguments << (a == "%in" ? tagged : a == "%plain" ? untagged : a == "%out" ? QString::fromStdString(file) : a);
        QProcess encoder;
        encoder.start(QString::fromLatin1(c.program), arguments);
        // False when the encoder could not be started as well as after 60 seconds. Either way the
        // test ends here, without the remaining formats.
        ASSERT_TRUE(encoder.waitForFinished(60000));
        ASSERT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();

        const RasterImage loaded = ImageFileReader::Load(file);
        // Checked before the colours, because inSrgb would accept a picture without a profile and
        // compare its raw numbers.
        ASSERT_TRUE(loaded.GetImage().colorSpace().isValid());
        EXPECT_TRUE(close(inSrgb(loaded.GetImage()), expected))
            << inSrgb(loaded.GetImage()).name().toStdString() << " for " << expected.name().toStdString();
        // A scaled JPEG copy keeps the profile; a BMP copy has the sRGB numbers.
        RasterImage scaled = ImageFileReader::Load(file);
        // Resized on a second load, as the unscaled picture is still needed for the BMP. At 16 x
        // 16 the pixel at 5, 5 that is compared still lies inside.
        ImageOperations::Resize(scaled, 16, 16);
        const std::string jpeg = (dir.Path() / (std::string(c.file) + ".jpg")).string();
        ImageFileWriter::Save(scaled, jpeg, FileFormatCodes::Jpeg, 24, 2);
        QImageReader jpegReader(QString::fromStdString(jpeg));
        EXPECT_TRUE(close(inSrgb(jpegReader.read()), expected));
        const std::string bmp = (dir.Path() / (std::string(c.file) + ".bmp")).string();
        ImageFileWriter::Save(loaded, bmp, FileFormatCodes::Bmp, 24, 0);
        QImageReader bmpReader(QString::fromStdString(bmp));
        const QImage bmpPixels = bmpReader.read();
        // The raw pixel is compared, without inSrgb: the numbers themselves must have been
        // converted, and unconverted Display P3 numbers would miss the tolerance.
        EXPECT_TRUE(close(bmpPixels.pixelColor(5, 5), expected)) << bmpPixels.pixelColor(5, 5).name().toStdString();
    }
}

} // namespace
