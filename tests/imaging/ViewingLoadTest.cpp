// A picture opened to be looked at that is too large to decode whole within the decode budget
// comes at the largest size the budget allows, marked as reduced; every other load (export,
// conversion) still gets all of it or a refusal. The budget is lowered for the test instead of
// writing huge files.

#include "../support/TestSupport.h"
#include "LibraryFormatFiles.h"

#include "imaging/ImageFileReader.h"
#include "picture/DecodeBudget.h"
#include "picture/QNImagingException.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

struct BudgetOf {
    explicit BudgetOf(std::int64_t bytes) { DecodeBudget::Instance().SetLimit(bytes); }
    ~BudgetOf() { DecodeBudget::Instance().SetLimit(0); }
};

int FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const QNImagingException& e) {
        return e.GetCode();
    }
    return 0;
}

QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(255 * x / w, 255 * y / h, 90));
    return image;
}

} // namespace

TEST(ViewingLoad, APictureTooLargeForTheBudgetOpensAtTheLargestSizeItAllows)
{
    QNTest::TempDir dir;
    const std::string dng = (dir.Path() / "mosaic.dng").string();
    const std::string turned = (dir.Path() / "turned.dng").string();
    const std::string jpeg = (dir.Path() / "large.jpg").string();
    const std::string bmp = (dir.Path() / "large.bmp").string();
    const std::string png = (dir.Path() / "small.png").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(dng, 600, 400, 300, 200, qRgb(220, 20, 20)));
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(turned, 600, 400, 300, 200, qRgb(20, 20, 220), 6));
    ASSERT_TRUE(Gradient(2000, 1000).save(QString::fromStdString(jpeg), "JPEG", 90));
    ASSERT_TRUE(Gradient(2000, 1000).save(QString::fromStdString(bmp), "BMP"));
    ASSERT_TRUE(Gradient(200, 100).save(QString::fromStdString(png), "PNG"));

    // A budget between what the RAW needs developed at half size and whole.
    const ImageFileInfo raw = ImageFileReader::ReadInfo(dng);
    const std::int64_t half = ImageFileReader::DecodeBytes(raw, QSize(300, 200));
    const std::int64_t whole = ImageFileReader::DecodeBytes(raw, QSize());
    ASSERT_LT(half, whole);
    const BudgetOf budget((half + whole) / 2);
    // The JPEG (8 MB whole) and the BMP (decoded whole at any size) pass it; the PNG does not.
    ASSERT_GT(ImageFileReader::DecodeBytes(ImageFileReader::ReadInfo(jpeg), QSize()), (half + whole) / 2);

    struct Case {
        const char* name;
        std::string path;
        QSize full;      // upright
        QSize atLeast;   // the shown size is at least this (and keeps the aspect)
        QSize atMost;
    };
    const Case cases[] = {
        // Developed at half size: anything larger develops the whole mosaic.
        {"raw", dng, QSize(600, 400), QSize(300, 200), QSize(300, 200)},
        // Turned by the camera: the half size upright, not a smaller one.
        {"turned raw", turned, QSize(400, 600), QSize(200, 300), QSize(200, 300)},
        // Reduced inside the decoder and smoothed: more than its half size still fits.
        {"jpeg", jpeg, QSize(2000, 1000), QSize(1001, 500), QSize(1999, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every other load is refused, as before: an export never gets a smaller picture.
        EXPECT_EQ(FailureOf([&] { (void)ImageFileReader::Load(c.path); }), QNImagingException::PictureTooLarge);
        const RasterImage shown = ImageFileReader::LoadForViewing(c.path);
        EXPECT_TRUE(shown.IsReduced());
        const QSize size = shown.GetImage().size();
        EXPECT_GE(size.width(), c.atLeast.width()) << size.width() << " x " << size.height();
        EXPECT_GE(size.height(), c.atLeast.height()) << size.width() << " x " << size.height();
        EXPECT_LE(size.width(), c.atMost.width()) << size.width() << " x " << size.height();
        EXPECT_LE(size.height(), c.atMost.height()) << size.width() << " x " << size.height();
        EXPECT_LE(std::abs(size.width() * c.full.height() - size.height() * c.full.width()), c.full.width());
        // The file's own size stays known, for the word that says so.
        const ImageFileInfo& info = shown.GetFileInfo();
        EXPECT_EQ(QSize(info.DisplayWidth(), info.DisplayHeight()), c.full);
        EXPECT_EQ(shown.GetSourcePath(), c.path);
    }

    // A picture that fits is loaded whole, not marked.
    const RasterImage small = ImageFileReader::LoadForViewing(png);
    EXPECT_FALSE(small.IsReduced());
    EXPECT_EQ(small.GetImage().size(), QSize(200, 100));
    // One that no size brings within the budget is refused as a whole load is.
    EXPECT_EQ(FailureOf([&] { (void)ImageFileReader::LoadForViewing(bmp); }), QNImagingException::PictureTooLarge);
    EXPECT_FALSE(ImageFileReader::LargestSizeWithin(ImageFileReader::ReadInfo(bmp), (half + whole) / 2).isValid());
}
