// The export on a full disk and over files the user chose to replace: an old file or archive
// stays until its successor is whole, a failure is told with what the folder holds, and names
// on a volume that ignores case are compared as that volume compares them.

#include "export/ExportFixture.h"

#include "export/QNExportArchive.h"
#include "export/QNExportEngine.h"
#include "export/QNVolumeNameCase.h"
#include "model/records/Author.h"
#include "model/values/DateTime.h"
#include "support/ExfatVolume.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace QNExportTest;
namespace fs = std::filesystem;

namespace {

// The largest file this process may write while it lives (a full volume): a write past it
// fails with EFBIG.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process. Once it is ignored, a write past the limit returns an error that the export can
    // handle.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Starting from the current values keeps the hard limit as it was. Lowering the soft one
        // alone lets an unprivileged process raise it again in the destructor.
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit goes back up before the signal regains its old
        // handling, so no write meets the low limit while the signal could end the process.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
    }

private:
    rlimit m_previous{};
    void (*m_previousSignal)(int) = nullptr;
};

class ExportReplace : public ExportFixture {
protected:
    // The forced answer is static state that would outlive the test and reach later ones, such as
    // the probe test, which needs the real answer. Teardown also runs after a failed ASSERT has
    // left the test body early.
    void TearDown() override
    {
        QNVolumeNameCase::SetAnswerForTests(-1);
        ExportFixture::TearDown();
    }
    // Builds an engine aimed at the fixture's output folder. A caller may still override settings
    // before the run, as the exFAT archive test does with the target folder.
    std::unique_ptr<QNExportEngine> Engine(std::vector<Image*> images, int packaging)
    {
        auto engine = std::make_unique<QNExportEngine>(std::move(images));
        engine->SetTargetFolder(Out());
        engine->SetPackaging(packaging);
        return engine;
    }
    // Gives the name a one-archive run chooses for the current date. Tests use it to plant a file
    // there beforehand or to find the result, so this call and the run must see the same day.
    static std::string Today()
    {
        const DateTime now(DateTime::Now);
        return QNExportEngine::RunArchiveName(now.GetYear(), now.GetMonth(), now.GetDay());
    }
    // A picture of noise (which deflate cannot shrink) made and imported; its entry.
    Image* Noise(const std::string& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        // The fixed seed makes the same pixels on each call with the same size, so file sizes, and
        // the limits derived from them, do not vary between runs.
        unsigned state = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1103515245u + 12345u;
                // The low bits of this generator repeat quickly (the lowest one just alternates),
                // which deflate could exploit. The shift drops the lowest eight bits and leaves
                // 24, one byte for each colour channel.
                image.setPixel(x, y, state >> 8);
            }
        const std::string path = File("in/" + name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        QNImportEngine engine;
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        // The import reports the new entry through the tray, so the last id added is this picture.
        // The checks above do not stop the helper, so a failed import can end in null here.
        return tray->added.empty() ? nullptr : Manager().GetImageById(tray->added.back());
    }
    static std::uintmax_t SizeOfFile(const std::string& path) { return fs::file_size(path); }
    static std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }
    // Everything in the target folder, hidden entries included.
    std::set<std::string> Everything() const
    {
        // The directory iterator leaves out just the dot and dot-dot entries, so a temporary file
        // that an export left behind appears here and breaks the exact comparisons in the tests.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Out()))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(ExportReplace, ARunArchiveThatCannotBeWrittenIsToldAndKeepsTheOldOneAndThePictures)
{
    Image* a = Catalogued("a.png", 300, 200);
    Image* b = Catalogued("b.png", 200, 300);
    const std::string archive = Today();
    Write("out/" + archive, "the earlier archive");
    // The limit applies to each file, not to their sum. With pictures of 5000 and 4000 bytes it
    // would be 5000: each loose copy fits, but an archive of about 9000 does not, since PNG data
    // is already deflated and hardly shrinks again.
    const rlim_t limit = std::max(SizeOfFile(a->GetFilePath()), SizeOfFile(b->GetFilePath()));

    // Yes aims the new archive at the old one's name and No at another name. Both meet the same
    // limit, so both rounds must end with the same folder contents.
    for (auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "replace" : "keep");
        // The loose pictures of the previous round go, while the old archive stays. Its text is
        // written once before the loop, so the second round also proves that the first left it
        // intact. Everything() returns its own set, so removing files does not disturb the loop.
        for (const auto& name : Everything())
            if (name != archive)
                fs::remove_all(Out(name));
        // Prompts accumulate over the whole test. Clearing them makes index 0 the question and
        // index 1 the report in each round.
        prompts.clear();
        answers = {answer};
        auto engine = Engine({a, b}, QNExportEngine::OneArchive);
        bool done = true;
        {
            // The limit holds for the whole process, so the block confines it to the run and lifts
            // it before the checks.
            FileSizeLimit full(limit);
            done = engine->RunExport();
        }
        EXPECT_FALSE(done);
        EXPECT_TRUE(engine->ErrorsOccurred());
        EXPECT_STREQ(engine->ErrorsLabel(), "UIDialogExportArchiveNotWritten");
        // The earlier archive as it was, no numbered or half-written one, the pictures loose.
        EXPECT_EQ(Read("out/" + archive), "the earlier archive");
        const std::set<std::string> loose{Id(a) + ".png", Id(b) + ".png"};
        std::set<std::string> expected = loose;
        expected.insert(archive);
        EXPECT_EQ(Everything(), expected);
        // Comparing inside EXPECT_TRUE keeps the binary contents of both files out of the message
        // when they differ.
        EXPECT_TRUE(Read("out/" + Id(a) + ".png") == QNTest::ReadFile(a->GetFilePath()));
        // Asked, then told, naming what the folder now holds.
        ASSERT_EQ(prompts.size(), 2u);
        // Searching backwards from position 0 can match at the very start alone, so this checks
        // that the report begins with the label.
        EXPECT_EQ(prompts[1].rfind(Label("UIDialogExportArchiveNotWritten"), 0), 0u) << prompts[1];
        for (const auto& name : loose)
            EXPECT_NE(prompts[1].find(name), std::string::npos) << prompts[1];
        EXPECT_EQ(engine->Exported(), (QStringList{QString::fromStdString(Id(a) + ".png"),
                                                   QString::fromStdString(Id(b) + ".png")}));
    }

    // With room, Yes replaces the earlier archive with the whole new one.
    for (const auto& name : Everything())
        if (name != archive)
            fs::remove_all(Out(name));
    prompts.clear();
    answers = {QMessageBox::Yes};
    auto engine = Engine({a, b}, QNExportEngine::OneArchive);
    ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
    EXPECT_EQ(Entries(Out(archive)), (std::vector<std::string>{Id(a) + ".png", Id(b) + ".png"}));
    EXPECT_EQ(Everything(), std::set<std::string>{archive});
    // A new archive gets the permissions a new file gets, a replaced one keeps its own.
    EXPECT_EQ(fs::status(Out(archive)).permissions() & fs::perms::others_read, fs::perms::others_read);
    // Owner-only access differs from what a new file was just seen to get, so finding it after the
    // next run shows that it was carried over from the replaced archive.
    fs::permissions(Out(archive), fs::perms::owner_read | fs::perms::owner_write);
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(Engine({a}, QNExportEngine::OneArchive)->RunExport());
    EXPECT_EQ(fs::status(Out(archive)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExportReplace, APictureWhoseArchiveCannotBeWrittenIsKeptLooseAndReportedSo)
{
    Image* small = Catalogued("s.png", 16, 16);
    // Noise matters here: deflate cannot shrink it, so an archive of this picture is larger than
    // the picture by at least the zip headers. A limit equal to the picture's size therefore
    // admits the loose copy and stops the archive.
    Image* large = Noise("l.png", 100, 100);
    const std::string keptArchive = Id(large) + ".png.zip";
    Write("out/" + keptArchive, "the user's archive");
    // One answer is enough, because the large picture's archive name is the one that is taken.
    answers = {QMessageBox::Yes};
    auto engine = Engine({small, large}, QNExportEngine::ArchivePerPicture);
    bool done = false;
    {
        // Room for the picture's file, not for its archive.
        FileSizeLimit full(SizeOfFile(large->GetFilePath()));
        done = engine->RunExport();
    }
    // Unlike the failed single archive, this run counts as done: each picture reached the folder,
    // one of them loose.
    ASSERT_TRUE(done) << engine->LastFailure().toStdString();
    EXPECT_EQ(Read("out/" + keptArchive), "the user's archive");
    EXPECT_EQ(Everything(), (std::set<std::string>{Id(small) + ".png.zip", keptArchive, Id(large) + ".png"}));
    EXPECT_TRUE(Read("out/" + Id(large) + ".png") == QNTest::ReadFile(large->GetFilePath()));
    // The list gives the names actually written, so the large picture appears without the zip
    // ending.
    EXPECT_EQ(engine->Exported(), (QStringList{QString::fromStdString(Id(small) + ".png.zip"),
                                               QString::fromStdString(Id(large) + ".png")}));
    // The question, then the report of the loose picture.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find(keptArchive), std::string::npos) << prompts[1];
    EXPECT_NE(prompts[1].find("as " + Id(large) + ".png"), std::string::npos) << prompts[1];
}

TEST_F(ExportReplace, ASidecarLeftLooseByAFailedArchiveTakesTheNameOfItsPicturesLooseCopy)
{
    Image* a = Noise("a.png", 300, 200);
    Image* b = Noise("b.png", 300, 200);
    // Each picture needs something to describe, or there would be no description for a sidecar to
    // hold.
    for (Image* image : {a, b}) {
        Author author;
        author.SetName("Ann");
        ASSERT_TRUE(image->AddAuthor(Manager().InsertAuthor(author)));
        image->Save();
    }
    // The user's own file at the name of a's copy: the copy left loose gets a numbered name.
    Write("out/" + Id(a) + ".bmp", "the user's picture");
    auto engine = Engine({a, b}, QNExportEngine::OneArchive);
    engine->SetFormatOption(Format(3)); // BMP: the descriptions go into sidecars
    engine->SetWithDescriptions(true);
    bool done = true;
    {
        // Room for each copy, not for the archive of both.
        FileSizeLimit full(300 * 200 * 4 + 4096);
        // A copy has at most 300 * 200 * 4 = 240000 bytes of pixels plus a small header, which
        // fits under the limit of 244096. The archive must hold noise of three random bytes per
        // pixel for two pictures, about 360000 bytes, and does not fit.
        done = engine->RunExport();
    }
    EXPECT_FALSE(done);
    EXPECT_STREQ(engine->ErrorsLabel(), "UIDialogExportArchiveNotWritten");
    // Each sidecar beside its own copy: none speaks for the user's file.
    EXPECT_EQ(Everything(), (std::set<std::string>{Id(a) + ".bmp", Id(a) + "_1.bmp", Id(a) + "_1.bmp.xmp",
                                                   Id(b) + ".bmp", Id(b) + ".bmp.xmp"}));
    EXPECT_EQ(Read("out/" + Id(a) + ".bmp"), "the user's picture");
}

TEST_F(ExportReplace, AReplacedLooseFileStaysWhenItsSuccessorCannotBeWritten)
{
    Image* image = Catalogued("a.png", 300, 200);
    const std::string name = Id(image) + ".png";
    Write("out/" + name, "old");
    // A file that belongs to the old picture by name. It must stay as long as the old picture
    // does, so a failed replacement may not remove it early.
    Write("out/" + name + ".qnm", "description");
    struct Case {
        const char* what;
        bool convert;
    } cases[] = {{"copy", false}, {"conversion", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        answers = {QMessageBox::Yes};
        auto engine = Engine({image}, QNExportEngine::SeparateFiles);
        // The picture is 300 wide, so a limit of 250 forces it to be scaled and encoded anew.
        // Without the limit the run takes the plain copy route, and both routes must protect the
        // old file.
        if (c.convert)
            engine->SetWidthLimit(250);
        bool done = true;
        {
            // Sixteen bytes are too few for any PNG, whose signature and header chunk alone take 8
            // + 25 = 33, so the copy and the conversion both fail.
            FileSizeLimit full(16);
            done = engine->RunExport();
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(Read("out/" + name), "old");
        EXPECT_EQ(Read("out/" + name + ".qnm"), "description");
        // The exact set also shows that no partial or temporary file remains.
        EXPECT_EQ(Everything(), (std::set<std::string>{name, name + ".qnm"}));
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_NE(prompts[1].find(Label("UIDialogExportNothingExported")), std::string::npos) << prompts[1];
    }
}

TEST_F(ExportReplace, NamesOnAVolumeThatIgnoresCaseNeverTakeAnotherEntrysFile)
{
    Image* first = Catalogued("a.jpg");
    Image* second = Catalogued("b.jpg", 80, 60);
    // The two names differ in the case of one letter, and the naming scheme below builds the
    // exported names from them.
    first->GetRecord()->SetPriorFileName("Holiday.jpg");
    second->GetRecord()->SetPriorFileName("holiday.jpg");
    const std::string bytesFirst = QNTest::ReadFile(first->GetFilePath());
    const std::string bytesSecond = QNTest::ReadFile(second->GetFilePath());
    auto overspill = [&](Image* image) {
        auto engine = Engine({image}, QNExportEngine::SeparateFiles);
        engine->SetExportType(QNExportEngine::Overspill);
        engine->SetNamingScheme(QNExportEngine::ByPriorName);
        engine->SetVolumeName("Stick");
        return engine;
    };
    ASSERT_TRUE(overspill(first)->RunExport());
    ASSERT_EQ(Read("out/Holiday.jpg"), bytesFirst);

    // This folder compares with case; the stand-in answers as FAT would.
    QNVolumeNameCase::SetAnswerForTests(1);
    // Yes is ready in case the engine should ask. If it took the first picture's file for its own,
    // the replacement would go through and the comparison of the first picture's bytes would fail.
    answers = {QMessageBox::Yes, QMessageBox::Yes};
    auto engine = overspill(second);
    ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
    EXPECT_EQ(Read("out/Holiday.jpg"), bytesFirst);
    EXPECT_EQ(Read("out/holiday_1.jpg"), bytesSecond);
    EXPECT_EQ(Everything(), (std::set<std::string>{"Holiday.jpg", "holiday_1.jpg"}));
    // Not asked; the report names the file kept.
    ASSERT_EQ(prompts.size(), 1u);
    // The prompts were not cleared after the first export, so the count of one covers both runs:
    // the first showed nothing and the second showed this report.
    EXPECT_NE(prompts[0].find("holiday_1.jpg"), std::string::npos) << prompts[0];
    // The catalogue must record the numbered name, since that is where the file lies on the
    // volume; the prior name would lead to the first picture's file.
    EXPECT_EQ(Reloaded(second->GetImageId())->GetRecord()->GetOverspillFileName(), "holiday_1.jpg");
}

TEST_F(ExportReplace, OnARealExfatVolumeAnotherEntrysFileKeepsItsName)
{
    QNTest::ExfatVolume stick;
    // Where such a volume cannot be mounted the test is skipped, not failed; the forced answer in
    // the test above covers the naming rule there.
    if (!stick.Mounted())
        GTEST_SKIP() << "no exFAT volume here: " << stick.SkipReason();
    const std::string folder = stick.Path().string();
    // No answer is forced in this test, so this is the probe's own finding on a file system that
    // ignores case.
    EXPECT_TRUE(QNVolumeNameCase::IgnoresCase(folder));
    Image* first = Catalogued("a.jpg");
    Image* second = Catalogued("b.jpg", 80, 60);
    first->GetRecord()->SetPriorFileName("Holiday.jpg");
    second->GetRecord()->SetPriorFileName("holiday.jpg");
    const std::string bytesFirst = QNTest::ReadFile(first->GetFilePath());
    const std::string bytesSecond = QNTest::ReadFile(second->GetFilePath());
    // The order matters: the first picture takes its name in the empty folder, and the second then
    // meets that file under a name differing in case.
    for (Image* image : {first, second}) {
        auto engine = std::make_unique<QNExportEngine>(std::vector<Image*>{image});
        engine->SetTargetFolder(folder);
        engine->SetExportType(QNExportEngine::Overspill);
        engine->SetNamingScheme(QNExportEngine::ByPriorName);
        engine->SetVolumeName("Stick");
        answers = {QMessageBox::Yes, QMessageBox::Yes};
        ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
    }
    EXPECT_TRUE(QNTest::ReadFile(stick.Path() / "Holiday.jpg") == bytesFirst);
    EXPECT_TRUE(QNTest::ReadFile(stick.Path() / "holiday_1.jpg") == bytesSecond);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(stick.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Holiday.jpg", "holiday_1.jpg"}));
}

// exFAT has neither the refusing rename nor hard links: an archive that may not replace is
// still placed there (by an exclusive copy), and one whose name is taken leaves that file be.
TEST_F(ExportReplace, ArchivesAreWrittenOntoARealExfatVolume)
{
    QNTest::ExfatVolume stick;
    if (!stick.Mounted())
        GTEST_SKIP() << "no exFAT volume here: " << stick.SkipReason();
    const fs::path folder = stick.Path();
    Image* a = Catalogued("a.png", 300, 200);
    Image* b = Catalogued("b.png", 200, 300);
    // Does for the mounted volume what Everything() does for the output folder. It returns a
    // finished set, so the loops below can delete files while going through it.
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(folder))
            found.insert(e.path().filename().string());
        return found;
    };

    for (int packaging : {QNExportEngine::OneArchive, QNExportEngine::ArchivePerPicture}) {
        SCOPED_TRACE(packaging);
        for (const auto& name : names())
            fs::remove_all(folder / name);
        auto engine = Engine({a, b}, packaging);
        // Replaces the output folder that Engine() has set, so that the archives are written on
        // the exFAT volume.
        engine->SetTargetFolder(folder.string());
        ASSERT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
        if (packaging == QNExportEngine::OneArchive) {
            // An exact match also rules out a leftover of the exclusive copy that places the
            // archive here.
            EXPECT_EQ(names(), std::set<std::string>{Today()});
            EXPECT_EQ(Entries((folder / Today()).string()),
                      (std::vector<std::string>{Id(a) + ".png", Id(b) + ".png"}));
        } else {
            EXPECT_EQ(names(), (std::set<std::string>{Id(a) + ".png.zip", Id(b) + ".png.zip"}));
            EXPECT_EQ(Entries((folder / (Id(a) + ".png.zip")).string()), std::vector<std::string>{Id(a) + ".png"});
        }
    }

    // Without replacing, a file that took the name meanwhile stays, and nothing is left beside it.
    for (const auto& name : names())
        fs::remove_all(folder / name);
    QNTest::WriteFile(folder / "taken.zip", "the user's file");
    std::string reason;
    // Calling the writer directly skips the engine's choice of a free name. That gives the same
    // situation as a file appearing between that choice and the moment the archive is put in
    // place.
    EXPECT_FALSE(QNExportArchive::Write((folder / "taken.zip").string(), {a->GetFilePath()}, 6, false, reason));
    EXPECT_NE(reason.find("taken.zip"), std::string::npos) << reason;
    EXPECT_EQ(QNTest::ReadFile(folder / "taken.zip"), "the user's file");
    EXPECT_EQ(names(), std::set<std::string>{"taken.zip"});
    // The same call with a free name succeeds, which shows that the refusal above came from the
    // taken name and not from the volume.
    ASSERT_TRUE(QNExportArchive::Write((folder / "free.zip").string(), {a->GetFilePath()}, 6, false, reason)) << reason;
    EXPECT_EQ(Entries((folder / "free.zip").string()), std::vector<std::string>{fs::path(a->GetFilePath()).filename().string()});
}

TEST_F(ExportReplace, TheProbeOfAFolderFindsHowItComparesNamesAndLeavesNothing)
{
    // The test's own folder compares with case (ext4, tmpfs).
    EXPECT_FALSE(QNVolumeNameCase::IgnoresCase(Out()));
    // To learn how a folder compares names the probe may have to create something in it; whatever
    // it made must be gone when it returns.
    EXPECT_TRUE(Everything().empty());
    // A folder that does not exist counts as comparing with case, and the probe reports this
    // without an error.
    EXPECT_FALSE(QNVolumeNameCase::IgnoresCase(Out("missing")));
    Write("out/Holiday.jpg", "x");
    // The lookup ignores case by itself, even in a folder that does not, and returns the spelling
    // stored on disk, not the one asked for.
    EXPECT_EQ(QNVolumeNameCase::EntriesNamed(Out(), "HOLIDAY.JPG"), std::vector<std::string>{"Holiday.jpg"});
    // The umlaut takes two bytes in UTF-8, so folding ASCII letters alone would not make these
    // names equal.
    EXPECT_TRUE(QNVolumeNameCase::SameNameIgnoringCase("Ärger.jpg", "äRGER.JPG"));
    EXPECT_FALSE(QNVolumeNameCase::SameNameIgnoringCase("a.jpg", "a.jpeg"));
}

} // namespace

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the zeroed structure gives 0 and the check marks the test as failed.
mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The replace question offers "to All" and Cancel: one answer for the rest of the run, or a
// stop there without an error; a replaced file or archive keeps the old one's mode.
TEST_F(ExportReplace, TheReplaceQuestionAnswersForAllOrStopsTheRunAndAReplacedFileKeepsItsMode)
{
    std::vector<Image*> images{Catalogued("a.png", 30, 20), Catalogued("b.png", 20, 30), Catalogued("c.png", 25, 25)};
    // The entries of existing and after are in the order of the images list. The outcome kept+_1
    // is used with separate files alone, because its check looks for a numbered name ending in
    // .png without .zip.
    struct Case {
        const char* what;
        int packaging;
        QMessageBox::StandardButton answer;
        std::vector<bool> existing; // which pictures' names are taken before the run
        bool done;
        std::vector<const char*> after; // per picture: "new" replaced or written, "old" kept, "kept+_1", "none"
    } cases[] = {
        {"yes to all", QNExportEngine::SeparateFiles, QMessageBox::YesToAll, {true, true, true}, true, {"new", "new", "new"}},
        {"no to all", QNExportEngine::SeparateFiles, QMessageBox::NoToAll, {true, true, true}, true, {"kept+_1", "kept+_1", "kept+_1"}},
        {"cancel", QNExportEngine::SeparateFiles, QMessageBox::Cancel, {false, true, false}, false, {"new", "old", "none"}},
        {"archives, yes to all", QNExportEngine::ArchivePerPicture, QMessageBox::YesToAll, {true, false, true}, true, {"new", "new", "new"}},
    };
    // Take the cancel case: the first name is free, so that picture is written without a question.
    // The second name is taken, and Cancel leaves its old file in place and ends the run. The
    // third is not reached, so it has no file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : Everything())
            fs::remove_all(Out(name));
        const bool archives = c.packaging == QNExportEngine::ArchivePerPicture;
        auto nameOf = [&](std::size_t i) { return Id(images[i]) + ".png" + (archives ? ".zip" : ""); };
        for (std::size_t i = 0; i < images.size(); ++i)
            if (c.existing[i]) {
                Write("out/" + nameOf(i), "an old file");
                // This mode differs from the usual 0644 of a new file, so the checks below can
                // tell an inherited mode from a default one. Unlike a mode given at creation,
                // chmod is not narrowed by the umask.
                ASSERT_EQ(::chmod(Out(nameOf(i)).c_str(), 0640), 0);
            }
        prompts.clear();
        answers = {c.answer};
        std::vector<QMessageBox::StandardButtons> offered;
        // The handler holds a reference to a vector that lives for one round, so it is removed
        // right after the run, before that vector goes away.
        onPrompt = [&](const QNPrompt::Request& r) { offered.push_back(r.buttons); };
        auto engine = Engine(images, c.packaging);
        EXPECT_EQ(engine->RunExport(), c.done);
        onPrompt = nullptr;
        EXPECT_FALSE(engine->ErrorsOccurred());
        // Cancel is the one case here whose run does not finish, so being cancelled must be the
        // exact opposite of done.
        EXPECT_EQ(engine->WasCancelled(), !c.done);
        // Asked once, whatever the number of taken names; nothing else was shown.
        ASSERT_EQ(prompts.size(), 1u);
        ASSERT_EQ(offered.size(), 1u);
        for (QMessageBox::StandardButton b :
             {QMessageBox::Yes, QMessageBox::YesToAll, QMessageBox::No, QMessageBox::NoToAll, QMessageBox::Cancel})
            EXPECT_TRUE(offered[0].testFlag(b)) << b;
        for (std::size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(i);
            const std::string path = Out(nameOf(i));
            // Held as a string so that the comparisons below compare text; with the bare pointers
            // they would compare addresses.
            const std::string after = c.after[i];
            if (after == "none") {
                EXPECT_FALSE(fs::exists(path));
            } else if (after == "old" || after == "kept+_1") {
                EXPECT_EQ(Read("out/" + nameOf(i)), "an old file");
                EXPECT_EQ(ModeOf(path), 0640u);
                EXPECT_EQ(fs::exists(Out(Id(images[i]) + "_1.png")), after == "kept+_1");
            } else {
                ASSERT_TRUE(fs::exists(path));
                EXPECT_NE(Read("out/" + nameOf(i)), "an old file");
                // The mode is checked just where an old file was replaced. A picture written to a
                // free name gets its mode from the umask, which this test does not set.
                if (c.existing[i]) {
                    EXPECT_EQ(ModeOf(path), 0640u);
                }
            }
        }
    }
}

} // namespace
