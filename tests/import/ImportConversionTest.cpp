// Converting TIFF files on import keeps their precision (grey stays grey, 16 bits a sample
// stay 16 in PNG), and the catalogue's colour depth is that of the file written.

#include "import/ImportFixture.h"
#include "import/ZipTestSupport.h"

#include "../imaging/LayoutTestFiles.h"

#include "imaging/ImageHeaderReader.h"
#include "imaging/ThumbnailMaker.h"
#include "import/QNImportEngine.h"

#include <QImage>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QNImportTest;
using namespace QNLayoutTest;

namespace {

class ImportConversion : public ImportFixture {
protected:
    // Imports a TIFF of the layout; the path of the repository file made from it.
    std::string ImportTiff(const std::string& name, const TiffLayout& layout)
    {
        const std::string path = File("in/" + name).string();
        Spill(path, MakeTiff(layout));
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        if (tray->added.empty())
            return std::string();
        id = tray->added.back();
        return Manager().GetImageById(id)->GetFilePath();
    }

    QNImportEngine engine;
    long id = -1;
};

// A TIFF of grey rows (one or 16 bits a sample), deflate or fax coded, at 300 pixels an inch,
// its maker named.
void WriteGreyTiff(const std::string& path, int width, int height, int bits,
                   const std::function<void(int y, std::vector<unsigned char>& row)>& fill)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Scanner");
    std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (int y = 0; y < height; ++y) {
        fill(y, row);
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0), 1);
    }
    TIFFClose(tiff);
}

// The rows of a TIFF as libtiff decodes them.
std::vector<std::vector<unsigned char>> TiffRows(const std::string& path)
{
    std::vector<std::vector<unsigned char>> rows;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return rows;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.emplace_back(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        TIFFReadScanline(tiff, rows.back().data(), y, 0);
    }
    TIFFClose(tiff);
    return rows;
}

} // namespace

TEST_F(ImportConversion, TiffToPngKeepsGreyAndSixteenBitsAndStoresTheWrittenDepth)
{
    Configuration().SetString("ConvertTIFF", "image/png");
    struct Case {
        const char* name;
        TiffLayout layout;
        int depth;      // of the PNG written, and in the record
        int colourType; // of the PNG written: 0 grey, 2 RGB
    };
    const std::vector<Case> cases = {
        {"grey8.tif", {6, 4, 1, 8, 1, false, false}, 8, 0},
        {"grey16.tif", {6, 4, 1, 16, 1, false, false}, 16, 0},
        {"rgb.tif", {6, 4, 3, 8, 2, false, false}, 24, 2},
        {"rgb16.tif", {6, 4, 3, 16, 2, false, false}, 48, 2},
        {"greyalpha8.tif", {6, 4, 2, 8, 1, true, false}, 32, 6},
        {"greyalpha16.tif", {6, 4, 2, 16, 1, true, false}, 64, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored = ImportTiff(c.name, c.layout);
        ASSERT_EQ(stored.substr(stored.size() - 4), ".png");
        EXPECT_EQ(ImageHeaderReader::Read(stored).bitsPerPixel, c.depth);
        EXPECT_EQ(PngColourType(Slurp(stored)), c.colourType);
        EXPECT_EQ(Reloaded(id)->GetRecord()->GetColorDepthLabel(), c.depth);
    }
}

TEST_F(ImportConversion, TheRecordOfAConvertedFileHasTheDepthOfTheWrittenFile)
{
    // JPEG holds 8 bits a sample: a 16-bit grey TIFF becomes an 8-bit grey JPEG, and the
    // record says 8, not the TIFF's 16.
    Configuration().SetString("ConvertTIFF", "image/jpeg");
    const std::string stored = ImportTiff("grey16.tif", {16, 16, 1, 16, 1, false, false});
    ASSERT_EQ(stored.substr(stored.size() - 4), ".jpg");
    EXPECT_EQ(ImageHeaderReader::Read(stored).bitsPerPixel, 8);
    EXPECT_EQ(Reloaded(id)->GetRecord()->GetColorDepthLabel(), 8);
}

// Large grey and bilevel scans (the PNG writer's fast path, side by side on two workers)
// convert to PNGs of exactly their pixels, resolution and comments, with thumbnails, and a
// second import of them is found to be of pictures already there.
TEST_F(ImportConversion, LargeGreyAndBilevelScansConvertToPngsOfExactlyTheirPixels)
{
    Configuration().SetString("ConvertTIFF", "image/png");
    const std::string grey = File("in/grey16.tif").string();
    const std::string bilevel = File("in/bilevel.tif").string();
    WriteGreyTiff(grey, 4096, 4097, 16, [](int y, std::vector<unsigned char>& row) {
        for (std::size_t x = 0; x < row.size() / 2; ++x) {
            const std::uint32_t v = std::uint32_t(x) * 977u + std::uint32_t(y) * 131u + ((std::uint32_t(x) * std::uint32_t(y)) % 7919u);
            row[2 * x] = static_cast<unsigned char>(v & 0xFF);
            row[2 * x + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        }
    });
    WriteGreyTiff(bilevel, 4203, 4100, 1, [](int y, std::vector<unsigned char>& row) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>((y / 7) % 3 == 0 ? 0 : (i * 37 + std::size_t(y)) % 251);
    });
    QNImportEngine importer;
    importer.SetWorkerCount(2);
    ASSERT_TRUE(importer.RunFileImport({QString::fromStdString(grey), QString::fromStdString(bilevel)}));
    ASSERT_TRUE(importer.RunFailures().isEmpty()) << importer.RunFailures().join("; ").toStdString();
    ASSERT_EQ(tray->added.size(), 2u);

    for (std::size_t i = 0; i < 2; ++i) {
        Image* image = Reloaded(tray->added[i]);
        const std::string stored = image->GetFilePath();
        const bool isGrey = ImageHeaderReader::Read(stored).width == 4096; // the bilevel scan is 4203 wide
        SCOPED_TRACE(isGrey ? "16-bit grey" : "bilevel");
        ASSERT_EQ(stored.substr(stored.size() - 4), ".png");
        EXPECT_EQ(PngColourType(Slurp(stored)), isGrey ? 0 : 3); // bilevel: two palette entries
        EXPECT_EQ(ImageHeaderReader::Read(stored).bitsPerPixel, isGrey ? 16 : 1);
        EXPECT_EQ(FileExif(stored, "Exif.Image.Make"), "Scanner");
        ByteBuffer thumbnail;
        Manager().LoadThumbnail(thumbnail, tray->added[i]);
        ASSERT_GT(thumbnail.GetSize(), 0);
        EXPECT_EQ(ThumbnailMaker::Decode(thumbnail).GetImage().size(),
                  ThumbnailMaker::ThumbnailSize(isGrey ? 4096 : 4203, isGrey ? 4097 : 4100));
        const QImage png(QString::fromStdString(stored));
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.dotsPerMeterX(), 11811);
        const std::vector<std::vector<unsigned char>> rows = TiffRows(isGrey ? grey : bilevel);
        ASSERT_EQ(int(rows.size()), png.height());
        int wrong = 0;
        if (isGrey) {
            ASSERT_EQ(png.format(), QImage::Format_Grayscale16);
            for (int y = 0; y < png.height(); ++y)
                wrong += std::memcmp(png.constScanLine(y), rows[std::size_t(y)].data(), std::size_t(png.width()) * 2) != 0;
        } else {
            // White is zero in the scan; black is the darker of the PNG's two greys.
            const QImage shades = png.convertToFormat(QImage::Format_Grayscale8);
            for (int y = 0; y < png.height(); ++y)
                for (int x = 0; x < png.width(); ++x) {
                    const bool black = (rows[std::size_t(y)][std::size_t(x / 8)] >> (7 - x % 8)) & 1;
                    wrong += black != (shades.constScanLine(y)[x] < 128);
                }
        }
        EXPECT_EQ(wrong, 0);
    }

    duplicateAnswers = {QMessageBox::No, QMessageBox::No};
    QNImportEngine again;
    ASSERT_TRUE(again.RunFileImport({QString::fromStdString(grey), QString::fromStdString(bilevel)}));
    EXPECT_EQ(duplicateQuestions.size(), 2u);
    EXPECT_EQ(tray->added.size(), 2u);
}
