// Colour profiles travel with the pixels: an Adobe RGB picture turned on load by its Exif
// orientation, turned, mirrored and cut in the editor's operations, flattened and converted
// to JPEG keeps its profile in the file saved.

#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageOperations.h"
#include "imaging/QNImageComments.h"

#include <QColorSpace>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

const QColorSpace& AdobeRgb()
{
    static const QColorSpace space(QColorSpace::AdobeRgb);
    return space;
}

// The colour space stored in a file, read without any transformation.
QColorSpace StoredColourSpace(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    return reader.read().colorSpace();
}

// A picture with some transparency, tagged Adobe RGB.
QImage AdobePicture(int w, int h, bool alpha)
{
    QImage image = Pattern(w, h).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (alpha)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, 0, qRgba(10, 20, 30, 40));
    image.setColorSpace(AdobeRgb());
    return image;
}

TEST(ColourProfile, ExifOrientationsOnLoadKeepTheProfile)
{
    TempDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = (dir.Path() / ("o" + std::to_string(orientation) + ".jpg")).string();
        ASSERT_TRUE(AdobePicture(30, 20, false).save(QString::fromStdString(path), "JPEG", 95));
        SetFileExif(path, {{"Exif.Image.Orientation", std::to_string(orientation)}});
        ASSERT_EQ(StoredColourSpace(path), AdobeRgb());

        const RasterImage loaded = ImageFileReader::Load(path);
        EXPECT_EQ(loaded.GetImage().colorSpace(), AdobeRgb());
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

TEST(ColourProfile, EveryTransformAndTheFlatteningForJpegKeepTheProfile)
{
    TempDir dir;
    const std::string source = (dir.Path() / "adobe.png").string();
    ASSERT_TRUE(AdobePicture(40, 30, true).save(QString::fromStdString(source), "PNG"));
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
    EXPECT_EQ(ImageFileWriter::ConvertForFormat(loaded.GetImage(), FileFormatCodes::Jpeg, 24).colorSpace(), AdobeRgb());
    EXPECT_EQ(ImageFileReader::LoadBytes(ImageFileWriter::SaveToBytes(loaded, FileFormatCodes::Jpeg, 24, 2))
                  .GetImage()
                  .colorSpace(),
              AdobeRgb());
}

} // namespace
