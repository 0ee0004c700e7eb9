// A picture saved by an image editor carries its document's history and ancestors, which the
// catalogue has no field for and which the comment read leaves out before its parse. They go
// into every file the program writes from it: the repository's converted copy, each save of
// the editor, the plain and the described copy; exiftool reads them unchanged in each. And a
// repository copy of a file whose IPTC digest is stale reads, by the Metadata Working Group's
// rules, as the file did.

#include "editor/EditorFixture.h"

#include "../export/ExifToolReadBack.h"

#include "export/QNExportEngine.h"
#include "import/QNImportEngine.h"
#include "filecomments/QNImageComments.h"
#include "support/TestSupport.h"
#include "xml/XercesConfigurationFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Editor = QNImageEditor;
using QNExportTest::ChangeWithExifTool;
using QNExportTest::RunExifTool;

// exiftool's reading of the history and the ancestors, structures whole.
std::string HistoryOf(const std::string& path)
{
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(
        RunExifTool({QStringLiteral("-json"), QStringLiteral("-struct"), QStringLiteral("-m"), QStringLiteral("-XMP-xmpMM:History"),
                     QStringLiteral("-XMP-photoshop:DocumentAncestors")},
                    path)));
    if (!json.isArray() || json.array().isEmpty())
        return "<nothing read>";
    QJsonObject object = json.array().first().toObject();
    object.remove(QStringLiteral("SourceFile"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The history of two saves and two ancestors, as an image editor leaves them, with the fields
// the catalogue takes; ancestors more when asked (a list long enough for a JPEG's extended XMP).
QStringList EditorSaved(int moreAncestors)
{
    QStringList arguments{
        QStringLiteral("-XMP-dc:Title=Harbour at dawn"),
        QStringLiteral("-XMP-dc:Creator=Ann Example"),
        QStringLiteral("-XMP-dc:Subject=harbour"),
        QStringLiteral("-XMP-xmpMM:DocumentID=xmp.did:0a1b2c3d"),
        QStringLiteral("-XMP-xmpMM:HistoryAction=created"),
        QStringLiteral("-XMP-xmpMM:HistoryInstanceID=xmp.iid:01"),
        QStringLiteral("-XMP-xmpMM:HistoryWhen=2021:05:06 07:08:09+02:00"),
        QStringLiteral("-XMP-xmpMM:HistorySoftwareAgent=Picture Editor 4.1"),
        QStringLiteral("-XMP-xmpMM:HistoryAction+=saved"),
        QStringLiteral("-XMP-xmpMM:HistoryInstanceID+=xmp.iid:02"),
        QStringLiteral("-XMP-xmpMM:HistoryWhen+=2021:05:07 07:08:09+02:00"),
        QStringLiteral("-XMP-photoshop:DocumentAncestors=xmp.did:ancestor-one"),
        QStringLiteral("-XMP-photoshop:DocumentAncestors+=adobe:docid:ancestor-two"),
    };
    for (int i = 0; i < moreAncestors; ++i)
        arguments << QStringLiteral("-XMP-photoshop:DocumentAncestors+=xmp.did:%1-4e5f-6a7b-8c9d-0e1f2a3b4c5d").arg(i, 8, 10, QLatin1Char('0'));
    return arguments;
}

class DocumentHistory : public QNEditorTest::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!QNExportTest::HaveExifTool())
            GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl)";
        fs::create_directories(File("in"));
        fs::create_directories(File("out"));
    }

    Image* Import(const std::string& path)
    {
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(path)}));
        return Manager().GetImageById(std::stol(Sql("SELECT MAX(imageId) FROM QNImage;")));
    }

    void EditAndSave(Image* image)
    {
        OpenEditor(image);
        EXPECT_TRUE(editor->ExecuteCommand(Editor::CommandRotateCW));
        EXPECT_TRUE(QNEditorTest::TrimAroundMiddle(*editor, 0.8));
        EXPECT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        editor->DiscardUndoHistory();
        delete editor.data();
    }

    // The picture exported into a folder of its own; the file written, and the export's notes.
    std::string Export(Image* image, bool descriptions, std::string* notes = nullptr)
    {
        const std::string folder = File(std::string("out/") + (descriptions ? "described" : "plain")).string();
        fs::remove_all(folder);
        fs::create_directories(folder);
        QNExportEngine engine({image});
        engine.SetTargetFolder(folder);
        engine.SetWithDescriptions(descriptions);
        EXPECT_TRUE(engine.RunExport()) << engine.LastFailure().toStdString();
        if (notes)
            *notes = engine.Notes().join("\n").toStdString();
        else
            EXPECT_TRUE(engine.Notes().isEmpty()) << engine.Notes().join("\n").toStdString();
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() != ".xmp")
                return entry.path().string();
        ADD_FAILURE() << "nothing exported into " << folder;
        return folder;
    }
};

} // namespace

TEST_F(DocumentHistory, TheHistoryAndAncestorsGoIntoEveryFileWrittenFromThePicture)
{
    const fs::path camera = QNTest::SourceDir() / "tests" / "export" / "cameras" / "canon-ixus40.jpg";
    struct Case {
        const char* name;
        const char* made;    // Qt's format, or empty for the camera's own file
        int moreAncestors;
        const char* stored;  // the repository file's extension
        // The described copy's one XMP packet holds them (else its report names them).
        bool describedFits;
        bool portrait = false; // another picture than the landscape ones before it
    } cases[] = {
        {"scan.tif", "TIFF", 0, ".png", true}, // converted at import with the shipped settings
        {"edited.jpg", "JPEG", 0, ".jpg", true},
        {"camera.jpg", "", 0, ".jpg", true},   // a real camera file, maker notes and all
        {"long.jpg", "JPEG", 3000, ".jpg", false}, // the ancestors go into the JPEG's extended XMP
        {"long.tif", "TIFF", 3000, ".png", true},
        {"kept.tif", "TIFF", 3000, ".tif", true, true}, // stored as it is: its XMP stands in a TIFF tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XercesConfigurationFile::Instance().SetString("ConvertTIFF",
                                                      std::string(c.stored) == ".tif" ? "Not set" : "image/png");
        const std::string source = File(std::string("in/") + c.name).string();
        if (*c.made)
            ASSERT_TRUE(QNEditorTest::Marked(c.portrait ? 120 : 160, c.portrait ? 160 : 120)
                            .save(QString::fromStdString(source), c.made, 90));
        else
            fs::copy_file(camera, source);
        ChangeWithExifTool(source, EditorSaved(c.moreAncestors));
        const std::string history = HistoryOf(source);
        ASSERT_NE(history.find("xmp.iid:02"), std::string::npos) << history;
        ASSERT_NE(history.find("adobe:docid:ancestor-two"), std::string::npos) << history;

        Image* image = Import(source);
        ASSERT_NE(image, nullptr);
        const std::string stored = image->GetFilePath();
        EXPECT_EQ(fs::path(stored).extension().string(), c.stored);
        EXPECT_EQ(HistoryOf(stored), history) << "the repository's copy";
        const auto imported = QNExportTest::ExifTool(stored);
        EXPECT_EQ(QNExportTest::Get(imported, "XMP-dc:Title"), "Harbour at dawn");
        EXPECT_EQ(QNExportTest::Get(imported, "XMP-xmpMM:DocumentID"), "xmp.did:0a1b2c3d");
        // None about the XMP packet (a camera's maker notes, a long list may have theirs).
        EXPECT_EQ(QNExportTest::Get(imported, "ExifTool:Warning").find("XMP"), std::string::npos);

        if (std::string(c.stored) != ".tif") { // the editor writes PNG and JPEG only
            EditAndSave(image);
            EXPECT_EQ(HistoryOf(stored), history) << "after the editor's save";
            EditAndSave(image);
            EXPECT_EQ(HistoryOf(stored), history) << "after a second save";
        }

        EXPECT_EQ(HistoryOf(Export(image, false)), history) << "the plain copy";
        std::string notes;
        const std::string described = Export(image, true, &notes);
        if (c.describedFits) {
            EXPECT_EQ(notes, "");
            EXPECT_EQ(HistoryOf(described), history) << "the described copy";
        } else {
            EXPECT_NE(notes.find("Xmp.photoshop.DocumentAncestors"), std::string::npos) << notes;
            prompts.clear();
        }
        EXPECT_EQ(QNExportTest::Get(QNExportTest::ExifTool(described), "XMP-dc:Title"), "Harbour at dawn");
    }
}

// IIM changed by a program that left the XMP and the digest as they were: by the guidelines
// the IIM's values are the picture's. The repository's converted copy and an editor's save
// hold no digest; they read the same.
TEST_F(DocumentHistory, ACopyOfAFileWithAStaleDigestReadsAsTheFileDid)
{
    struct Case {
        const char* name;
        const char* format;
        bool edited; // saved in the editor after the import (a JPEG is stored as it is)
    } cases[] = {{"stale.tif", "TIFF", false}, {"stale.jpg", "JPEG", true}};
    XercesConfigurationFile::Instance().SetString("ConvertTIFF", "image/png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = File(std::string("in/") + c.name).string();
        ASSERT_TRUE(QNEditorTest::Marked(160, 120).save(QString::fromStdString(source), c.format));
        ChangeWithExifTool(source, {QStringLiteral("-XMP-dc:Description=Old caption"),
                                    QStringLiteral("-IPTC:Caption-Abstract=Old caption"),
                                    QStringLiteral("-XMP-dc:Subject=old"), QStringLiteral("-IPTC:Keywords=old"),
                                    QStringLiteral("-XMP-dc:Creator=Old Author"), QStringLiteral("-IPTC:By-line=Old Author"),
                                    QStringLiteral("-XMP-photoshop:City=Oldtown"), QStringLiteral("-IPTC:City=Oldtown")});
        // The digest of that IIM, then the IIM changed under it.
        const std::string digest = QNExportTest::Get(QNExportTest::ExifTool(source), "File:CurrentIPTCDigest");
        ChangeWithExifTool(source, {QStringLiteral("-IPTC:Caption-Abstract=New caption"), QStringLiteral("-IPTC:Keywords=new"),
                                    QStringLiteral("-IPTC:Keywords=newer"), QStringLiteral("-IPTC:By-line=New Author"),
                                    QStringLiteral("-IPTC:City=Newtown"),
                                    QString::fromStdString("-Photoshop:IPTCDigest=" + digest)});
        const auto before = QNExportTest::ExifTool(source, true);
        ASSERT_EQ(QNExportTest::Get(before, "Description"), "New caption");
        ASSERT_EQ(QNExportTest::Get(before, "Keywords"), "new|newer");

        Image* image = Import(source);
        ASSERT_NE(image, nullptr);
        const std::string stored = image->GetFilePath();
        if (c.edited)
            EditAndSave(image);
        else
            ASSERT_EQ(fs::path(stored).extension().string(), ".png");
        const auto after = QNExportTest::ExifTool(stored, true);
        for (const char* tag : {"Description", "Keywords", "Creator", "City"})
            EXPECT_EQ(QNExportTest::Get(after, tag), QNExportTest::Get(before, tag)) << tag;
        // The program's own reading of both files agrees too.
        QNImageComments file;
        file.ReadFromFile(source);
        QNImageComments copy;
        copy.ReadFromFile(stored);
        const DescriptiveMetadata a = file.GetDescriptive();
        const DescriptiveMetadata b = copy.GetDescriptive();
        EXPECT_EQ(b.description, a.description);
        EXPECT_EQ(b.keywords, a.keywords);
        EXPECT_EQ(b.creator, a.creator);
        EXPECT_EQ(b.location.city, a.location.city);
        EXPECT_EQ(a.location.city, "Newtown");
    }
}
