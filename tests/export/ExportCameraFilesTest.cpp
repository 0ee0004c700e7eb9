// Real camera files (tests/export/cameras: a Canon PowerShot SX60 HS and a Canon IXUS 40 JPEG)
// exported as converted, scaled and "Pictures only" copies of JPEG, TIFF and PNG, read back by
// exiftool: each copy's maker notes are the camera's tag for tag, or the copy has none and the
// export's report says so. A search for a camera file's position as the General block shows
// it finds the file.

#include "export/DescriptionsFixture.h"

#include "export/QNExportEngine.h"

#include "text/NumberConversion.h"
#include "core/SearchResultList.h"
#include "filecomments/QNImageComments.h"
#include "model/records/ImageRecord.h"
#include "model/search/Search.h"
#include "model/values/NumberText.h"
#include "xml/XercesDataElementManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QNExportTest;

namespace {

const char* const kCameraFiles[] = {"canon-powershot-sx60hs.jpg", "canon-ixus40.jpg"};

class ExportCameraFiles : public ExportDescriptions {
protected:
    // A copy of a camera file in the input folder (the originals stay as they are), changed
    // by exiftool with the arguments when there are any.
    std::string CameraCopy(const std::string& name, const QStringList& exiftool = {})
    {
        const fs::path from = QNTest::SourceDir() / "tests" / "export" / "cameras" / name;
        const std::string to = File("in/" + name).string();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        if (!exiftool.isEmpty())
            ChangeWithExifTool(to, exiftool);
        return to;
    }

    static std::string MakerNotes(const std::string& path)
    {
        return RunExifTool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-MakerNotes:all"),
                            QStringLiteral("-s")},
                           path);
    }

    static bool NotesSayMakerNotesLeftOut(const QNExportEngine& engine)
    {
        for (const QString& note : engine.Notes())
            if (note.contains(QStringLiteral("maker notes")))
                return true;
        return false;
    }
};

TEST_F(ExportCameraFiles, EachCopyHasTheCamerasMakerNotesTagForTagOrNoneWithAWord)
{
    struct Case {
        const char* what;
        int format;
        int widthLimit;
        bool descriptions;
    } cases[] = {
        {"scaled JPEG, pictures only", 0, 400, false},
        {"scaled JPEG with descriptions", 0, 400, true},
        {"converted PNG, pictures only", 2, -1, false},
        {"scaled PNG with descriptions", 2, 300, true},
        {"converted TIFF, pictures only", 4, -1, false},
        {"scaled TIFF with descriptions", 4, 300, true},
        {"converted JPEG of the same size", 1, -1, false},
    };
    for (const char* name : kCameraFiles) {
        SCOPED_TRACE(name);
        Image* image = CatalogueFile(CameraCopy(name));
        ASSERT_TRUE(image);
        Describe(image, {"Ann Author"}, "A caption of the catalogue");
        const std::string before = MakerNotes(image->GetFilePath());
        ASSERT_EQ(before, MakerNotes(File("in/" + std::string(name)).string())) << "the catalogue's file is not the camera's";
        const std::string warning = Get(ExifTool(image->GetFilePath()), "ExifTool:Warning");
        ASSERT_GT(before.size(), 1000u) << "the camera file has no maker notes to compare";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            fs::remove_all(Out());
            fs::create_directories(Out());
            const auto engine = Export(image, c.descriptions, c.format, c.widthLimit);
            ASSERT_EQ(OutFiles().size(), 1u);
            const std::string out = Out(*OutFiles().begin());
            const auto tags = ExifTool(out);
            const std::string after = MakerNotes(out);
            // The camera's own files are read with a note of their maker notes' base: no other.
            EXPECT_EQ(Get(tags, "ExifTool:Warning"), after.empty() ? "<none>" : warning);
            EXPECT_EQ(Get(tags, "IFD0:Model"), Get(ExifTool(image->GetFilePath()), "IFD0:Model"));
            if (after.empty())
                EXPECT_TRUE(NotesSayMakerNotesLeftOut(*engine)) << "maker notes left out without a word";
            else
                EXPECT_EQ(after, before);
            // The old thumbnail shows the old pixels: it is gone.
            EXPECT_EQ(Get(tags, "IFD1:ThumbnailImage"), "<none>");
            // The program's own reader takes the camera's data back from the copy.
            QNImageComments back;
            back.ReadFromFile(out);
            EXPECT_EQ(back.GetValues().camera.value_or(""), Get(tags, "IFD0:Model"));
            EXPECT_EQ(back.HasMakerNotes(), !after.empty());
            // The copy is upright and of its new size.
            const std::string orientation = Get(tags, "IFD0:Orientation");
            EXPECT_TRUE(orientation == "<none>" || orientation == "Horizontal (normal)") << orientation;
            if (Get(tags, "ExifIFD:ExifImageWidth") != "<none>") {
                EXPECT_EQ(Get(tags, "ExifIFD:ExifImageWidth"), std::to_string(SizeOf(out).width()));
            }
            if (c.descriptions) {
                EXPECT_EQ(Get(ExifTool(out, true), "Description"), "A caption of the catalogue");
                EXPECT_EQ(Get(ExifTool(out, true), "Creator"), "Ann Author");
            }
        }
        // JPEG and PNG copies can hold the camera's block: they keep the maker notes.
        for (int format : {1, 2}) {
            fs::remove_all(Out());
            fs::create_directories(Out());
            const auto engine = Export(image, false, format, 320);
            EXPECT_EQ(MakerNotes(Out(*OutFiles().begin())), before) << format;
            EXPECT_FALSE(NotesSayMakerNotesLeftOut(*engine));
        }
    }
}

// The program's blanking of the texts in the first directory (caption, author, copyright)
// moves nothing: the maker notes after them stay the camera's, in either byte order of the
// block.
TEST_F(ExportCameraFiles, BlankedTextsOfTheFirstDirectoryLeaveTheMakerNotesAsTheyWere)
{
    const QStringList texts{QStringLiteral("-IFD0:Artist=Someone Old"), QStringLiteral("-IFD0:Copyright=(c) Someone Old"),
                            QStringLiteral("-IFD0:ImageDescription=An old caption")};
    // exiftool writes the block anew in Motorola order, the maker notes as they were.
    const QStringList motorola{QStringLiteral("-exif:all="), QStringLiteral("-tagsfromfile"), QStringLiteral("@"),
                               QStringLiteral("-exif:all"), QStringLiteral("-ExifByteOrder=Big-endian (Motorola, MM)")};
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "Motorola" : "Intel");
        const std::string source = CameraCopy(kCameraFiles[1], bigEndian ? motorola + texts : texts);
        ASSERT_EQ(Get(ExifTool(source), "File:ExifByteOrder"),
                  bigEndian ? "Big-endian (Motorola, MM)" : "Little-endian (Intel, II)");
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        const std::string before = MakerNotes(source);
        ASSERT_GT(before.size(), 1000u);
        for (int format : {1, 2}) {
            SCOPED_TRACE(format);
            fs::remove_all(Out());
            fs::create_directories(Out());
            Export(image, false, format, 300);
            const std::string out = Out(*OutFiles().begin());
            EXPECT_EQ(MakerNotes(out), before);
            const std::string everything = EverythingIn(out);
            EXPECT_EQ(everything.find("Someone Old"), std::string::npos);
            EXPECT_EQ(everything.find("An old caption"), std::string::npos);
            const auto tags = ExifTool(out);
            EXPECT_EQ(Get(tags, "ExifTool:Warning"), Get(ExifTool(source), "ExifTool:Warning"));
            EXPECT_NE(Get(tags, "ExifIFD:DateTimeOriginal"), "<none>");
        }
    }
}

// The samples carry no position: exiftool gives each copy one, as a GPS receiver would write it.
TEST_F(ExportCameraFiles, APositionSearchedAsItShowsFindsEachCameraFile)
{
    const QStringList positions[] = {
        {QStringLiteral("-GPSLatitude=43.77123456"), QStringLiteral("-GPSLatitudeRef=N"),
         QStringLiteral("-GPSLongitude=11.25581234"), QStringLiteral("-GPSLongitudeRef=E"),
         QStringLiteral("-GPSAltitude=52.37"), QStringLiteral("-GPSAltitudeRef=0")},
        {QStringLiteral("-GPSLatitude=33.8567844"), QStringLiteral("-GPSLatitudeRef=S"),
         QStringLiteral("-GPSLongitude=151.2152967"), QStringLiteral("-GPSLongitudeRef=E"),
         QStringLiteral("-GPSAltitude=3.9"), QStringLiteral("-GPSAltitudeRef=1")},
    };
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(kCameraFiles[i]);
        Image* image = CatalogueFile(CameraCopy(kCameraFiles[i], positions[i]));
        ASSERT_TRUE(image);
        ImageRecord& r = *image->GetRecord();
        ASSERT_NE(r.GetLatitude(), 0);
        r.SetStatusLabel(1); // accepted: searches find accepted pictures only
        image->Save();
        struct Field {
            const char* key;
            double value;
        } fields[] = {{"MetadataGeneralLatitude", r.GetLatitude()},
                      {"MetadataGeneralLongitude", r.GetLongitude()},
                      {"MetadataGeneralAltitude", r.GetAltitude()}};
        for (const Field& f : fields) {
            // What the General block shows, typed back into the search.
            const std::string shown = DoubleToString(f.value);
            SCOPED_TRACE(std::string(f.key) + " " + shown);
            SearchTerm term;
            term.SetCategory(d.CategoryByName("General"));
            term.SetField(d.FieldByKey("General", f.key));
            term.SetValueType("Real");
            term.SetCondition(SearchTerm::Is);
            term.SetRealValue(QN::StringToDouble(shown));
            Search search(Search::AdvancedSearch);
            search.AddTerm(term);
            ASSERT_GE(SearchResultList::Instance().Run(&search), 1);
            const std::vector<long> ids = SearchResultList::Instance().GetImageIds();
            EXPECT_NE(std::find(ids.begin(), ids.end(), image->GetImageId()), ids.end());
        }
    }
}

// A TIFF's maker notes cannot be written anew as the camera wrote them: a described copy of
// the picture's own TIFF stays byte for byte and its descriptions go into the sidecar.
TEST_F(ExportCameraFiles, ADescribedCopyOfATiffWithMakerNotesStaysAsItIs)
{
    Configuration().SetString("ConvertTIFF", "Not set"); // the import keeps the TIFF
    const std::string source = Picture("camera.tif", 64, 48, "TIFF");
    SetFileExif(source, {{"Exif.Image.Make", "Canon"},
                         {"Exif.Image.Model", "Canon EOS 300D DIGITAL"},
                         {"Exif.Canon.OwnerName", "Owner of the camera"}});
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    Describe(image, {"Ann Author"}, "A caption of the catalogue");
    const auto engine = Export(image, true);
    const std::string out = Out(Id(image) + ".tif");
    EXPECT_EQ(ReadBytes(out), ReadBytes(image->GetFilePath()));
    const std::string sidecar = Out(Id(image) + ".tif.xmp");
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(Get(ExifTool(sidecar, true), "Description"), "A caption of the catalogue");
    EXPECT_EQ(MakerNotes(out), MakerNotes(image->GetFilePath()));
}

// A PNG with the camera's Exif chunk (as exiftool copies it from the camera's file) keeps its
// maker notes in JPEG and PNG copies as well.
TEST_F(ExportCameraFiles, APngWithTheCamerasExifKeepsItsMakerNotesInItsCopies)
{
    const std::string camera = CameraCopy(kCameraFiles[0]);
    const std::string source = Picture("camera.png", 96, 72, "PNG");
    ChangeWithExifTool(source, {QStringLiteral("-tagsfromfile"), QString::fromStdString(camera), QStringLiteral("-exif:all")});
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    const std::string before = MakerNotes(image->GetFilePath());
    ASSERT_GT(before.size(), 1000u);
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, false, format, 48);
        EXPECT_EQ(MakerNotes(Out(*OutFiles().begin())), before);
        EXPECT_FALSE(NotesSayMakerNotesLeftOut(*engine));
    }
}

// The round trip: a camera file described in the catalogue, exported as a smaller JPEG and a
// PNG with descriptions, imported again: the new entry has the camera's data, the place and the
// caption, and its file the camera's maker notes.
TEST_F(ExportCameraFiles, ADescribedCopyImportedAgainSaysWhatThePictureSaid)
{
    Image* image = CatalogueFile(CameraCopy(kCameraFiles[0]));
    ASSERT_TRUE(image);
    Describe(image, {"Ann Author"}, "The tower at noon", {"tower"}, "Firenze, Toscana, Italia");
    const std::string before = MakerNotes(image->GetFilePath());
    const std::string camera = image->GetRecord()->GetCamera();
    const long id = image->GetImageId();
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(Manager().GetImageById(id), true, format, 640);
        const std::string out = Out(*OutFiles().begin());
        Image* again = CatalogueFile(out);
        ASSERT_TRUE(again);
        ASSERT_NE(again->GetImageId(), id);
        EXPECT_EQ(again->GetRecord()->GetCamera(), camera);
        EXPECT_EQ(MakerNotes(again->GetFilePath()), before);
        ASSERT_EQ(again->GetAuthors().size(), 1u);
        EXPECT_EQ(again->GetAuthors().front()->GetName(), "Ann Author");
        ASSERT_EQ(again->GetLocationElements().size(), 1u);
        EXPECT_EQ(again->GetLocationElements().front()->GetSeen(en), "Firenze, Toscana, Italia");
        ASSERT_EQ(again->GetCommentElements().size(), 1u);
        EXPECT_EQ(again->GetCommentElements().front()->GetCommentText(en), "The tower at noon");
    }
}

} // namespace
