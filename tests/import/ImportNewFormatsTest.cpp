// Importing pictures of the formats read over outside libraries: kept as they came or
// converted as their setting on the File format page says, with their technical data, and
// ".jfif" JPEGs.

#include "import/ImportFixture.h"
#include "import/ZipTestSupport.h"

#include "../imaging/LibraryFormatFiles.h"

#include "imaging/ImageFileReader.h"
#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

// Fixture for importing one file at a time: a test writes a source file, hands it to the engine,
// then judges the outcome by the repository file that Stored finds and by the record read back for
// the same id. Stored takes the last id in the tray's list, so it may be called only after an
// import that succeeded; on an empty list back() is undefined.
class ImportNewFormats : public ImportFixture {
protected:
    // The repository file of the last picture added.
    std::string Stored() const { return Manager().GetImageById(tray->added.back())->GetFilePath(); }

    QNImportEngine engine;
};

} // namespace

TEST_F(ImportNewFormats, KeptOrConvertedAsTheirSettingSays)
{
    struct Case {
        const char* encoder; // nullptr: a DNG of the tests' own
        const char* name;
        const char* key;
        const char* convertTo;
        const char* storedExtension;
        int formatCode;
    };
    // Two rows that share a key use different file names, so that neither overwrites the other's
    // source. For example, phone2.heic with ConvertHEIF at "image/jpeg" must be stored as .jpg
    // with format code 1, while phone.heic with "Not set" stays .heic with code 6.
    const std::vector<Case> cases = {
        {"heif-enc", "phone.heic", "ConvertHEIF", "Not set", "heic", 6},
        {"heif-enc", "phone2.heic", "ConvertHEIF", "image/jpeg", "jpg", 1},
        {"avifenc", "web.avif", "ConvertAVIF", "Not set", "avif", 7},
        {"cwebp", "web.webp", "ConvertWebP", "image/png", "png", 2},
        {"cjxl", "new.jxl", "ConvertJXL", "Not set", "jxl", 9},
        {nullptr, "camera.dng", "ConvertRAW", "Not set", "dng", 15},
        {nullptr, "camera2.dng", "ConvertRAW", "image/jpeg", "jpg", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, since the row before may have left another value under the same
        // key.
        Configuration().SetString(c.key, c.convertTo);
        const std::string path = File(std::string("in/") + c.name).string();
        if (c.encoder) {
            std::string why;
            if (!QNLibraryFormatFiles::Encode(Pattern(64, 48), c.encoder, path, why)) {
                // A missing encoder is the one failure tolerated; another reason fails the test.
                // The loop goes on instead of calling GTEST_SKIP, which would leave the function
                // and drop the remaining rows, among them the DNG ones that need no encoder.
                ASSERT_NE(why.find("not installed"), std::string::npos) << why;
                std::cout << "[ SKIPPED  ] " << c.name << ": " << why << "\n";
                continue;
            }
        } else {
            // The DNG must be 64 x 48 like the encoded pattern, because the size checks below
            // serve both kinds.
            ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(path, 64, 48, 32, 24, qRgb(200, 30, 30)));
        }
        ASSERT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        const std::string stored = Stored();
        EXPECT_EQ(fs::path(stored).extension().string(), std::string(".") + c.storedExtension);
        // Bytes are compared only for unconverted pictures; a converted one is a new file in
        // another format.
        if (std::string(c.convertTo) == "Not set") {
            EXPECT_EQ(Slurp(stored), Slurp(path)); // the picture as it came
        }
        ImageRecord* r = Reloaded(tray->added.back())->GetRecord();
        EXPECT_EQ(r->GetFormat(), Format(c.formatCode));
        EXPECT_EQ(r->GetWidth(), 64);
        EXPECT_EQ(r->GetHeight(), 48);
        EXPECT_GT(r->GetColorDepthLabel(), 0);
        if (!c.encoder) { // the camera from the file's Exif, kept by a conversion too
            EXPECT_EQ(r->GetCamera(), "Mosaic 1");
        }
        // Decoding the stored file shows that its content can be read and has the recorded size,
        // which the extension and the record alone do not prove.
        EXPECT_EQ(ImageFileReader::Load(stored).GetImage().size(), QSize(64, 48));
    }
}

TEST_F(ImportNewFormats, JfifAndGifFilesComeInAsJpegAndGif)
{
    // The format is passed separately from the name, so the source holds JPEG data under the .jfif
    // extension, and the stored file must end in .jpg.
    const std::string jfif = Picture("old.jfif", 40, 30, "JPEG");
    ASSERT_TRUE(engine.ImportFile(QString::fromStdString(jfif))) << engine.LastFailure().toStdString();
    EXPECT_EQ(fs::path(Stored()).extension(), ".jpg");
    EXPECT_EQ(Reloaded(tray->added.back())->GetRecord()->GetFormat(), Format(1));

    const std::string gif = File("in/moving.gif").string();
    Spill(gif, QNLibraryFormatFiles::TwoFrameGif().toStdString());
    ASSERT_TRUE(engine.ImportFile(QString::fromStdString(gif))) << engine.LastFailure().toStdString();
    // Stored now answers the GIF, as the second import added its id behind that of the JPEG.
    EXPECT_EQ(fs::path(Stored()).extension(), ".gif");
    EXPECT_EQ(Reloaded(tray->added.back())->GetRecord()->GetFormat(), Format(10));
}

TEST_F(ImportNewFormats, ADamagedCameraFileIsRefusedAndLeavesNothing)
{
    const std::string path = File("in/broken.nef").string();
    // The length 8 is needed because the literal contains zero bytes: without it the string would
    // end after "II*", at 3 bytes. The file comes to 208 bytes.
    Spill(path, std::string("II*\0\x08\0\0\0", 8) + std::string(200, '\x7f'));
    EXPECT_FALSE(engine.ImportFile(QString::fromStdString(path)));
    EXPECT_FALSE(engine.LastFailure().isEmpty());
    // The refusal names the file once, before its reason.
    EXPECT_EQ(engine.LastFailure().count(QStringLiteral("broken.nef")), 1) << engine.LastFailure().toStdString();
    // The tray and the repository are checked separately, as a refused picture could leave an id
    // in one or a file in the other.
    EXPECT_TRUE(tray->added.empty());
    EXPECT_TRUE(FilesIn("repository").empty());
}

TEST_F(ImportNewFormats, AHeicNamedAsAJpegComesInAsHeic)
{
    Configuration().SetString("ConvertHEIF", "Not set");
    // The encoder writes HEIC data under a .jpg name, so name and content disagree; the checks at
    // the end expect the content to decide.
    const std::string path = File("in/phone.jpg").string();
    std::string why;
    if (!QNLibraryFormatFiles::Encode(Pattern(64, 48), "heif-enc", path, why)) {
        ASSERT_NE(why.find("not installed"), std::string::npos) << why;
        // Skipping the whole test is right here, since it has this one picture only.
        GTEST_SKIP() << why;
    }
    ASSERT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
    EXPECT_EQ(fs::path(Stored()).extension(), ".heic");
    EXPECT_EQ(Reloaded(tray->added.back())->GetRecord()->GetFormat(), Format(6));
}
