// The export engine on catalogued pictures in a temporary profile: names, sizes, copies and
// conversions, existing files, archives, a run that stops at a failing picture, and the
// overspill move with its storage records.

#include "export/ExportFixture.h"

#include "model/values/DateTime.h"
#include "export/QNExportEngine.h"
#include "support/HeldReader.h"
#include "support/MemoryAgainstRows.h"
#include "support/ShortBusyTimeout.h"
#include "files/QNLeftoverJournal.h"
#include "imaging/ImageFileWriter.h"
#include "controls/QNProgressWnd.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QNExportTest;
namespace fs = std::filesystem;

namespace {

class ExportEngine : public ExportFixture {
protected:
    // An engine over the pictures, aimed at "out".
    std::unique_ptr<QNExportEngine> Engine(std::vector<Image*> images)
    {
        auto engine = std::make_unique<QNExportEngine>(std::move(images));
        engine->SetTargetFolder(Out());
        return engine;
    }
    std::string Archive() const { return QNExportEngine::RunArchiveName(2025, 6, 15); }
};

// ---- Names and sizes

TEST(ExportSizes, LimitsKeepTheProportionsAndNeverEnlarge)
{
    const struct {
        int w, h, wl, hl, ew, eh;
    } cases[] = {
        {3000, 2000, 640, 480, 640, 426}, // 426.67 truncated
        {3000, 4000, 640, 480, 360, 480},
        {4000, 3000, 122, 96, 122, 91},   // the MMS preset
        {300, 200, 640, 480, 300, 200},   // smaller than both: as it is
        {3000, 2000, -1, 480, 720, 480},  // height only
        {3000, 2000, 800, -1, 800, 533},  // width only
        {3000, 2000, -1, -1, 3000, 2000},
    };
    for (const auto& c : cases) {
        int w = 0;
        int h = 0;
        QNExportEngine::LimitedSize(c.w, c.h, c.wl, c.hl, w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " in " << c.wl << "x" << c.hl;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " in " << c.wl << "x" << c.hl;
    }
}

TEST_F(ExportEngine, NamesBySchemeStayInsideTheFolder)
{
    Image* image = Catalogued("a.jpg");
    ASSERT_TRUE(image);
    const std::string id = Id(image);
    QNExportEngine engine({image});
    const struct {
        int scheme;
        std::string prior;
        std::string base;
        int index;
        std::string expected;
    } cases[] = {
        {0, "a.jpg", "", 0, id},
        {1, "holiday.2004.jpg", "", 0, "holiday.2004"},
        {1, "scan", "", 0, "scan"},
        {1, "", "", 0, id},
        {1, ".jpg", "", 0, id},                 // nothing before the dot: the id
        {1, "../../etc/passwd.jpg", "", 0, ".._.._etc_passwd"},
        {1, "dir\\x.png", "", 0, "dir_x"},
        {2, "", "image_", 0, "image_0001"},
        {2, "", "image_", 2, "image_0003"},
        {2, "", "image_", 9999, "image_10000"},
        {2, "", "", 4, "0005"},
        {2, "", "../up/", 0, ".._up_0001"},
    };
    for (const auto& c : cases) {
        image->GetRecord()->SetPriorFileName(c.prior);
        engine.SetNamingScheme(c.scheme);
        engine.SetBaseName(c.base);
        EXPECT_EQ(engine.MakeName(image, c.index), c.expected) << c.scheme << " " << c.prior << " " << c.base;
    }
}

TEST_F(ExportEngine, NegativeLimitsAreStoredAsNone)
{
    QNExportEngine engine;
    engine.SetWidthLimit(-5);
    engine.SetHeightLimit(0);
    EXPECT_EQ(engine.GetWidthLimit(), -1);
    EXPECT_EQ(engine.GetHeightLimit(), 0);
    EXPECT_EQ(LongToString(-15), "-15");
    EXPECT_EQ(LongToString(9876543210L), "9876543210");
    EXPECT_EQ(QNExportEngine::RunArchiveName(2004, 3, 7), "export-2004-03-07.zip");
}

// ---- Runs

TEST_F(ExportEngine, AFolderThatIsNotADirectoryWritesNothing)
{
    Image* image = Catalogued("a.jpg");
    // Missing, empty, a file.
    for (const std::string& folder : {Out("missing"), std::string(), File("QNConfiguration.xml").string()}) {
        auto engine = Engine({image});
        engine->SetTargetFolder(folder);
        EXPECT_FALSE(engine->RunExport()) << folder;
        EXPECT_FALSE(engine->ErrorsOccurred());
    }
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(OutFiles().empty());
}

TEST_F(ExportEngine, UnchangedFormatWithoutLimitsCopiesByteForByte)
{
    Image* jpeg = Catalogued("a.jpg");
    Image* png = Catalogued("b.png");
    auto engine = Engine({jpeg, png});
    ASSERT_TRUE(engine->RunExport());
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Id(jpeg) + ".jpg", Id(png) + ".png"}));
    EXPECT_EQ(Read("out/" + Id(jpeg) + ".jpg"), QNTest::ReadFile(jpeg->GetFilePath()));
    EXPECT_EQ(Read("out/" + Id(png) + ".png"), QNTest::ReadFile(png->GetFilePath()));
    EXPECT_FALSE(engine->ErrorsOccurred());
    // The catalogue's files stay where they were.
    EXPECT_TRUE(fs::exists(jpeg->GetFilePath()));
}

TEST_F(ExportEngine, ConversionsResizeAndReencode)
{
    Image* wide = Catalogued("wide.png", 300, 200);
    Image* small = Catalogued("small.png", 40, 30);
    auto engine = Engine({wide, small});
    engine->SetFormatOption(Format(1)); // JPEG
    engine->SetWidthLimit(150);
    ASSERT_TRUE(engine->RunExport());
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Id(wide) + ".jpg", Id(small) + ".jpg"}));
    EXPECT_EQ(SizeOf(Out(Id(wide) + ".jpg")), QSize(150, 100));
    // Smaller than the limit: not enlarged, but saved in the target format all the same.
    EXPECT_EQ(SizeOf(Out(Id(small) + ".jpg")), QSize(40, 30));
    EXPECT_EQ(Read("out/" + Id(small) + ".jpg").substr(0, 2), std::string("\xFF\xD8"));

    // The picture's own format with a limit: re-encoded in that format.
    fs::remove_all(Out());
    fs::create_directories(Out());
    auto own = Engine({wide});
    own->SetHeightLimit(50);
    ASSERT_TRUE(own->RunExport());
    EXPECT_EQ(SizeOf(Out(Id(wide) + ".png")), QSize(75, 50));
}

TEST_F(ExportEngine, MobilePresetGivesJpegInTheChosenSize)
{
    Image* image = Catalogued("big.png", 800, 600);
    auto engine = Engine({image});
    engine->SetExportType(QNExportEngine::Mobile);
    engine->SetMobileSize(QNExportEngine::Mms);
    engine->SetPackaging(QNExportEngine::OneArchive); // the preset makes separate files
    ASSERT_TRUE(engine->RunExport());
    EXPECT_EQ(engine->GetFormatOption(), Format(1));
    EXPECT_EQ(OutFiles(), std::set<std::string>{Id(image) + ".jpg"});
    EXPECT_EQ(SizeOf(Out(Id(image) + ".jpg")), QSize(122, 91));
}

TEST_F(ExportEngine, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    Image* image = Catalogued("a.jpg");
    const std::string name = Id(image);
    Write("out/" + name + ".jpg", "old");
    Write("out/" + name + ".jpg.qnm", "description");
    Write("out/" + name + "_1.jpg", "older");

    // No: the first free numbered name, counted on the scheme's name.
    answers = {QMessageBox::No};
    ASSERT_TRUE(Engine({image})->RunExport());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(name + ".jpg"), std::string::npos) << prompts[0];
    EXPECT_EQ(Read("out/" + name + ".jpg"), "old");
    EXPECT_EQ(Read("out/" + name + "_1.jpg"), "older");
    EXPECT_EQ(Read("out/" + name + "_2.jpg"), QNTest::ReadFile(image->GetFilePath()));

    // Yes: the file and its description file go.
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(Engine({image})->RunExport());
    EXPECT_EQ(Read("out/" + name + ".jpg"), QNTest::ReadFile(image->GetFilePath()));
    EXPECT_FALSE(fs::exists(Out(name + ".jpg.qnm")));
}

TEST_F(ExportEngine, ThePicturesOwnFileIsNeverOfferedForOverwriting)
{
    Image* image = Catalogued("a.jpg");
    // Exported into the repository under the very name of its file.
    auto engine = std::make_unique<QNExportEngine>(std::vector<Image*>{image});
    engine->SetTargetFolder(File("repository").string());
    engine->SetNamingScheme(QNExportEngine::ByPriorName);
    image->GetRecord()->SetPriorFileName("image" + Id(image) + ".jpg");
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(engine->RunExport());
    // No question; the run's report says where the picture went.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(engine->Notes().size(), 1);
    EXPECT_NE(prompts[0].find("image" + Id(image) + "_1.jpg"), std::string::npos) << prompts[0];
    EXPECT_TRUE(fs::exists(image->GetFilePath()));
    EXPECT_EQ(QNTest::ReadFile(File("repository/image" + Id(image) + "_1.jpg")), QNTest::ReadFile(image->GetFilePath()));
}

TEST_F(ExportEngine, AFileOfAnotherEntryIsNeverReplaced)
{
    Image* one = Catalogued("a.jpg", 64, 48);
    Image* two = Catalogued("b.jpg", 80, 60);
    const std::string fileOne = one->GetFilePath();
    const std::string bytesOne = QNTest::ReadFile(fileOne);
    const std::string bytesTwo = QNTest::ReadFile(two->GetFilePath());
    const std::string nameOne = "image" + Id(one) + ".jpg";
    auto intoRepository = [&] {
        auto engine = std::make_unique<QNExportEngine>(std::vector<Image*>{two});
        engine->SetTargetFolder(File("repository").string());
        engine->SetNamingScheme(QNExportEngine::ByPriorName);
        return engine;
    };

    // Picture two by the prior name of picture one's file, Yes to every question: picture
    // one's only copy stays, and the report names both files.
    two->GetRecord()->SetPriorFileName(nameOne);
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    auto engine = intoRepository();
    ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
    EXPECT_TRUE(QNTest::ReadFile(fileOne) == bytesOne) << "picture one's file changed";
    const std::string numbered = "image" + Id(one) + "_1.jpg";
    EXPECT_TRUE(QNTest::ReadFile(File("repository/" + numbered)) == bytesTwo) << numbered;
    ASSERT_EQ(prompts.size(), 1u);
    const std::string report = prompts[0];
    EXPECT_NE(report.find(nameOne), std::string::npos) << report;
    EXPECT_NE(report.find(numbered), std::string::npos) << report;
    EXPECT_EQ(report.find(XercesLabelFile::Instance().GetLabel("UIDialogExportConfirmOverwrite").substr(0, 8)),
              std::string::npos) << report;

    // The name stays taken while the file is away; a name no entry holds is offered as ever.
    prompts.clear();
    fs::rename(fileOne, File("aside.jpg"));
    ASSERT_TRUE(intoRepository()->RunExport());
    EXPECT_FALSE(fs::exists(fileOne));
    EXPECT_TRUE(fs::exists(File("repository/image" + Id(one) + "_2.jpg")));
    fs::rename(File("aside.jpg"), fileOne);

    prompts.clear();
    const std::string stale = "image" + std::to_string(two->GetImageId() + 50) + ".jpg";
    Write("repository/" + stale, "left over");
    two->GetRecord()->SetPriorFileName(stale);
    answers = {QMessageBox::Yes};
    auto replacing = intoRepository();
    ASSERT_TRUE(replacing->RunExport());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(stale), std::string::npos) << prompts[0];
    EXPECT_TRUE(replacing->Notes().isEmpty());
    EXPECT_TRUE(Read("repository/" + stale) == bytesTwo) << stale;
    EXPECT_TRUE(QNTest::ReadFile(fileOne) == bytesOne) << "picture one's file changed";
}

TEST_F(ExportEngine, ACopyNeverWritesThroughWhatLiesAtItsTemporaryName)
{
    Image* image = Catalogued("a.jpg");
    Write("elsewhere.txt", "keep");
    fs::create_symlink(File("elsewhere.txt"), Out(Id(image) + ".jpg.exporting"));
    ASSERT_TRUE(Engine({image})->RunExport());
    EXPECT_EQ(Read("elsewhere.txt"), "keep");
    EXPECT_EQ(Read("out/" + Id(image) + ".jpg"), QNTest::ReadFile(image->GetFilePath()));
    EXPECT_TRUE(fs::is_symlink(Out(Id(image) + ".jpg.exporting")));
    EXPECT_FALSE(fs::exists(Out(Id(image) + ".jpg.exporting1")));
}

TEST_F(ExportEngine, ArchivePerPictureLeavesOnlyTheArchives)
{
    Image* a = Catalogued("a.jpg");
    Image* b = Catalogued("b.png");
    auto engine = Engine({a, b});
    engine->SetPackaging(QNExportEngine::ArchivePerPicture);
    ASSERT_TRUE(engine->RunExport());
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Id(a) + ".jpg.zip", Id(b) + ".png.zip"}));
    EXPECT_EQ(Entries(Out(Id(a) + ".jpg.zip")), std::vector<std::string>{Id(a) + ".jpg"});

    // An archive of that name counts as an existing file: asked, and kept on No.
    answers = {QMessageBox::No};
    auto again = Engine({a});
    again->SetPackaging(QNExportEngine::ArchivePerPicture);
    ASSERT_TRUE(again->RunExport());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(fs::exists(Out(Id(a) + ".jpg.zip")));
    EXPECT_EQ(Entries(Out(Id(a) + "_1.jpg.zip")), std::vector<std::string>{Id(a) + "_1.jpg"});
}

TEST_F(ExportEngine, OneArchiveForTheRun)
{
    Image* a = Catalogued("a.jpg");
    Image* b = Catalogued("b.png");
    auto engine = Engine({a, b});
    engine->SetPackaging(QNExportEngine::OneArchive);
    engine->SetNamingScheme(QNExportEngine::BySequence);
    ASSERT_TRUE(engine->RunExport());
    EXPECT_EQ(OutFiles(), std::set<std::string>{Archive()});
    EXPECT_EQ(Entries(Out(Archive())), (std::vector<std::string>{"image_0001.jpg", "image_0002.png"}));

    // A second run of the day asks before the archive is replaced.
    answers = {QMessageBox::No};
    auto second = Engine({b});
    second->SetPackaging(QNExportEngine::OneArchive);
    ASSERT_TRUE(second->RunExport());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(Archive()), std::string::npos);
    EXPECT_EQ(Entries(Out(Archive())).size(), 2u);
    EXPECT_EQ(Entries(Out("export-2025-06-15_1.zip")), std::vector<std::string>{Id(b) + ".png"});

    answers = {QMessageBox::Yes};
    auto third = Engine({a});
    third->SetPackaging(QNExportEngine::OneArchive);
    ASSERT_TRUE(third->RunExport());
    EXPECT_EQ(Entries(Out(Archive())), std::vector<std::string>{Id(a) + ".jpg"});

    // Two pictures of one name, the second replacing the first: one entry.
    fs::remove_all(Out());
    fs::create_directories(Out());
    a->GetRecord()->SetPriorFileName("same.jpg");
    b->GetRecord()->SetPriorFileName("same.png");
    b->GetRecord()->SetFormat(Format(1));
    fs::copy_file(File("in/a.jpg"), b->GetFilePath());
    answers = {QMessageBox::Yes};
    auto same = Engine({a, b});
    same->SetPackaging(QNExportEngine::OneArchive);
    same->SetNamingScheme(QNExportEngine::ByPriorName);
    ASSERT_TRUE(same->RunExport());
    EXPECT_EQ(Entries(Out(Archive())), std::vector<std::string>{"same.jpg"});
    EXPECT_EQ(OutFiles(), std::set<std::string>{Archive()});

    // No pictures: still an archive, with no entries.
    fs::remove_all(Out());
    fs::create_directories(Out());
    auto empty = Engine({});
    empty->SetPackaging(QNExportEngine::OneArchive);
    ASSERT_TRUE(empty->RunExport());
    EXPECT_EQ(OutFiles(), std::set<std::string>{Archive()});
    EXPECT_TRUE(Entries(Out(Archive())).empty());
}

// Everything in the target folder, folders and hidden entries included.
std::set<std::string> EverythingIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// A zip export writes only its archive: a loose file of the user's of the very name of an
// exported picture is neither asked about, replaced, packed nor removed.
TEST_F(ExportEngine, AZipExportLeavesTheUsersFilesAlone)
{
    Image* image = Catalogued("a.jpg");
    image->GetRecord()->SetPriorFileName("Flow.jpg");
    const std::string bytes = QNTest::ReadFile(image->GetFilePath());
    const struct {
        int packaging;
        std::string archive;
    } cases[] = {{QNExportEngine::OneArchive, Archive()}, {QNExportEngine::ArchivePerPicture, "Flow.jpg.zip"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packaging);
        fs::remove_all(Out());
        fs::create_directories(Out());
        Write("out/Flow.jpg", "mine");
        Write("out/Flow.jpg.qnm", "my description");
        prompts.clear();
        answers = {QMessageBox::Yes, QMessageBox::Yes};
        auto engine = Engine({image});
        engine->SetPackaging(c.packaging);
        engine->SetNamingScheme(QNExportEngine::ByPriorName);
        ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        EXPECT_EQ(Read("out/Flow.jpg"), "mine");
        EXPECT_EQ(Read("out/Flow.jpg.qnm"), "my description");
        EXPECT_EQ(EverythingIn(Out()), (std::set<std::string>{"Flow.jpg", "Flow.jpg.qnm", c.archive}));
        EXPECT_EQ(Entries(Out(c.archive)), std::vector<std::string>{"Flow.jpg"});
        const std::string extracted = File("extracted").string();
        fs::create_directories(extracted);
        QNZipArchive zip(Out(c.archive));
        ASSERT_TRUE(zip.OpenForReading());
        ASSERT_TRUE(zip.GoToFirstEntry());
        ASSERT_TRUE(zip.ExtractCurrentEntry(extracted));
        zip.Close();
        EXPECT_TRUE(QNTest::ReadFile(extracted + "/Flow.jpg") == bytes) << "the archive holds another file";
        fs::remove_all(extracted);
    }
}

// A run of one archive that stops at a failing picture leaves the pictures written before it
// loose, beside the user's files and under free names.
TEST_F(ExportEngine, AStoppedZipExportKeepsItsFilesBesideTheUsers)
{
    Image* first = Catalogued("a.jpg");
    Image* failing = Catalogued("b.jpg");
    first->GetRecord()->SetPriorFileName("Flow.jpg");
    fs::remove(failing->GetFilePath());
    Write("out/Flow.jpg", "mine");
    auto engine = Engine({first, failing});
    engine->SetPackaging(QNExportEngine::OneArchive);
    engine->SetNamingScheme(QNExportEngine::ByPriorName);
    EXPECT_FALSE(engine->RunExport());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(XercesLabelFile::Instance().GetLabel("UIDialogExportErrorsOccured"), 0), 0u);
    EXPECT_EQ(Read("out/Flow.jpg"), "mine");
    EXPECT_TRUE(Read("out/Flow_1.jpg") == QNTest::ReadFile(first->GetFilePath()));
    EXPECT_EQ(EverythingIn(Out()), (std::set<std::string>{"Flow.jpg", "Flow_1.jpg"}));
}

TEST_F(ExportEngine, AFailingPictureStopsTheRun)
{
    for (int packaging : {0, 1, 2}) {
        SCOPED_TRACE(packaging);
        fs::remove_all(Out());
        fs::create_directories(Out());
        std::vector<Image*> images;
        for (int i = 0; i < 5; ++i)
            images.push_back(Catalogued("p" + std::to_string(packaging) + std::to_string(i) + ".jpg"));
        fs::remove(images[2]->GetFilePath());
        prompts.clear();
        auto engine = Engine(images);
        engine->SetPackaging(packaging);
        EXPECT_FALSE(engine->RunExport());
        EXPECT_TRUE(engine->ErrorsOccurred());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].rfind(XercesLabelFile::Instance().GetLabel("UIDialogExportErrorsOccured"), 0), 0u);
        EXPECT_NE(prompts[0].find(Id(images[2])), std::string::npos) << prompts[0];
        const std::string suffix = packaging == 2 ? ".jpg.zip" : ".jpg";
        EXPECT_EQ(OutFiles(), (std::set<std::string>{Id(images[0]) + suffix, Id(images[1]) + suffix}));
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QNProgressWnd*>(w) && w->isVisible());
    }
}

// An export is not cancelled: a close of the progress window is refused, the window stays up
// over the disabled owner, and the run exports every picture.
TEST_F(ExportEngine, AProgressWindowThatIsClosedStaysUpUntilTheLastPicture)
{
    for (int packaging : {0, 1, 2}) {
        SCOPED_TRACE(packaging);
        fs::remove_all(Out());
        fs::create_directories(Out());
        std::vector<Image*> images;
        for (int i = 0; i < 3; ++i)
            images.push_back(Catalogued("c" + std::to_string(packaging) + std::to_string(i) + ".jpg"));
        prompts.clear();
        QWidget owner;
        owner.show();
        auto engine = Engine(images);
        engine->SetOwner(&owner);
        engine->SetPackaging(packaging);
        int closes = 0;
        bool wasModal = false;
        bool stayedUp = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QNProgressWnd*>(w); progress && progress->isVisible()) {
                    progress->close();
                    ++closes;
                    stayedUp = progress->isVisible() && !progress->IsCancelled();
                    wasModal = !owner.isEnabled();
                }
        });
        EXPECT_TRUE(engine->RunExport());
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(stayedUp);
        EXPECT_TRUE(wasModal);
        EXPECT_FALSE(engine->ErrorsOccurred());
        EXPECT_TRUE(prompts.empty());
        std::vector<std::string> names;
        std::set<std::string> files;
        for (Image* image : images) {
            names.push_back(Id(image) + ".jpg");
            files.insert(packaging == 2 ? names.back() + ".zip" : names.back());
        }
        if (packaging == QNExportEngine::OneArchive) {
            EXPECT_EQ(OutFiles(), std::set<std::string>{Archive()});
            EXPECT_EQ(Entries(Out(Archive())), names);
        } else {
            EXPECT_EQ(OutFiles(), files);
        }
        EXPECT_TRUE(owner.isEnabled());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QNProgressWnd*>(w) && w->isVisible());
    }
}

TEST_F(ExportEngine, AFormatWithoutWriterFailsThePicture)
{
    Image* image = Catalogued("a.jpg");
    // A picture whose own format is the not-set option: copied as it is without limits,
    // refused once a limit asks for a conversion.
    image->GetRecord()->SetFormat(Format(0));
    fs::copy_file(File("in/a.jpg"), image->GetFilePath());
    auto engine = Engine({image});
    engine->SetWidthLimit(10);
    EXPECT_FALSE(engine->RunExport());
    EXPECT_NE(engine->LastFailure().toStdString().find("Not set"), std::string::npos);
    EXPECT_TRUE(OutFiles().empty());
}

// ---- Overspill

TEST_F(ExportEngine, OverspillMovesTheFilesAndKeepsTheEntries)
{
    Image* a = Catalogued("a.jpg");
    Image* b = Catalogued("b.png");
    const std::string oldA = a->GetFilePath();
    const std::string oldB = b->GetFilePath();
    const std::string bytesA = QNTest::ReadFile(oldA);
    const std::size_t storagesBefore = Manager().GetStorages().size();
    auto engine = Engine({a, b});
    engine->SetExportType(QNExportEngine::Overspill);
    engine->SetVolumeName("Disc 1");
    engine->SetFormatOption(Format(1));    // the preset keeps each picture's format
    engine->SetWidthLimit(10);             // and takes the limits away
    ASSERT_TRUE(engine->RunExport());

    EXPECT_EQ(OutFiles(), (std::set<std::string>{Id(a) + ".jpg", Id(b) + ".png"}));
    EXPECT_EQ(Read("out/" + Id(a) + ".jpg"), bytesA);
    EXPECT_FALSE(fs::exists(oldA));
    EXPECT_FALSE(fs::exists(oldB));
    // The previews in the repository are made from the moved files.
    EXPECT_TRUE(fs::exists(File("repository/" + ImageManager::PreviewFileName(a->GetImageId()))));

    // One storage for the folder of the volume, both pictures on it, as the catalogue says.
    const long idA = a->GetImageId();
    const long idB = b->GetImageId();
    EXPECT_EQ(Manager().GetStorages().size(), storagesBefore + 1);
    Image* reloadedA = Reloaded(idA);
    Image* reloadedB = Manager().GetImageById(idB);
    ASSERT_TRUE(reloadedA->GetStorage());
    EXPECT_EQ(reloadedA->GetStorage()->GetVolumeName(), "Disc 1");
    EXPECT_EQ(reloadedA->GetStorage()->GetPath(), Out());
    EXPECT_EQ(reloadedA->GetStorage(), reloadedB->GetStorage());
    EXPECT_EQ(reloadedA->GetRecord()->GetOverspillFileName(), std::to_string(idA) + ".jpg");
    EXPECT_EQ(reloadedA->GetFilePath(), Out(std::to_string(idA) + ".jpg"));
}

TEST_F(ExportEngine, AFailedOverspillMoveLeavesThePictureWhereItWas)
{
    Image* image = Catalogued("a.jpg");
    const std::string old = image->GetFilePath();
    const std::string bytes = QNTest::ReadFile(old);
    const long id = image->GetImageId();

    // The place cannot be made free (a folder that is not empty bears the name; the user
    // said to replace it).
    fs::create_directories(Out(Id(image) + ".jpg/x"));
    answers = {QMessageBox::Yes};
    auto engine = Engine({image});
    engine->SetExportType(QNExportEngine::Overspill);
    engine->SetVolumeName("Disc 1");
    EXPECT_FALSE(engine->RunExport());
    EXPECT_TRUE(engine->ErrorsOccurred());
    EXPECT_EQ(QNTest::ReadFile(old), bytes);
    EXPECT_TRUE(fs::is_directory(Out(Id(image) + ".jpg")));
    EXPECT_TRUE(Reloaded(id)->GetStorage()->IsRepository());

    // The storage cannot be recorded (the catalogue is gone): the copy goes, the file stays.
    // (Reloaded dropped the cache: the old pointer is gone, the id stays.)
    fs::remove_all(Out(std::to_string(id) + ".jpg"));
    image = Manager().GetImageById(id);
    auto second = Engine({image});
    second->SetExportType(QNExportEngine::Overspill);
    second->SetVolumeName("Disc 2");
    Database::Disconnect();
    EXPECT_FALSE(second->RunExport());
    ASSERT_TRUE(Database::Connect());
    EXPECT_EQ(QNTest::ReadFile(old), bytes);
    EXPECT_FALSE(fs::exists(Out(Id(image) + ".jpg")));
    EXPECT_TRUE(image->GetStorage()->IsRepository());
    EXPECT_TRUE(Reloaded(id)->GetStorage()->IsRepository());
}

TEST_F(ExportEngine, AnOverspillMoveNeverTakesTheFileOrNameOfAnotherEntry)
{
    // Two pictures that both came from a "holiday.jpg".
    Image* first = Catalogued("holiday.jpg", 64, 48);
    Image* second = Catalogued("holiday.jpg", 80, 60);
    ASSERT_TRUE(first && second);
    const long firstId = first->GetImageId();
    const long secondId = second->GetImageId();
    const std::string firstBytes = QNTest::ReadFile(first->GetFilePath());
    const std::string secondBytes = QNTest::ReadFile(second->GetFilePath());
    ASSERT_NE(firstBytes, secondBytes);
    auto move = [&](std::vector<Image*> images) {
        auto engine = Engine(std::move(images));
        engine->SetExportType(QNExportEngine::Overspill);
        engine->SetVolumeName("Holiday disc");
        engine->SetNamingScheme(QNExportEngine::ByPriorName);
        return engine;
    };

    answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    auto engine = move({first, second});
    ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
    EXPECT_EQ(OutFiles(), (std::set<std::string>{"holiday.jpg", "holiday_1.jpg"}));
    // Not asked: the report tells.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("holiday_1.jpg"), std::string::npos) << prompts[0];
    EXPECT_EQ(engine->Notes().size(), 1);

    // A third one, while the first one's file is not there (its disc is elsewhere): the name
    // is still the first one's.
    Image* third = Catalogued("holiday.jpg", 50, 50);
    const long thirdId = third->GetImageId();
    const std::string thirdBytes = QNTest::ReadFile(third->GetFilePath());
    fs::rename(Out("holiday.jpg"), File("aside.jpg"));
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(move({third})->RunExport());
    fs::rename(File("aside.jpg"), Out("holiday.jpg"));

    // Each entry names its own file, which holds its own picture.
    const struct {
        long id;
        std::string name;
        const std::string& bytes;
    } expected[] = {{firstId, "holiday.jpg", firstBytes}, {secondId, "holiday_1.jpg", secondBytes},
                    {thirdId, "holiday_2.jpg", thirdBytes}};
    Reloaded(firstId);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        Image* image = Manager().GetImageById(e.id);
        EXPECT_EQ(image->GetRecord()->GetOverspillFileName(), e.name);
        EXPECT_EQ(image->GetStorage()->GetVolumeName(), "Holiday disc");
        EXPECT_TRUE(QNTest::ReadFile(image->GetFilePath()) == e.bytes) << "another picture in " << e.name;
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage"), "2");
}

TEST_F(ExportEngine, AFailedOverspillTransactionLeavesThePictureAndNoStorage)
{
    // Each trigger makes one statement of the move's transaction fail.
    const struct {
        const char* statement;
        const char* trigger;
    } cases[] = {
        {"storage row", "BEFORE INSERT ON QNStorage"},
        {"picture's file name", "BEFORE UPDATE OF overspillFileName ON QNImage"},
        {"picture's storage", "BEFORE UPDATE OF storageId ON QNImage WHEN NEW.storageId <> OLD.storageId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        Image* image = Catalogued("a.jpg");
        const long id = image->GetImageId();
        const std::string old = image->GetFilePath();
        const std::string bytes = QNTest::ReadFile(old);
        const std::size_t storages = Manager().GetStorages().size();
        Exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        auto engine = Engine({image});
        engine->SetExportType(QNExportEngine::Overspill);
        engine->SetVolumeName("Disc 1");
        EXPECT_FALSE(engine->RunExport());
        EXPECT_NE(engine->LastFailure().toStdString().find("refused"), std::string::npos)
            << engine->LastFailure().toStdString();
        Exec("DROP TRIGGER refuse;");

        // The file where it was, no copy, the rows and memory as before.
        EXPECT_TRUE(QNTest::ReadFile(old) == bytes) << old;
        EXPECT_TRUE(OutFiles().empty());
        EXPECT_EQ(Value("SELECT storageId || '|' || overspillFileName FROM QNImage WHERE imageId = " +
                        std::to_string(id)),
                  "1|");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage"), "1");
        EXPECT_TRUE(image->GetStorage()->IsRepository());
        EXPECT_EQ(image->GetRecord()->GetStorageId(), 1);
        EXPECT_EQ(image->GetRecord()->GetOverspillFileName(), "");
        EXPECT_EQ(image->GetFilePath(), old);
        EXPECT_EQ(Manager().GetStorages().size(), storages);
        EXPECT_FALSE(Manager().StorageNameExists("Disc 1"));

        // Nothing stands in the way of the same move now.
        prompts.clear();
        auto again = Engine({image});
        again->SetExportType(QNExportEngine::Overspill);
        again->SetVolumeName("Disc 1");
        ASSERT_TRUE(again->RunExport()) << again->LastFailure().toStdString();
        EXPECT_FALSE(fs::exists(old));
        Image* moved = Reloaded(id);
        EXPECT_EQ(moved->GetStorage()->GetVolumeName(), "Disc 1");
        EXPECT_TRUE(QNTest::ReadFile(moved->GetFilePath()) == bytes) << moved->GetFilePath();
        EXPECT_EQ(Manager().GetStorages().size(), storages + 1);

        // Ready for the next case: back to an empty catalogue of storages.
        Exec("DELETE FROM QNImage; DELETE FROM QNThumbnail; DELETE FROM QNStorage WHERE storageId <> 1;");
        ImageManager::ResetInstance();
        fs::remove_all(Out());
        fs::create_directories(Out());
        for (const auto& e : fs::directory_iterator(File("repository")))
            fs::remove(e.path());
        prompts.clear();
    }
}

// Another program's read transaction makes the move's commit fail: the picture stays on its
// storage in memory as in the rows, and the storage made for the volume leaves the manager with
// its id, so that the next storage (which gets that id in the catalogue) is nobody else's.
TEST_F(ExportEngine, AnOverspillMoveThatAReaderBlocksLeavesNoStorageBehind)
{
    Image* image = Catalogued("a.jpg");
    Image* other = Catalogued("b.jpg");
    const std::string old = image->GetFilePath();
    const std::string bytes = QNTest::ReadFile(old);
    QNTest::ShortBusyTimeout timeout;
    {
        QNTest::HeldReader reader(Database::ReadSetting("DatabasePath"));
        auto engine = Engine({image});
        engine->SetExportType(QNExportEngine::Overspill);
        engine->SetVolumeName("Disc 1");
        EXPECT_FALSE(engine->RunExport());
    }
    EXPECT_TRUE(QNTest::ReadFile(old) == bytes) << old;
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_TRUE(image->GetStorage()->IsRepository());
    EXPECT_EQ(image->GetRecord()->GetOverspillFileName(), "");
    EXPECT_FALSE(image->IsDirty());
    EXPECT_FALSE(Manager().StorageNameExists("Disc 1"));
    EXPECT_EQ(QNTest::MemoryAgainstRows({image, other}), "");

    // The other picture's move makes the next storage; the first picture is not on it.
    prompts.clear();
    auto engine = Engine({other});
    engine->SetExportType(QNExportEngine::Overspill);
    engine->SetVolumeName("Disc 2");
    ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
    EXPECT_EQ(other->GetStorage()->GetVolumeName(), "Disc 2");
    EXPECT_TRUE(image->GetStorage()->IsRepository());
    EXPECT_EQ(image->GetFilePath(), old);
    EXPECT_EQ(QNTest::MemoryAgainstRows({image, other}), "");
}

} // namespace

// The writer's file beside a converted picture and the private folder of a zip export are
// named from templates: what a killed export made from a noted template goes at the next
// start, the private folder with what it holds, and so do the files the writers make beside
// the writer's file while they fill it (its comments' copy, a JPEG header's rewrite); names
// the template does not give stay.
TEST_F(ExportEngine, TheLeftoverNoteNamesWhatWasMadeFromATemplate)
{
    const std::string journal = File("leftovers").string();
    QNLeftoverJournal::SetPath(journal);
    struct Unset {
        ~Unset() { QNLeftoverJournal::SetPath(std::string()); }
    } unset;

    const std::string writerTemplate = ImageFileWriter::TemporaryTemplate(Out("x.jpg"));
    EXPECT_EQ(writerTemplate, Out(".x.jpg.XXXXXX"));
    fs::create_directories(Out(".qnexport-q1W2e3"));
    for (const char* name : {".x.jpg.AbC123", ".x.jpg.zzzzzz", ".x.jpg.AbC12", ".x.jpg.AbC1234",
                             ".x.jpg.Ab-123", ".y.jpg.AbC123", "x.jpg", ".qnexport-q1W2e",
                             ".qnexport-q1W2e3/7.jpg", ".qnexport-q1W2e3/.7.jpg.abcdef", ".x.jpg.AbC123.comment",
                             "..x.jpg.AbC123.dEf456", "...x.jpg.AbC123.dEf456.gHi789.comment", ".x.jpg.AbC123.txt",
                             "..x.jpg.AbC123.dEf45", "x.jpg.AbC123.comment", ".x.jpg.AbC123.segments"})
        QNTest::WriteFile(Out(name), name);
    QNLeftoverJournal::NoteTemplate(writerTemplate);
    QNLeftoverJournal::NoteTemplate(Out(".qnexport-XXXXXX"));
    QNLeftoverJournal::NoteTemplate(Out("short.XXX")); // no template the program makes

    EXPECT_EQ(QNLeftoverJournal::CleanUp(false), 7);
    EXPECT_EQ(OutFiles(), (std::set<std::string>{".x.jpg.AbC12", ".x.jpg.AbC1234", ".x.jpg.Ab-123", ".y.jpg.AbC123",
                                                 "x.jpg", ".qnexport-q1W2e", ".x.jpg.AbC123.txt",
                                                 "..x.jpg.AbC123.dEf45", "x.jpg.AbC123.comment"}));
    EXPECT_FALSE(fs::exists(Out(".qnexport-q1W2e3")));
    EXPECT_EQ(QNTest::ReadFile(journal), "");
}

// What a killed export noted: its temporary copies go at the next start, and an old file of a
// moved picture goes when no entry names it any more (the move's commit came); one that an
// entry still names (the commit never came) stays. A run that ends leaves the note empty.
TEST_F(ExportEngine, TheLeftoverNoteNamesWhatAKilledExportLeft)
{
    const std::string journal = File("leftovers").string();
    QNLeftoverJournal::SetPath(journal);
    struct Unset {
        ~Unset() { QNLeftoverJournal::SetPath(std::string()); }
    } unset;

    Image* a = Catalogued("a.jpg");
    const std::string named = a->GetFilePath();
    const std::string moved = File("repository/image999.jpg").string();
    QNTest::WriteFile(moved, "the old file of a picture that moved");
    for (const char* name : {"x.jpg.exporting", "x.jpg.exporting2", "x.jpg", "x.jpg.exportingA"})
        QNTest::WriteFile(Out(name), name);
    QNLeftoverJournal::NoteTemporary(Out("x.jpg"), ".exporting");
    QNLeftoverJournal::NoteRemovalAfterCommit(named);
    QNLeftoverJournal::NoteRemovalAfterCommit(moved);
    QNTest::WriteFile(journal, QNTest::ReadFile(journal) + "R\t"); // a line the kill cut short

    // After a recovery the old files stay: the restored catalogue may not know their pictures.
    const std::string note = QNTest::ReadFile(journal);
    EXPECT_EQ(QNLeftoverJournal::CleanUp(false), 2);
    EXPECT_TRUE(fs::exists(moved));
    QNTest::WriteFile(journal, note);
    EXPECT_EQ(QNLeftoverJournal::CleanUp(true), 1);
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_TRUE(fs::exists(named));
    EXPECT_EQ(OutFiles(), (std::set<std::string>{"x.jpg", "x.jpg.exportingA"}));
    EXPECT_EQ(QNTest::ReadFile(journal), "");

    auto engine = Engine({a});
    engine->SetExportType(QNExportEngine::Overspill);
    engine->SetVolumeName("Disc 1");
    ASSERT_TRUE(engine->RunExport());
    EXPECT_EQ(QNTest::ReadFile(journal), "");
    EXPECT_FALSE(fs::exists(named));
}
