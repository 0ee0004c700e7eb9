// Pictures the import converts (TIFF, camera RAW, HEIC, AVIF, WebP, JPEG XL into PNG or JPEG)
// carrying the Exif of real camera files (tests/export/cameras), read back by exiftool: the
// repository's copy has the camera's maker notes line for line, or none and the import's
// report says so. Then the picture's way on: its thumbnail and hash rows, the duplicate found
// when the same file comes again, its export and the import of the export elsewhere.

#include "import/ImportDescriptionsFixture.h"
#include "import/ZipTestSupport.h"

#include "../export/ExifToolReadBack.h"
#include "../imaging/LayoutTestFiles.h"
#include "../imaging/CameraExifFiles.h"
#include "../imaging/LibraryFormatFiles.h"

#include "database/ImageHashEntity.h"
#include "export/QNExportEngine.h"
#include "core/ContentHash.h"
#include "filecomments/QNImageComments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace QNImportTest;
using QNExportTest::Get;
using QNExportTest::RunExifTool;

namespace {

const char* const kCameraFiles[] = {"canon-powershot-sx60hs.jpg", "canon-ixus40.jpg"};

struct Source {
    const char* name;
    const char* key;     // the conversion's setting
    const char* encoder; // nullptr: written here (TIFF, DNG)
    // The camera's block byte for byte, put into the file here (else exiftool copies the
    // camera's Exif, writing the block anew).
    bool cameraBytes;
    // The camera's block goes into the copy, line for line; else the format has no such
    // block and the copy goes without the maker notes, the report saying so.
    bool kept;
};

const Source kSources[] = {
    {"camera.tif", "ConvertTIFF", nullptr, false, false},
    {"camera.dng", "ConvertRAW", nullptr, false, false},
    {"camera.webp", "ConvertWebP", "cwebp", false, true},
    {"camera.heic", "ConvertHEIF", "heif-enc", false, true},
    {"camera.avif", "ConvertAVIF", "avifenc", false, true},
    {"camera.jxl", "ConvertJXL", "cjxl", false, true},
    {"own.webp", "ConvertWebP", "cwebp", true, true},
    {"own.jxl", "ConvertJXL", "cjxl", true, true},
};

class ImportMakerNotes : public ImportDescriptions {
protected:
    void SetUp() override
    {
        ImportDescriptions::SetUp();
        if (!QNExportTest::HaveExifTool())
            GTEST_SKIP() << "exiftool is not installed";
    }

    static std::string MakerNotes(const std::string& path)
    {
        return RunExifTool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-MakerNotes:all"),
                            QStringLiteral("-s")},
                           path);
    }

    static fs::path Camera(const char* name) { return QNTest::SourceDir() / "tests" / "export" / "cameras" / name; }

    // A picture of the source's format in the input folder, carrying the whole Exif of the
    // camera file as exiftool copies it (maker notes with their offsets mended) or as the
    // camera wrote it; empty when the format's encoder is missing.
    std::string Make(const Source& s, const char* camera, const std::string& name)
    {
        const std::string path = File("in/" + name).string();
        if (std::string(s.key) == "ConvertTIFF") {
            Spill(path, QNLayoutTest::MakeTiff({64, 48, 3, 8, 2, false, false}));
        } else if (!s.encoder) {
            EXPECT_TRUE(QNLibraryFormatFiles::WriteDng(path, 64, 48, 32, 24, qRgb(200, 30, 30)));
        } else {
            std::string why;
            if (!QNLibraryFormatFiles::Encode(Pattern(64, 48), s.encoder, path, why)) {
                EXPECT_NE(why.find("not installed"), std::string::npos) << why;
                std::cout << "[ SKIPPED  ] " << name << ": " << why << "\n";
                return std::string();
            }
        }
        if (s.cameraBytes) {
            const std::string block = QNCameraExifFiles::BlockOf(Camera(camera).string());
            EXPECT_FALSE(block.empty());
            const std::string bytes = Slurp(path);
            Spill(path, std::string(s.key) == "ConvertWebP" ? QNCameraExifFiles::WebpWithExif(bytes, block, 64, 48)
                                                            : QNCameraExifFiles::JxlWithExif(bytes, block));
            return path;
        }
        // -m: a JPEG XL codestream is put into its container to take the Exif.
        QNExportTest::ChangeWithExifTool(path, {QStringLiteral("-m"), QStringLiteral("-tagsfromfile"),
                                                QString::fromStdString(Camera(camera).string()),
                                                QStringLiteral("-all:all")});
        return path;
    }

    // Every source format carrying the camera file's Exif, converted into PNG and JPEG.
    void ConvertEveryFormatOf(const char* camera)
    {
        int n = 0;
        const std::string cameraNotes = MakerNotes(Camera(camera).string());
        ASSERT_GT(cameraNotes.size(), 1000u) << camera;
        for (const Source& s : kSources) {
            for (const char* target : {"image/png", "image/jpeg"}) {
                const std::string name = std::to_string(++n) + "-" + s.name;
                SCOPED_TRACE(std::string(camera) + " as " + name + " into " + target);
                const std::string source = Make(s, camera, name);
                if (source.empty())
                    continue;
                const std::string before = MakerNotes(source);
                // exiftool reads the camera's notes in every source it made.
                ASSERT_EQ(before, cameraNotes);
                Configuration().SetString(s.key, target);
                Image* image = Import(source);
                ASSERT_TRUE(image);
                const std::string stored = image->GetFilePath();
                EXPECT_EQ(fs::path(stored).extension().string(), std::string(target) == "image/png" ? ".png" : ".jpg");
                const std::string after = MakerNotes(stored);
                const auto sourceTags = QNExportTest::ExifTool(source);
                const auto tags = QNExportTest::ExifTool(stored);
                QNImageComments back;
                back.ReadFromFile(stored);
                if (s.kept) {
                    EXPECT_EQ(after, before);
                    EXPECT_FALSE(ReportNamesMakerNotes(name)) << engine.RunNotes().join("\n").toStdString();
                } else {
                    EXPECT_EQ(after, "");
                    EXPECT_TRUE(ReportNamesMakerNotes(name)) << "maker notes left out without a word";
                }
                EXPECT_EQ(back.HasMakerNotes(), s.kept);
                // The rest of the camera's data comes along as before.
                for (const char* key : {"IFD0:Make", "IFD0:Model", "ExifIFD:DateTimeOriginal", "ExifIFD:ExposureTime",
                                        "ExifIFD:FNumber", "ExifIFD:FocalLength"})
                    EXPECT_EQ(Get(tags, key), Get(sourceTags, key)) << key;
                EXPECT_EQ(image->GetRecord()->GetCamera(), Get(sourceTags, "IFD0:Model"));
                // The copy is upright and of its size; its old thumbnail is gone.
                const std::string orientation = Get(tags, "IFD0:Orientation");
                EXPECT_TRUE(orientation == "<none>" || orientation == "Horizontal (normal)") << orientation;
                const std::string width = Get(tags, "ExifIFD:ExifImageWidth");
                EXPECT_TRUE(width == "<none>" || width == std::to_string(image->GetRecord()->GetWidth())) << width;
                EXPECT_EQ(Get(tags, "IFD1:ThumbnailImage"), "<none>");
            }
        }
    }

    bool ReportNamesMakerNotes(const std::string& name) const
    {
        for (const QString& note : engine.RunNotes())
            if (note.contains(QString::fromStdString(name)) && note.contains(QStringLiteral("maker notes")))
                return true;
        return false;
    }
};

} // namespace

TEST_F(ImportMakerNotes, ConvertedCopiesOfTheFirstCameraHaveItsMakerNotesLineForLineOrNoneWithALine)
{
    ConvertEveryFormatOf(kCameraFiles[0]);
}

TEST_F(ImportMakerNotes, ConvertedCopiesOfTheSecondCameraHaveItsMakerNotesLineForLineOrNoneWithALine)
{
    ConvertEveryFormatOf(kCameraFiles[1]);
}

// A picture converted on import, with its maker notes kept: its thumbnail and hash rows are
// of the copy, the same file imported again is found a duplicate, an export as it is and
// converted keeps the notes, and an empty catalogue imports the exports with them.
TEST_F(ImportMakerNotes, TheConvertedCopyGoesOnThroughIdentityExportAndImportElsewhere)
{
    const Source& webp = kSources[6]; // the camera's own block
    const std::string source = Make(webp, kCameraFiles[0], "trip.webp");
    if (source.empty())
        GTEST_SKIP() << "no WebP encoder";
    const std::string before = MakerNotes(source);
    ASSERT_GT(before.size(), 1000u);
    Configuration().SetString(webp.key, "image/png");
    Image* image = Import(source);
    ASSERT_TRUE(image);
    const long id = image->GetImageId();
    const std::string camera = image->GetRecord()->GetCamera();
    const std::string stored = image->GetFilePath();
    ASSERT_EQ(MakerNotes(stored), before);
    ASSERT_FALSE(camera.empty());

    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    ImageHashes row;
    ASSERT_TRUE(hashes->Load(id, row));
    EXPECT_EQ(row.contentHash, ContentHash::OfFile(source));
    EXPECT_EQ(row.fileHash, ContentHash::OfFile(stored));
    EXPECT_TRUE(row.hasPerceptualHash);
    ByteBuffer thumbnail;
    Manager().LoadThumbnail(thumbnail, id);
    EXPECT_GT(thumbnail.GetSize(), 0);

    // The same file again is known by its own bytes, whatever its copy holds.
    duplicateAnswers.push_back(QMessageBox::No);
    tray->added.clear();
    EXPECT_TRUE(engine.ImportFile(QString::fromStdString(source)));
    EXPECT_EQ(duplicateQuestions.size(), 1u);
    EXPECT_TRUE(tray->added.empty());

    struct Export {
        int format; // 0 keeps the picture's own
        const char* file;
    } exports[] = {{0, "trip.png"}, {1, "trip.jpg"}, {2, "trip.png"}};
    std::vector<std::string> exported;
    for (const Export& e : exports) {
        SCOPED_TRACE(e.format);
        const fs::path out = File("out" + std::to_string(exported.size()));
        fs::create_directories(out);
        QNExportEngine exporter({Manager().GetImageById(id)});
        exporter.SetTargetFolder(out.string());
        exporter.SetNamingScheme(QNExportEngine::ByPriorName);
        if (e.format)
            exporter.SetFormatOption(Format(e.format));
        ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
        EXPECT_TRUE(exporter.Notes().isEmpty()) << exporter.Notes().join("\n").toStdString();
        exported.push_back((out / e.file).string());
        ASSERT_TRUE(fs::exists(exported.back()));
        EXPECT_EQ(MakerNotes(exported.back()), before);
    }
    // Elsewhere: an empty catalogue and repository take each export as it is.
    for (const std::string& file : exported) {
        SCOPED_TRACE(file);
        EmptyCatalogue();
        Image* again = Import(file);
        ASSERT_TRUE(again);
        EXPECT_EQ(MakerNotes(again->GetFilePath()), before);
        EXPECT_EQ(again->GetRecord()->GetCamera(), camera);
        EXPECT_TRUE(engine.RunNotes().isEmpty()) << engine.RunNotes().join("\n").toStdString();
    }
}
