// The import engine on real files in a temporary profile: repository files, records,
// thumbnails, conversions, overspill, failures that leave nothing behind, runs over lists and
// zip archives, scanned pages.

#include "import/ImportFixture.h"
#include "import/SaneTestSupport.h"
#include "import/ZipTestSupport.h"

#include "acquire/QNTwainSource.h"
#include "model/values/ByteBuffer.h"
#include "model/definitions/DataElementManager.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ThumbnailMaker.h"
#include "files/ImageFileHelpers.h"
#include "import/QNImportEngine.h"
#include "import/QNNameDialog.h"
#include "controls/QNProgressWnd.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

class ImportEngine : public ImportFixture {
protected:
    QString Q(const std::string& path) const { return QString::fromStdString(path); }

    // Takes the id from the tray, not from the engine, so it works only after an import that
    // reached the tray. -1 stands for an empty tray and can never pass a check for an id above 0.
    long LastAddedId() const { return tray->added.empty() ? -1 : tray->added.back(); }

    // An id without a thumbnail gives an invalid QSize, so a comparison with the expected size
    // fails plainly and Decode() is not handed an empty buffer.
    QSize ThumbnailSize(long id)
    {
        ByteBuffer bytes;
        Manager().LoadThumbnail(bytes, id);
        if (bytes.GetSize() == 0)
            return QSize();
        return ThumbnailMaker::Decode(bytes).GetImage().size();
    }

    // Qt's list of top-level windows includes hidden ones, so a progress window that was hidden
    // but not destroyed still counts as open.
    static bool ProgressWindowOpen()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QNProgressWnd*>(w))
                return true;
        return false;
    }

    // Returns the paths and not a count: a test takes one set before the run and one after, and
    // folders that were there beforehand cancel out.
    static std::set<std::string> TemporaryImportFolders()
    {
        std::set<std::string> found;
        // rfind() with position 0 can match only at the start of the name, so this is a test for
        // the prefix.
        for (const auto& e : fs::directory_iterator(QDir::tempPath().toStdString()))
            if (e.path().filename().string().rfind("qnimport-", 0) == 0)
                found.insert(e.path().string());
        return found;
    }

    // Built with the fixture object, anew for each test and before SetUp() connects the database.
    // Options set on it, such as overspill, therefore never reach another test.
    QNImportEngine engine;
};

} // namespace

TEST_F(ImportEngine, AJpegIsCopiedByteForByteWithItsRecordFromTheFileAndItsComments)
{
    // The capital extension is deliberate: the stored file must end in .jpg while the record keeps
    // the name holiday.JPG.
    const std::string path = Picture("holiday.JPG", 320, 240, "JPEG");
    // The comments are written before the import because the stored file is later compared with
    // this one byte for byte, Exif data included.
    SetFileExif(path, {{"Exif.Photo.DateTimeOriginal", "2021:07:04 10:11:12"},
                       {"Exif.Image.Model", "Test camera"},
                       {"Exif.Image.Software", "Test program"}});
    ASSERT_TRUE(engine.ImportFile(Q(path))) << engine.LastFailure().toStdString();
    EXPECT_TRUE(engine.LastFailure().isEmpty());
    const long id = LastAddedId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(tray->redraws, std::vector<bool>{true});

    const std::string stored = "image" + std::to_string(id) + ".jpg";
    // Comparing the whole set also proves that no temporary or preview file was left beside the
    // picture.
    EXPECT_EQ(FilesIn("repository"), std::set<std::string>{stored});
    EXPECT_EQ(Slurp(File("repository/" + stored).string()), Slurp(path));

    Image* image = Reloaded(id);
    ImageRecord* r = image->GetRecord();
    EXPECT_EQ(r->GetStatusLabel(), 0);
    EXPECT_EQ(r->GetStorageId(), 1);
    EXPECT_EQ(r->GetFormat(), Format(1));
    EXPECT_EQ(r->GetWidth(), 320);
    EXPECT_EQ(r->GetHeight(), 240);
    EXPECT_EQ(r->GetColorDepthLabel(), 24);
    EXPECT_EQ(r->GetCamera(), "Test camera");
    EXPECT_EQ(r->GetProgram(), "Test program");
    EXPECT_EQ(r->GetPriorFileName(), "holiday.JPG");
    EXPECT_EQ(r->GetFileSize(), fs::file_size(path));
    // The Exif date 2021:07:04 must win over the file's own time and comes out with hyphens.
    EXPECT_EQ(r->GetCreationDateTime().GetDateText(), "2021-07-04");
    EXPECT_EQ(r->GetCreationDateTime().GetTimeText(), "10:11:12");
    // A fixed day, so the check relies on the test's clock and not on the date of the machine.
    EXPECT_EQ(r->GetImportDateTime().GetDateText(), "2025-06-15");
    EXPECT_EQ(r->GetModifiedDateTime().GetDateText(), FileModificationTime(path).GetDateText());
    // The longer side becomes 100 and the other follows: 240 * 100 / 320 = 75.
    EXPECT_EQ(ThumbnailSize(id), QSize(100, 75));
}

TEST_F(ImportEngine, WithoutACreationCommentTheFileTimeIsTheCreationDate)
{
    const std::string path = Picture("plain.png", 40, 80);
    ASSERT_TRUE(engine.ImportFile(Q(path))) << engine.LastFailure().toStdString();
    const long id = LastAddedId();
    const std::string stored = "image" + std::to_string(id) + ".png";
    EXPECT_EQ(Slurp(File("repository/" + stored).string()), Slurp(path));
    ImageRecord* r = Reloaded(id)->GetRecord();
    EXPECT_EQ(r->GetFormat(), Format(2));
    // The expected value is read from the file itself, as the time depends on when the test wrote
    // it.
    EXPECT_EQ(r->GetCreationDateTime().GetDateText(), FileCreationTime(path).GetDateText());
    EXPECT_EQ(r->GetCreationDateTime().GetTimeText(), FileCreationTime(path).GetTimeText());
    // Small pictures are enlarged too: 40 x 80 becomes 50 x 100, with the height as the longer
    // side.
    EXPECT_EQ(ThumbnailSize(id), QSize(50, 100));
}

TEST_F(ImportEngine, BmpAndTiffAreConvertedOrCopiedAsTheSettingsSay)
{
    // One conversion setting and its expected result. When copied is true the stored file must
    // equal the source byte for byte; otherwise it must have been written anew in the target
    // format.
    struct Case {
        const char* name;
        const char* qtFormat;
        const char* key;
        const char* convertTo;
        const char* storedExtension;
        int formatCode;
        bool copied;
    };
    // "Not set" means no conversion. The stored extension belongs to the format and not to the
    // source name, which is why d.tiff is stored as .tif.
    const std::vector<Case> cases = {
        {"a.bmp", "BMP", "ConvertBMP", "image/png", "png", 2, false},
        {"b.bmp", "BMP", "ConvertBMP", "Not set", "bmp", 3, true},
        {"c.tif", "TIFF", "ConvertTIFF", "image/png", "png", 2, false},
        {"d.tiff", "TIFF", "ConvertTIFF", "Not set", "tif", 4, true},
        {"e.bmp", "BMP", "ConvertBMP", "image/jpeg", "jpg", 1, false},
    };
    for (const Case& c : cases) {
        // One engine serves all the cases while the setting changes between them, so the engine
        // has to read it at each import and must not keep the value of an earlier one.
        Configuration().SetString(c.key, c.convertTo);
        const std::string path = Picture(c.name, 30, 20, c.qtFormat);
        ASSERT_TRUE(engine.ImportFile(Q(path))) << c.name << engine.LastFailure().toStdString();
        const long id = LastAddedId();
        const std::string stored = File("repository/image" + std::to_string(id) + "." + c.storedExtension).string();
        ASSERT_TRUE(fs::exists(stored)) << c.name;
        if (c.copied)
            EXPECT_EQ(Slurp(stored), Slurp(path)) << c.name;
        else
            EXPECT_EQ(ImageFileReader::ReadInfo(stored).format, c.formatCode == 2 ? "png" : "jpeg") << c.name;
        // QImage compares the pixel format as well as the pixels, so the loaded picture is first
        // brought to the RGB32 of Pattern().
        const QImage back = ImageFileReader::Load(stored).GetImage().convertToFormat(QImage::Format_RGB32);
        // JPEG is lossy, so its pixels cannot be expected to equal the pattern; the other cases
        // must give back every pixel.
        if (c.formatCode != 1) {
            EXPECT_EQ(back, Pattern(30, 20)) << c.name;
        }
        ImageRecord* r = Reloaded(id)->GetRecord();
        EXPECT_EQ(r->GetFormat(), Format(c.formatCode)) << c.name;
        EXPECT_EQ(r->GetWidth(), 30);
        // The size of the stored file, which after a conversion differs from that of the source.
        EXPECT_EQ(r->GetFileSize(), fs::file_size(stored)) << c.name;
        // 20 * 100 / 30 is 66.67, and the thumbnail's height is cut to 66, not rounded to 67.
        EXPECT_EQ(ThumbnailSize(id), QSize(100, 66)) << c.name;
    }
    // One file per case: a conversion may not leave an intermediate file or the unconverted source
    // behind.
    EXPECT_EQ(FilesIn("repository").size(), cases.size());
}

TEST_F(ImportEngine, AConvertedFileKeepsItsComments)
{
    // JPEG is the target here, so the Exif data has to be carried from one file format into
    // another.
    Configuration().SetString("ConvertTIFF", "image/jpeg");
    const std::string path = Picture("scan.tif", 50, 50, "TIFF");
    SetFileExif(path, {{"Exif.Image.Model", "Tiff camera"}, {"Exif.Photo.DateTimeOriginal", "2019:01:02 03:04:05"}});
    ASSERT_TRUE(engine.ImportFile(Q(path))) << engine.LastFailure().toStdString();
    const long id = LastAddedId();
    const std::string stored = File("repository/image" + std::to_string(id) + ".jpg").string();
    // Checked in the stored file as well as in the record: a record filled from the source alone
    // would not show that the conversion dropped the comments.
    EXPECT_EQ(FileExif(stored, "Exif.Image.Model"), "Tiff camera");
    ImageRecord* r = Reloaded(id)->GetRecord();
    EXPECT_EQ(r->GetCamera(), "Tiff camera");
    EXPECT_EQ(r->GetCreationDateTime().GetDateText(), "2019-01-02");
}

TEST_F(ImportEngine, FormatsAreFoundByTheLoweredExtension)
{
    // Code 0 is the answer for an unknown or absent extension. In dir.jpg/x the dot belongs to the
    // folder, so a search for the last dot in the whole path would wrongly find a JPEG.
    const std::vector<std::pair<std::string, int>> cases = {
        {"photo.JPG", 1}, {"a.jpeg", 1}, {"a.JPE", 1}, {"b.png", 2}, {"c.Bmp", 3}, {"d.tiff", 4},
        {"e.tif", 4},     {"f.wmf", 5},  {"g.txt", 0}, {"noextension", 0}, {"dir.jpg/x", 0}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(QNImportEngine::FormatByExtension(name), Format(code)) << name;
    EXPECT_TRUE(QNImportEngine::IsImportableFile("/x/y.JPEG"));
    EXPECT_FALSE(QNImportEngine::IsImportableFile("/x/readme.txt"));
    // An archive is not itself an importable picture; it is recognised by IsZipArchive() instead,
    // so the two tests must stay apart.
    EXPECT_FALSE(QNImportEngine::IsImportableFile("/x/archive.zip"));
    EXPECT_TRUE(QNImportEngine::IsZipArchive("/x/Archive.ZIP"));
    // Again only the end of the file name counts: .zip inside a folder name does not make an
    // archive.
    EXPECT_FALSE(QNImportEngine::IsZipArchive("/x/photos.zip.d/a.jpg"));
    EXPECT_EQ(QNImportEngine::JpegQualityFactor(1), 209);
    EXPECT_EQ(QNImportEngine::JpegQualityFactor(10), 2);
    // Setting 5 is the exception and gives 0, while its neighbours 4 and 6 come back unchanged.
    EXPECT_EQ(QNImportEngine::PngQualityFactor(5), 0);
    EXPECT_EQ(QNImportEngine::PngQualityFactor(4), 4);
    EXPECT_EQ(QNImportEngine::PngQualityFactor(6), 6);
}

namespace {

// Format options of one's own: the data-element file decides the order of the search.
class FormatOptions : public QN::DataElementManager {
public:
    FormatOptions()
    {
        // The order here is the order of the search, and the cases with an extension listed twice
        // depend on it.
        for (EnumerationOption* o : {&none, &first, &second, &capitals})
            options.push_back(o);
    }
    // Any other key gives null, so a search under a wrong key would not find these options.
    const std::vector<EnumerationOption*>* OptionsOfFieldKey(std::string key) override
    {
        return key == "MetadataTechnicalFormat" ? &options : nullptr;
    }
    // Code 0 finds the option none, which the test expects as the default when nothing matches.
    EnumerationOption* OptionByCode(std::string key, int code) override
    {
        for (EnumerationOption* o : options)
            if (key == "MetadataTechnicalFormat" && o->GetDBCode() == code)
                return o;
        return nullptr;
    }
    // Methods that return a reference need a list that outlives the call, hence the empty member
    // vectors; those that return a pointer can answer null.
    const std::vector<QN::FieldDefinition*>& Definitions() override { return noFields; }
    const std::vector<QN::FieldDefinition*>* FieldsOfCategoryName(std::string) override { return nullptr; }
    const std::vector<QN::FieldDefinition*>* FieldsOfCategory(const QN::FieldDefinition*) override { return nullptr; }
    const std::vector<QN::LanguageDefinition*>& ActiveLanguages() override { return noLanguages; }
    const std::vector<QN::LanguageDefinition*>& Languages() override { return noLanguages; }
    void InvalidateActiveLanguages() override {}
    const std::vector<QN::CountryDefinition*>& Countries() override { return noCountries; }
    const std::vector<EnumerationOption*>* OptionsOfField(const QN::FieldDefinition*) override { return nullptr; }
    EnumerationOption* OptionByValue(std::string, std::string) override { return nullptr; }
    EnumerationOption* OptionOfFieldByCode(const QN::FieldDefinition*, int) override { return nullptr; }
    QN::FieldDefinition* CategoryByName(std::string) override { return nullptr; }
    QN::CountryDefinition* CountryByIso(std::string) override { return nullptr; }
    QN::CountryDefinition* CountryByCode(int) override { return nullptr; }
    QN::LanguageDefinition* LanguageByLocale(std::string) override { return nullptr; }
    QN::LanguageDefinition* LanguageByCode(int) override { return nullptr; }
    QN::FieldDefinition* FieldByKey(std::string, std::string) override { return nullptr; }
    QN::FieldDefinition* FieldOfCategoryByKey(const QN::FieldDefinition*, std::string) override { return nullptr; }
    int ActiveLanguageCount() override { return 0; }
    void SetModified() override {}
    bool AddLanguage(int, std::string, bool) override { return false; }
    bool AddCountry(int, std::string) override { return false; }

    EnumerationOption none{"MetadataTechnicalFormat", 0, "Not set", "", "", "", false, false};
    // The fifth argument is the Extension, the sixth the ExtraData, a list parted by semicolons.
    // This option lists png although the next one has it as its Extension, which sets the two
    // rules against each other.
    EnumerationOption first{"MetadataTechnicalFormat", 1, "first", "", "jpg", "shared;png", false, false};
    EnumerationOption second{"MetadataTechnicalFormat", 2, "second", "", "png", "shared;x", false, false};
    // Kept in capitals on purpose: the file's extension is lowered before the comparison, so "tif"
    // does not equal "TIF".
    EnumerationOption capitals{"MetadataTechnicalFormat", 3, "capitals", "", "TIF", "x", false, false};
    std::vector<EnumerationOption*> options;
    std::vector<QN::FieldDefinition*> noFields;
    std::vector<QN::LanguageDefinition*> noLanguages;
    std::vector<QN::CountryDefinition*> noCountries;
};

} // namespace

TEST_F(ImportEngine, AnExtensionMatchWinsElseTheLastOptionListingItElseTheDefault)
{
    FormatOptions formats;
    // For b.png the first option already lists png in its ExtraData, but the search may not stop
    // there, because the second has png as its Extension. For c.shared there is no Extension
    // match, and of the two options listing it the later one, second, wins.
    const std::vector<std::pair<std::string, const EnumerationOption*>> cases = {
        {"a.JPG", &formats.first},     // lowered, then the Extension
        {"b.png", &formats.second},    // an Extension match after another option's ExtraData
        {"c.shared", &formats.second}, // listed by two options: the later one
        {"d.x", &formats.capitals},    // listed by two options: the later one
        {"e.tif", &formats.none},      // an Extension stored in capitals never matches
        {"f.gif", &formats.none},
    };
    // Compares addresses: the result must be the very option object from the list handed in, not
    // an equal one from the profile's own data elements.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(QNImportEngine::FormatByExtension(name, formats), expected) << name;
}

TEST_F(ImportEngine, AFileThatFailsLeavesNoEntryNoThumbnailAndNoFile)
{
    QNTest::WriteFile(File("in/broken.jpg"), "this is no picture");
    QNTest::WriteFile(File("in/notes.txt"), "text");
    // Three ways to fail: a picture's name on other contents, an extension that is no picture
    // format, and a file that does not exist.
    for (const char* name : {"broken.jpg", "notes.txt", "missing.png"}) {
        EXPECT_FALSE(engine.ImportFile(Q(File(std::string("in/") + name).string()))) << name;
        // The message has to name the file, since a run over many files shows it to the user.
        EXPECT_NE(engine.LastFailure().indexOf(name), -1) << engine.LastFailure().toStdString();
    }
    EXPECT_EQ(Manager().CountAllImages(), 0);
    EXPECT_TRUE(FilesIn("repository").empty());
    EXPECT_TRUE(tray->added.empty());

    // A later import takes the next id; the failed ids hold no thumbnail.
    ASSERT_TRUE(engine.ImportFile(Q(Picture("good.png"))));
    const long id = LastAddedId();
    // Goes through every id below that of the good picture, so a thumbnail stored before its
    // import failed would be found here.
    for (long earlier = 1; earlier < id; ++earlier) {
        ByteBuffer bytes;
        Manager().LoadThumbnail(bytes, earlier);
        EXPECT_EQ(bytes.GetSize(), 0) << earlier;
    }
    EXPECT_EQ(Manager().CountAllImages(), 1);
}

TEST_F(ImportEngine, AFileThatLiesInTheRepositoryUnderTheNewPicturesNameIsNeverDeleted)
{
    ASSERT_TRUE(engine.ImportFile(Q(Picture("first.png"))));
    // The next id is foreseen so that a file can be laid under the name the engine is about to
    // use; the check of LastAddedId() below confirms the guess.
    const long next = LastAddedId() + 1;
    // A picture: taken where it lies.
    const std::string good = File("repository/" + ImageManager::RepositoryFileName(next, "png")).string();
    // 30 x 20 differs from the 64 x 48 that Picture() makes by default, so the width in the record
    // tells which file was imported.
    ASSERT_TRUE(Pattern(30, 20).save(Q(good)));
    const std::string bytes = Slurp(good);
    ASSERT_TRUE(engine.ImportFile(Q(good))) << engine.LastFailure().toStdString();
    EXPECT_EQ(LastAddedId(), next);
    // Source and destination are the same file here. A copy onto itself, or a clean-up of the
    // destination, would show as changed bytes.
    EXPECT_EQ(Slurp(good), bytes);
    EXPECT_EQ(Reloaded(next)->GetRecord()->GetWidth(), 30);

    // No picture: the import fails, and the file stays as it was.
    const std::string broken = File("repository/" + ImageManager::RepositoryFileName(next + 1, "png")).string();
    QNTest::WriteFile(broken, "no picture");
    EXPECT_FALSE(engine.ImportFile(Q(broken)));
    // Clearing up after a failed import may remove only what the import itself wrote, and this
    // file was there before it.
    EXPECT_EQ(Slurp(broken), "no picture");
    EXPECT_EQ(Manager().CountAllImages(), 2);
}

TEST_F(ImportEngine, OverspillPicturesStayWhereTheyAreWithAPreviewInTheRepository)
{
    fs::create_directories(File("volume"));
    const std::string a = File("volume/a.jpg").string();
    const std::string b = File("volume/b.png").string();
    ASSERT_TRUE(Pattern(1200, 900).save(Q(a), "JPEG"));
    ASSERT_TRUE(Pattern(300, 200).save(Q(b), "PNG"));
    QNTest::WriteFile(File("volume/bad.jpg"), "no picture");
    const std::string aBytes = Slurp(a);

    // Both options have to be set before ImportFile(); from then on the picture stays in its
    // folder and the repository receives a preview only.
    engine.SetImportAsOverspill(1);
    engine.SetOverspillVolume("DVD1");
    ASSERT_TRUE(engine.ImportFile(Q(a))) << engine.LastFailure().toStdString();
    const long first = LastAddedId();
    ASSERT_TRUE(engine.ImportFile(Q(b))) << engine.LastFailure().toStdString();
    const long second = LastAddedId();
    EXPECT_FALSE(engine.ImportFile(Q(File("volume/bad.jpg").string())));

    EXPECT_EQ(Slurp(a), aBytes);
    EXPECT_TRUE(fs::exists(File("volume/bad.jpg")));
    // Exactly two previews: the failed bad.jpg may not leave one, and neither original may be
    // copied in.
    EXPECT_EQ(FilesIn("repository"), (std::set<std::string>{ImageManager::PreviewFileName(first),
                                                             ImageManager::PreviewFileName(second)}));
    Image* image = Reloaded(first);
    ImageRecord* r = image->GetRecord();
    ASSERT_NE(image->GetStorage(), nullptr);
    EXPECT_EQ(image->GetStorage()->GetVolumeName(), "DVD1");
    // The storage holds the folder; the file's name is kept in the record, so one storage can
    // serve many pictures.
    EXPECT_EQ(fs::path(image->GetStorage()->GetPath()), File("volume"));
    EXPECT_EQ(r->GetPriorFileName(), "a.jpg");
    EXPECT_EQ(r->GetOverspillFileName(), "a.jpg");
    EXPECT_EQ(r->GetWidth(), 1200);
    // The size of the original on the volume, not that of the preview.
    EXPECT_EQ(r->GetFileSize(), fs::file_size(a));
    EXPECT_EQ(ThumbnailSize(first), QSize(100, 75));
    // One storage for the folder and volume.
    EXPECT_EQ(Manager().GetImageById(second)->GetStorage(), image->GetStorage());
    EXPECT_EQ(Manager().CountAllImages(), 2);
}

TEST_F(ImportEngine, ARunStopsAtTheFirstFailedFileAndSaysWhichItWas)
{
    const std::string a = Picture("a.png");
    QNTest::WriteFile(File("in/b.jpg"), "broken");
    const std::string c = Picture("c.png");
    // The good file after the broken one shows where the run ends: only a.png may arrive, although
    // c.png could have been imported.
    EXPECT_FALSE(engine.RunFileImport({Q(a), Q(File("in/b.jpg").string()), Q(c)}));
    EXPECT_EQ(tray->added.size(), 1u);
    EXPECT_EQ(Manager().CountAllImages(), 1);
    // Asked first (the answer No stops the run), then told.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find("b.jpg"), std::string::npos) << prompts[1];
    EXPECT_FALSE(ProgressWindowOpen());

    // Cleared so that the checks below see only the prompts of the second run, which must be
    // silent. The same engine has to work normally after a run that was stopped.
    prompts.clear();
    EXPECT_TRUE(engine.RunFileImport({Q(c)}));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Manager().CountAllImages(), 2);
    EXPECT_FALSE(ProgressWindowOpen());
}

// A file that cannot be read is asked about: skipped on Yes (the run goes on), the run stops
// on No; the report names every file not imported, those skipped and those never tried.
TEST_F(ImportEngine, AFileThatCannotBeReadIsSkippedOrStopsTheRunAsTheUserSays)
{
    const std::string a = Picture("a.png");
    QNTest::WriteFile(File("in/b.jpg"), "broken");
    const std::string c = Picture("c.png");
    QNTest::WriteFile(File("in/d.jpg"), "broken too");
    const std::string e = Picture("e.png");
    // The positions matter below: 1 and 3 are broken, while 4 is sound but comes after the stop.
    const QStringList list{Q(a), Q(File("in/b.jpg").string()), Q(c), Q(File("in/d.jpg").string()), Q(e)};

    // The answers are used up in order: Yes skips b.jpg and No stops at d.jpg, so e.png is never
    // tried.
    answers = {QMessageBox::Yes, QMessageBox::No};
    EXPECT_FALSE(engine.RunFileImport(list));
    EXPECT_EQ(Manager().CountAllImages(), 2); // a and c
    EXPECT_EQ(engine.NotImported(), (QStringList{list[1], list[3], list[4]}));
    // Two questions and then one report, which names the skipped, the refused and the untried file
    // together.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_NE(prompts[0].find("b.jpg"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[1].find("d.jpg"), std::string::npos) << prompts[1];
    for (const char* name : {"b.jpg", "d.jpg", "e.png"})
        EXPECT_NE(prompts[2].find(name), std::string::npos) << name << "\n" << prompts[2];
    EXPECT_FALSE(ProgressWindowOpen());

    // Skipping every one: the run goes to its end and still names what it left.
    prompts.clear();
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    // The result is false even though the run reached its end: true is kept for a run in which no
    // file of the list had to be skipped.
    EXPECT_FALSE(engine.RunFileImport({list[1], Q(Picture("f.png")), list[3]}));
    EXPECT_EQ(Manager().CountAllImages(), 3);
    EXPECT_EQ(engine.NotImported(), (QStringList{list[1], list[3]}));
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_NE(prompts[2].find("d.jpg"), std::string::npos) << prompts[2];
    // The report may not name a file that was imported.
    EXPECT_EQ(prompts[2].find("f.png"), std::string::npos) << prompts[2];

    // A run that goes through leaves nothing out.
    prompts.clear();
    EXPECT_TRUE(engine.RunFileImport({Q(Picture("g.png"))}));
    // The list belongs to the latest run, so the two files skipped before must be gone from it.
    EXPECT_TRUE(engine.NotImported().isEmpty());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(ImportEngine, ArchiveEntriesAreImportedFromAPrivateFolderAndHostileOnesRefused)
{
    // The bytes are read first and the loose files then deleted, so the pictures can reach the
    // repository only by way of the archive.
    const std::string jpeg = Slurp(Picture("a.jpg", 64, 48, "JPEG"));
    const std::string png = Slurp(Picture("b.png"));
    const std::string outside = File("outside.jpg").string();
    fs::remove(File("in/a.jpg"));
    fs::remove(File("in/b.png"));
    const std::string archive = File("in/pictures.ZIP").string();
    // Eleven entries: two good pictures, four that must be reported as failures, and five passed
    // over without a word. Among those five is __MACOSX/._a.jpg, whose extension alone would make
    // it a picture. Two entries have names that lead out of the folder, one by ../ and one by an
    // absolute path.
    WriteZip(archive, {{"a.jpg", jpeg},
                       {"readme.txt", "not a picture"},
                       {"__MACOSX/._a.jpg", "resource fork"},
                       {"photos/", ""},
                       {"photos/b.png", png},
                       {"a.qnm", "description"},
                       {"../escape.jpg", jpeg},
                       {outside, jpeg},
                       {"QNConfiguration.xml", "<overwritten/>"},
                       {"corrupt.png", png, true},
                       {"fake.jpg", "no picture in here"}});
    CorruptEntry(archive, "corrupt.png");
    const std::string configuration = Read("QNConfiguration.xml");
    // Taken after the archive was written, so the archive belongs to both lists and only files
    // made by the run can differ.
    const std::set<std::string> profileBefore = FilesIn(".");
    const std::set<std::string> foldersBefore = TemporaryImportFolders();
    const fs::path cwd = fs::current_path();

    // Overspill is switched on to show that archive entries ignore it: their unpacked files vanish
    // with the private folder, so a picture left where it lies would be lost. Storage 1 in the
    // record below confirms it.
    engine.SetImportAsOverspill(1);
    engine.SetOverspillVolume("Volume");
    ASSERT_TRUE(engine.RunFileImport({Q(archive)}));
    // The run may set the option aside for the archive but has to put it back for the caller.
    EXPECT_EQ(engine.IsImportAsOverspill(), 1);

    // The two pictures, in the repository.
    ASSERT_EQ(tray->added.size(), 2u);
    const std::string first = "image" + std::to_string(tray->added[0]) + ".jpg";
    const std::string second = "image" + std::to_string(tray->added[1]) + ".png";
    EXPECT_EQ(FilesIn("repository"), (std::set<std::string>{first, second}));
    EXPECT_EQ(Slurp(File("repository/" + first).string()), jpeg);
    EXPECT_EQ(Slurp(File("repository/" + second).string()), png);
    // Only the last part of photos/b.png is kept as the prior name.
    EXPECT_EQ(Reloaded(tray->added[1])->GetRecord()->GetPriorFileName(), "b.png");
    EXPECT_EQ(Manager().GetImageById(tray->added[0])->GetRecord()->GetStorageId(), 1);

    // Nothing written outside the private folder, nothing of the profile touched, the folder gone.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(File("escape.jpg")));
    EXPECT_FALSE(fs::exists(File("in/escape.jpg")));
    EXPECT_EQ(Read("QNConfiguration.xml"), configuration);
    std::set<std::string> profileAfter = FilesIn(".");
    // The two stored pictures are the only permitted change; with them taken out, the lists must
    // be equal.
    profileAfter.erase("repository/" + first);
    profileAfter.erase("repository/" + second);
    EXPECT_EQ(profileAfter, profileBefore);
    // The working directory belongs to the whole process, so unpacking may not leave it changed.
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(TemporaryImportFolders(), foldersBefore);
    EXPECT_TRUE(fs::exists(archive));

    // The refused and broken entries are listed once the run is over.
    ASSERT_EQ(engine.RunFailures().size(), 4) << engine.RunFailures().join("\n").toStdString();
    const std::string listed = engine.RunFailures().join("\n").toStdString();
    for (const char* name : {"../escape.jpg", "outside.jpg", "corrupt.png", "fake.jpg"})
        EXPECT_NE(listed.find(name), std::string::npos) << name << "\n" << listed;
    // Only the closing report: a bad entry in an archive brings no question, unlike a bad file in
    // the list, and the run still returns true.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("corrupt.png"), std::string::npos) << prompts[0];
    EXPECT_FALSE(ProgressWindowOpen());
}

TEST_F(ImportEngine, AnArchiveThatCannotBeOpenedEndsTheRun)
{
    QNTest::WriteFile(File("in/broken.zip"), "no zip");
    const std::string after = Picture("after.png");
    EXPECT_FALSE(engine.RunFileImport({Q(File("in/broken.zip").string()), Q(after)}));
    // after.png is sound but stands behind the archive in the list, so nothing at all may be
    // imported.
    EXPECT_EQ(Manager().CountAllImages(), 0);
    // Asked first (the answer No stops the run), then told.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find("broken.zip"), std::string::npos);
}

// Adds a SANE test device to the engine's fixture; the pages go to the engine as pictures in
// memory, with no source file and so no file name of their own.
class ScannedImport : public ImportEngine {
protected:
    void SetUp() override
    {
        // The base comes first because TearDown() puts back the prompt handler that is saved
        // there.
        ImportEngine::SetUp();
        QN_REQUIRE_TEST_SCANNER();
    }

    // Returns copies because the source is local: its pages are reached through pointers that
    // should not be used once it is gone.
    std::vector<RasterImage> Pages(std::vector<std::pair<std::string, std::string>> options)
    {
        QNTwainSource source;
        QNScanSettings settings;
        settings.device = "test:0";
        settings.options = std::move(options);
        source.SetSettings(settings);
        // EXPECT and not ASSERT, as gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. A failed scan shows up again in the caller's
        // check of the page count.
        EXPECT_EQ(source.Acquire(3), 1) << source.LastError();
        std::vector<RasterImage> pages;
        for (RasterImage* p : source.GetPages())
            pages.push_back(*p);
        return pages;
    }

    // Made with the fixture object and kept until it is destroyed, so it is in force before
    // SetUp() and during every scan.
    ScopedSaneConfig sane;
};

TEST_F(ScannedImport, FeederPagesBecomeJpegPicturesNamedAsTheUserSays)
{
    std::vector<RasterImage> pages = Pages({{"source", "Automatic Document Feeder"}});
    ASSERT_EQ(pages.size(), 10u);
    // Three pages are enough for a name, a cancelled name and another name.
    pages.resize(3);
    std::vector<QString> prompted;
    std::vector<QString> offered;
    int asked = 0;
    QNNameDialog::Handler previous = QNNameDialog::SetHandler(
        [&](QWidget*, const QString&, const QString& prompt, const QString& initial, QString& name) {
            prompted.push_back(prompt);
            offered.push_back(initial);
            ++asked;
            // Cancel refuses the name, not the page: the second picture is still imported, with an
            // empty prior name.
            if (asked == 2)
                return false; // Cancel
            name = QStringLiteral("page %1").arg(asked);
            return true;
        });
    engine.SetEnterFileNames(true);
    // The pointers lead into the vector pages, which must not be resized from here until the run
    // is over.
    std::vector<RasterImage*> pointers;
    for (RasterImage& p : pages)
        pointers.push_back(&p);
    // The result is only stored here and asserted after the old handler is back. The handler
    // refers to local variables, and an ASSERT that left the test earlier would leave it
    // installed.
    const bool done = engine.RunTwainImport(pointers);
    QNNameDialog::SetHandler(previous);
    ASSERT_TRUE(done) << engine.LastFailure().toStdString();

    ASSERT_EQ(tray->added.size(), 3u);
    ASSERT_EQ(prompted.size(), 3u);
    EXPECT_NE(prompted[2].indexOf("3"), -1) << prompted[2].toStdString();
    // Each prompt offers the last accepted name. The first has none to offer, and the cancelled
    // second one changes nothing, so the third still offers "page 1".
    EXPECT_EQ(offered, (std::vector<QString>{"", "page 1", "page 1"}));
    const std::vector<std::string> names = {"page 1", "", "page 3"};
    for (std::size_t i = 0; i < 3; ++i) {
        const long id = tray->added[i];
        const std::string stored = File("repository/image" + std::to_string(id) + ".jpg").string();
        ASSERT_TRUE(fs::exists(stored));
        EXPECT_EQ(ImageFileReader::ReadInfo(stored).bitsPerPixel, 24);
        ImageRecord* r = Reloaded(id)->GetRecord();
        EXPECT_EQ(r->GetPriorFileName(), names[i]);
        EXPECT_EQ(r->GetFormat(), Format(1));
        EXPECT_EQ(r->GetWidth(), 157);
        EXPECT_EQ(r->GetHeight(), 196);
        // The record keeps the 8 bits of the scanned page, while the JPEG written from it has 24.
        EXPECT_EQ(r->GetColorDepthLabel(), 8);
        EXPECT_EQ(r->GetCreationDateTime().GetDateText(), "2025-06-15");
        EXPECT_EQ(r->GetFileSize(), fs::file_size(stored));
        // 157 * 100 / 196 is 80.1, so the upright page gives 80 x 100.
        EXPECT_EQ(ThumbnailSize(id), QSize(80, 100));
    }
}

TEST_F(ScannedImport, PagesAreSavedIn24BitsAsTheSettingsSayAndKeepTheirDepthInTheRecord)
{
    Configuration().SetString("ConvertScanner", "image/png");
    // A page of one bit per pixel lies furthest from the 24 bits of the stored file, so a mix-up
    // of the two depths cannot go unnoticed.
    std::vector<RasterImage> pages = Pages({{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}});
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_TRUE(engine.ImportScannedImage(&pages[0], 0)) << engine.LastFailure().toStdString();
    const long id = LastAddedId();
    const std::string stored = File("repository/image" + std::to_string(id) + ".png").string();
    ASSERT_TRUE(fs::exists(stored));
    EXPECT_EQ(ImageFileReader::ReadInfo(stored).bitsPerPixel, 24);
    ImageRecord* r = Reloaded(id)->GetRecord();
    EXPECT_EQ(r->GetFormat(), Format(2));
    EXPECT_EQ(r->GetColorDepthLabel(), 1);
    // Entering names was not switched on, so there is no name to record.
    EXPECT_TRUE(r->GetPriorFileName().empty());

    // A format the writer does not know fails the page and leaves nothing.
    Configuration().SetString("ConvertScanner", "image/gif");
    EXPECT_FALSE(engine.ImportScannedImage(&pages[0], 1));
    // The index passed in counts from 0, the message from 1: page index 1 is reported as 2.
    EXPECT_NE(engine.LastFailure().indexOf("2"), -1);
    EXPECT_EQ(Manager().CountAllImages(), 1);
    // The picture and file counted here are those of the PNG import above.
    EXPECT_EQ(FilesIn("repository").size(), 1u);
}
