// Converting TIFF files on import keeps their precision (grey stays grey, 16 bits a sample
// stay 16 in PNG), and the catalogue's colour depth is that of the file written.

#include "import/ImportFixture.h"
#include "import/ZipTestSupport.h"

#include "../imaging/LayoutTestFiles.h"

#include "imaging/ImageHeaderReader.h"
#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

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
