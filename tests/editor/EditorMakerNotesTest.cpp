// The editor's save of a camera picture converted at import keeps the camera's maker notes as
// the camera wrote them (read back by exiftool), or saves without them and says so in the
// status bar; never as exiv2 writes them anew.

#include "editor/EditorFixture.h"

#include "../export/ExifToolReadBack.h"
#include "../imaging/CameraExifFiles.h"
#include "../imaging/LibraryFormatFiles.h"

#include "import/QNImportEngine.h"
#include "support/TestSupport.h"
#include "xml/XercesConfigurationFile.h"

#include <QStatusBar>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Editor = QNImageEditor;

// Samples are read from the source tree, so tests copy or convert them and never write to this
// path.
fs::path Camera(const char* name)
{
    return QNTest::SourceDir() / "tests" / "export" / "cameras" / name;
}

// The notes as exiftool prints them, one text that can be compared whole: -a keeps tags that occur
// twice, -G1 puts the group before each tag and -s prints tag names. A file without maker notes
// gives an empty text.
std::string MakerNotes(const std::string& path)
{
    return QNExportTest::RunExifTool(
        {QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-MakerNotes:all"), QStringLiteral("-s")}, path);
}

void PutBytes(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of this statement, so the bytes are on file before
    // the next reader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

class EditorMakerNotes : public QNEditorTest::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The skip returns from SetUp, so the base fixture must be set up before it: TearDown
        // still runs.
        if (!QNExportTest::HaveExifTool())
            GTEST_SKIP() << "exiftool is not installed";
        fs::create_directories(File("in"));
    }

    // Imports one file and takes the highest imageId as its picture, which holds only if the
    // import has added a row.
    Image* Import(const std::string& path)
    {
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(path)}));
        return Manager().GetImageById(std::stol(Sql("SELECT MAX(imageId) FROM QNImage;")));
    }

    // Turned and trimmed, then saved; what the status bar says after.
    std::string EditAndSave(Image* image)
    {
        // Returns once the picture is loaded; until then the editor refuses its picture commands.
        OpenEditor(image);
        EXPECT_TRUE(editor->ExecuteCommand(Editor::CommandRotateCW));
        EXPECT_TRUE(QNEditorTest::TrimAroundMiddle(*editor, 0.8));
        EXPECT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        return editor->statusBar()->currentMessage().toStdString();
    }
};

} // namespace

TEST_F(EditorMakerNotes, AConvertedCameraPictureKeepsTheCamerasMakerNotesThroughTheSave)
{
    struct Case {
        const char* camera;
        const char* name;
        const char* into;
    } cases[] = {
        {"canon-powershot-sx60hs.jpg", "sx60.webp", "image/png"},
        {"canon-ixus40.jpg", "ixus.webp", "image/jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = File(std::string("in/") + c.name).string();
        std::string why;
        // Scaling goes through bare pixels, so the encoded WebP lacks the camera's Exif block; it
        // is put in below.
        if (!QNLibraryFormatFiles::Encode(QImage(QString::fromStdString(Camera(c.camera).string())).scaledToWidth(160),
                                          "cwebp", source, why)) {
            std::cout << "[ SKIPPED  ] " << why << "\n";
            return;
        }
        const QImage pixels(QString::fromStdString(source));
        // The whole file is in memory before PutBytes truncates the same path.
        std::ifstream in(source, std::ios::binary);
        const std::string webp{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        PutBytes(source, QNCameraExifFiles::WebpWithExif(webp, QNCameraExifFiles::BlockOf(Camera(c.camera).string()),
                                                      pixels.width(), pixels.height()));
        const std::string before = MakerNotes(source);
        // The block put in must read like the camera's own, or the later comparisons would prove
        // nothing.
        ASSERT_EQ(before, MakerNotes(Camera(c.camera).string()));
        XercesConfigurationFile::Instance().SetString("ConvertWebP", c.into);
        Image* image = Import(source);
        ASSERT_NE(image, nullptr);
        // Checked before the edit, so that a difference found later can only come from the save.
        ASSERT_EQ(MakerNotes(image->GetFilePath()), before);

        EXPECT_EQ(EditAndSave(image), "");
        EXPECT_EQ(MakerNotes(image->GetFilePath()), before);
        const auto tags = QNExportTest::ExifTool(image->GetFilePath());
        const std::string orientation = QNExportTest::Get(tags, "IFD0:Orientation");
        // The turn is already in the pixels; a leftover orientation tag would make viewers turn
        // the picture again.
        EXPECT_TRUE(orientation == "<none>" || orientation == "Horizontal (normal)") << orientation;
        EXPECT_EQ(QNExportTest::Get(tags, "ExifIFD:ExifImageWidth"),
                  std::to_string(editor->Canvas()->Bitmap().GetWidth()));
        // The next case opens its own editor, and TearDown deletes just the last one. Deleting
        // also clears the QPointer, so TearDown finds nothing to delete twice.
        editor->DiscardUndoHistory();
        delete editor.data();
    }
}

// A PNG whose Exif exiv2 wrote (no block of the camera's in it): the save goes without the
// maker notes, and says so.
TEST_F(EditorMakerNotes, MakerNotesThatCannotGoAsTheCameraWroteThemAreLeftOutWithAWord)
{
    const std::string png = File("in/old.png").string();
    ASSERT_TRUE(QImage(QString::fromStdString(Camera("canon-ixus40.jpg").string()))
                    .scaledToWidth(160)
                    .save(QString::fromStdString(png), "PNG"));
    {
        // The block closes both exiv2 images before exiftool and the import read the PNG.
        Exiv2::Image::AutoPtr camera = Exiv2::ImageFactory::open(Camera("canon-ixus40.jpg").string());
        camera->readMetadata();
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(png);
        file->readMetadata();
        file->setExifData(camera->exifData());
        file->writeMetadata();
    }
    // Without notes at the start, the empty result after the save would be no evidence.
    ASSERT_FALSE(MakerNotes(png).empty());
    Image* image = Import(png);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(fs::path(image->GetFilePath()).extension(), ".png");

    EXPECT_NE(EditAndSave(image).find("maker notes"), std::string::npos);
    EXPECT_EQ(MakerNotes(image->GetFilePath()), "");
    // Only the maker notes go: the camera model stays in the record and in the file.
    EXPECT_EQ(image->GetRecord()->GetCamera(), "Canon DIGITAL IXUS 40");
    EXPECT_EQ(QNExportTest::Get(QNExportTest::ExifTool(image->GetFilePath()), "IFD0:Model"), "Canon DIGITAL IXUS 40");
}
