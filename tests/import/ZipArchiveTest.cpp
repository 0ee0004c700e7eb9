// The zip archive: writing and reading round trips, modes, levels, and the names and data of
// hostile or broken archives.

#include "archive/QNZipArchive.h"
#include "archive/QNZipException.h"
#include "archive/QNZipSpaceBudget.h"
#include "support/TestSupport.h"
#include "import/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unzip.h>

#include <cstdio>
#include <ctime>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

// Every file below root, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& root)
{
    // A set makes the comparison independent of the order in which the directory iterator visits
    // files. Folders are skipped, so an empty folder leaves no trace in the result; callers see
    // only files, named relative to root.
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory())
            files.insert(fs::relative(e.path(), root).string());
    return files;
}

} // namespace

TEST(ZipArchive, FilesAddedComeBackByteForByteUnderTheirFileNames)
{
    QNTest::TempDir dir;
    // The "deep" level is there to show that AddFile drops folders: a file from export/deep is
    // listed later as plain "two-blocks.png". Two sources with the same file name in different
    // folders would therefore get the same entry name.
    fs::create_directories(dir / "export" / "deep");
    // Empty, small, a little over two blocks, and several blocks.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.jpg", ""},
        {"image17.jpg", "small file"},
        {"deep/two-blocks.png", Noise(2 * QNZipArchive::BlockSize + 123, 2)},
        {"deep/big.tif", Noise(7 * QNZipArchive::BlockSize, 3)},
    };
    const std::string archive = (dir / "out.zip").string();
    {
        // The writer lives in its own scope and is closed before anything reads the archive,
        // because a zip's central directory is written on closing and readers find the entries
        // through it.
        QNZipArchive zip(archive);
        ASSERT_TRUE(zip.OpenForWriting(false));
        EXPECT_EQ(zip.GetMode(), QNZipArchive::Writing);
        for (const auto& [name, data] : files) {
            Spill((dir / "export" / name).string(), data);
            EXPECT_TRUE(zip.AddFile((dir / "export" / name).string(), 6)) << name << zip.LastError();
        }
        EXPECT_EQ(zip.Close(), 0);
    }
    EXPECT_EQ(EntryNames(archive),
              (std::vector<std::string>{"empty.jpg", "image17.jpg", "two-blocks.png", "big.tif"}));

    fs::create_directory(dir / "in");
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    // The count covers the empty file too: an entry of zero bytes is extracted as a file, not
    // skipped.
    EXPECT_EQ(zip.ExtractAll((dir / "in").string()), 4);
    for (const auto& [name, data] : files)
        EXPECT_EQ(Slurp((dir / "in" / fs::path(name).filename()).string()), data) << name;

    // ExtractAll has walked the archive, so the position is set afresh before stepping to the
    // second entry. That one is image17.jpg, whose text "small file" is 10 bytes long.
    ASSERT_TRUE(zip.GoToFirstEntry());
    ASSERT_TRUE(zip.GoToNextEntry());
    QNZipEntryInfo info;
    ASSERT_TRUE(zip.GetCurrentEntryInfo(info));
    EXPECT_EQ(info.name, "image17.jpg");
    EXPECT_EQ(info.uncompressedSize, 10u);
}

// Takes one object through closed, writing, reading and closed again, and tries the calls that do
// not fit each state. They must fail by return value, without throwing and without harming the
// archive.
TEST(ZipArchive, OperationsOutsideTheirModeDoNothing)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    Spill((dir / "x.jpg").string(), "x");
    QNZipArchive zip(archive);
    // Close tells "nothing was open" (-2) apart from a successful close (0). The second Close
    // further down gives -2 again, so a repeated call is harmless but can be noticed.
    EXPECT_EQ(zip.Close(), -2);
    EXPECT_FALSE(zip.GoToFirstEntry());
    EXPECT_FALSE(zip.AddFile((dir / "x.jpg").string(), 5));
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::NotOpen);

    ASSERT_TRUE(zip.OpenForWriting(false));
    // The refused reading calls must leave the writer usable: the AddFile after them still
    // succeeds on the same open archive.
    EXPECT_FALSE(zip.GoToFirstEntry());
    EXPECT_FALSE(zip.ExtractCurrentEntry(dir.Path().string()));
    QNZipEntryInfo info;
    EXPECT_FALSE(zip.GetCurrentEntryInfo(info));
    EXPECT_TRUE(zip.AddFile((dir / "x.jpg").string(), 5));
    zip.Close();

    ASSERT_TRUE(zip.OpenForReading());
    // Had this add got through in reading mode, the listing below would show x.jpg twice instead
    // of once.
    EXPECT_FALSE(zip.AddFile((dir / "x.jpg").string(), 5));
    EXPECT_EQ(zip.Close(), 0);
    EXPECT_EQ(zip.Close(), -2);
    EXPECT_EQ(EntryNames(archive), std::vector<std::string>{"x.jpg"});

    // Opening closes first; a missing archive leaves the object closed.
    QNZipArchive missing((dir / "none.zip").string());
    EXPECT_FALSE(missing.OpenForReading());
    EXPECT_EQ(missing.GetMode(), QNZipArchive::Closed);
    EXPECT_EQ(missing.LastErrorCode(), QNZipException::OpenFailed);
    // On a closed object ExtractAll reports zero files rather than a negative error value, so its
    // result alone does not tell a failed opening from an archive with nothing to extract.
    EXPECT_EQ(missing.ExtractAll(dir.Path().string()), 0);

    // A file that is no archive does not open for reading.
    Spill((dir / "fake.zip").string(), "not a zip archive at all");
    QNZipArchive fake((dir / "fake.zip").string());
    EXPECT_FALSE(fake.OpenForReading());
}

TEST(ZipArchive, AFileThatCannotBeOpenedAddsNoEntry)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    Spill((dir / "ok.jpg").string(), "ok");
    {
        QNZipArchive zip(archive);
        ASSERT_TRUE(zip.OpenForWriting(false));
        // The source has to be opened before an entry is begun. In the other order the archive
        // would keep an empty gone.jpg, which the listing at the end would reveal. The failure
        // also leaves the archive open for the next file.
        EXPECT_FALSE(zip.AddFile((dir / "gone.jpg").string(), 6));
        EXPECT_EQ(zip.LastErrorCode(), QNZipException::SourceFailed);
        EXPECT_TRUE(zip.AddFile((dir / "ok.jpg").string(), 6));
    } // the destructor closes
    EXPECT_EQ(EntryNames(archive), std::vector<std::string>{"ok.jpg"});
}

TEST(ZipArchive, LevelsAreClampedToWhatZlibTakes)
{
    // Pairs of the level given and the level used. Zero and below become -1, zlib's own default,
    // so 0 does not mean "store without compression" here; above 9 the value is cut to 9, as 12
    // shows.
    const std::vector<std::pair<int, int>> cases = {{-5, -1}, {0, -1}, {1, 1}, {8, 8}, {9, 9}, {12, 9}};
    for (const auto& [given, used] : cases)
        EXPECT_EQ(QNZipArchive::ClampLevel(given), used) << given;

    QNTest::TempDir dir;
    const std::string data = Noise(50000, 4);
    Spill((dir / "p.bmp").string(), data);
    // One level from beyond each end goes through AddFile itself, to show that it copes with raw
    // values from callers. Each level has its own archive and output folder, so the second round
    // cannot pass on files left by the first.
    for (int level : {0, 12}) {
        const std::string archive = (dir / ("l" + std::to_string(level) + ".zip")).string();
        QNZipArchive zip(archive);
        ASSERT_TRUE(zip.OpenForWriting(false));
        EXPECT_TRUE(zip.AddFile((dir / "p.bmp").string(), level)) << level;
        zip.Close();
        fs::create_directory(dir / ("x" + std::to_string(level)));
        ASSERT_TRUE(zip.OpenForReading());
        EXPECT_EQ(zip.ExtractAll((dir / ("x" + std::to_string(level))).string()), 1);
        EXPECT_EQ(Slurp((dir / ("x" + std::to_string(level)) / "p.bmp").string()), data);
    }
}

TEST(ZipArchive, AppendingKeepsTheEntriesThere)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    Spill((dir / "one.jpg").string(), "1");
    Spill((dir / "two.jpg").string(), "2");
    // One object serves both sessions; closing it does not use it up. The flag of OpenForWriting
    // chooses between a new archive (false) and adding to the present one (true). If true were
    // ignored, only two.jpg would be listed.
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForWriting(false));
    ASSERT_TRUE(zip.AddFile((dir / "one.jpg").string(), 6));
    zip.Close();
    ASSERT_TRUE(zip.OpenForWriting(true));
    ASSERT_TRUE(zip.AddFile((dir / "two.jpg").string(), 6));
    zip.Close();
    EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"one.jpg", "two.jpg"}));
}

TEST(ZipArchive, FoldersAreJoinedWithOneSeparator)
{
    // A separator is added only where the folder lacks one at its end, and a backslash counts as
    // one: "pictures" gains a slash, "C:\pictures\" stays as it is.
    EXPECT_EQ(QNZipArchive::JoinFolder("./"), "./");
    EXPECT_EQ(QNZipArchive::JoinFolder("pictures"), "pictures/");
    EXPECT_EQ(QNZipArchive::JoinFolder("C:\\pictures\\"), "C:\\pictures\\");
    // The leaf is what follows the last separator of either kind, so paths written in Windows
    // style are cut correctly on other systems as well.
    EXPECT_EQ(QNZipArchive::LeafName("C:\\export\\image17.jpg"), "image17.jpg");
    EXPECT_EQ(QNZipArchive::LeafName("/tmp/export/image17.jpg"), "image17.jpg");

    // "./" + the name, in whatever folder is current.
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    WriteZip(archive, {{"here.jpg", "data"}});
    fs::create_directory(dir / "cwd");
    // The extraction below names the relative folder "./", so the file lands in dir/cwd only while
    // that is the process's current folder.
    QNTest::ScopedCwd cwd(dir / "cwd");
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    ASSERT_TRUE(zip.GoToFirstEntry());
    EXPECT_TRUE(zip.ExtractCurrentEntry("./"));
    EXPECT_EQ(Slurp((dir / "cwd" / "here.jpg").string()), "data");
    // No folder is no folder: nothing goes to the root of the file system.
    EXPECT_FALSE(zip.ExtractCurrentEntry(""));
}

TEST(ZipArchive, HostileNamesAreNeverWrittenAnywhere)
{
    QNTest::TempDir dir;
    // The target lies two levels down so that escaping names would still land inside dir, where
    // FilesBelow can see them: "../../escape2.jpg" would become dir/escape2.jpg, and
    // "../escape.jpg" would become sandbox/escape.jpg. The absolute name points into dir for the
    // same reason.
    const fs::path sandbox = dir / "sandbox";
    const fs::path target = sandbox / "target";
    fs::create_directories(target);
    const std::string absolute = (dir / "absolute.jpg").string();
    const std::string archive = (dir / "hostile.zip").string();
    WriteZip(archive, {
                          {"../escape.jpg", "x"},
                          {"../../escape2.jpg", "x"},
                          {absolute, "x"},
                          {"\\back.jpg", "x"},
                          {"C:evil.jpg", "x"},
                          {"ok/../../../up.jpg", "x"},
                          {"..\\win.jpg", "x"},
                          {"photos/", ""},
                          {"photos/in-folder.jpg", "x"},
                          {"good.jpg", "good"},
                          {"..", "x"},
                      });
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    // Ten of the eleven entries are refused, yet the pass goes on after each of them: good.jpg
    // comes next to last and is still extracted and counted.
    EXPECT_EQ(zip.ExtractAll(target.string()), 1);
    EXPECT_EQ(FilesBelow(dir.Path()),
              (std::set<std::string>{"hostile.zip", "sandbox/target/good.jpg"}));

    // The reason of each refusal.
    ASSERT_TRUE(zip.GoToFirstEntry());
    std::vector<int> codes;
    // Walks the same entries singly to collect one code for each, in archive order. The do-while
    // is needed because GoToFirstEntry already stands on an entry; a plain while would skip it.
    do {
        zip.ExtractCurrentEntry(target.string());
        codes.push_back(zip.LastErrorCode());
    } while (zip.GoToNextEntry());
    const int unsafe = QNZipException::UnsafeName;
    // "photos/" is refused as a folder entry and no folder is made for it, so photos/in-folder.jpg
    // passes the name check but then fails on creating its file. The 0 for good.jpg shows that a
    // success clears the previous code, and that a file left by the first pass is no obstacle.
    EXPECT_EQ(codes, (std::vector<int>{unsafe, unsafe, unsafe, unsafe, unsafe, unsafe, unsafe,
                                       QNZipException::FolderEntry, QNZipException::CreateFailed, 0,
                                       unsafe}));

    // Two dots matter only as a whole path component; inside a longer name, as in "a..b.jpg" or
    // "..a.jpg", they are ordinary characters.
    for (const char* name : {"a.jpg", "photos/a.jpg", "a..b.jpg", "..a.jpg", "dir/x..jpg"})
        EXPECT_TRUE(QNZipArchive::IsSafeEntryName(name)) << name;
    // Refused are the empty name, a leading separator of either kind, a drive prefix, and a ".."
    // component wherever it stands, with backslashes splitting components just as slashes do.
    for (const char* name : {"", "/a.jpg", "\\a.jpg", "d:a.jpg", "../a", "a/..", "a\\..\\..\\b"})
        EXPECT_FALSE(QNZipArchive::IsSafeEntryName(name)) << name;
    // The explicit length 7 keeps the bytes after the zero byte. Seen as a C string the name would
    // be just "a" and would pass, so the check has to look at the full string.
    EXPECT_FALSE(QNZipArchive::IsSafeEntryName(std::string("a\0/../b", 7)));
}

TEST(ZipArchive, AnEntryInAFolderNeedsThatFolder)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    WriteZip(archive, {{"photos/a.jpg", "a"}});
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    // A name with a folder in it is kept as a path, but the missing folder is not created, so
    // nothing is extracted. The second call succeeds on the same open archive, which shows that
    // ExtractAll starts again from the first entry.
    EXPECT_EQ(zip.ExtractAll(dir.Path().string()), 0);
    fs::create_directory(dir / "photos");
    EXPECT_EQ(zip.ExtractAll(dir.Path().string()), 1);
    EXPECT_EQ(Slurp((dir / "photos" / "a.jpg").string()), "a");
}

TEST(ZipArchive, CorruptDataIsReportedAndLeavesNoFile)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "broken.zip").string();
    const std::string picture = Noise(60000, 5);
    WriteZip(archive, {{"first.jpg", "fine"},
                       {"stored.jpg", Noise(3000, 6), true},
                       {"deflated.jpg", std::string(50000, 'a') + Noise(20000, 7)},
                       {"last.jpg", picture}});
    // The damaged entries sit between two intact ones, so last.jpg comes out only if a failure
    // does not end the pass and the reader finds the next entry without relying on the damaged
    // data.
    CorruptEntry(archive, "stored.jpg");
    CorruptEntry(archive, "deflated.jpg");
    fs::create_directory(dir / "out");

    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    EXPECT_EQ(zip.ExtractAll((dir / "out").string()), 2);
    EXPECT_EQ(FilesBelow(dir / "out"), (std::set<std::string>{"first.jpg", "last.jpg"}));
    EXPECT_EQ(Slurp((dir / "out" / "last.jpg").string()), picture);

    ASSERT_TRUE(zip.GoToFirstEntry());
    ASSERT_TRUE(zip.GoToNextEntry());
    // Stored data have no structure of their own that could break: changed bytes still read in
    // full, and only the checksum at the end gives them away. That is why exactly one code is
    // expected here.
    EXPECT_FALSE(zip.ExtractCurrentEntry((dir / "out").string()));
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::CrcMismatch);
    ASSERT_TRUE(zip.GoToNextEntry());
    EXPECT_FALSE(zip.ExtractCurrentEntryTo((dir / "out" / "x.jpg").string()));
    // Damage to deflated data can show in two ways: the inflater meets an impossible stream and
    // the read fails, or it decodes to wrong bytes and the checksum differs. Which one happens
    // depends on the bytes hit, so both are accepted.
    EXPECT_TRUE(zip.LastErrorCode() == QNZipException::ReadFailed ||
                zip.LastErrorCode() == QNZipException::CrcMismatch)
        << zip.LastErrorCode() << " " << zip.LastError();
    EXPECT_FALSE(fs::exists(dir / "out" / "x.jpg"));
}

TEST(ZipArchive, LongNamesAreReadWhole)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    // The entry name comes to 306 characters (2 + 300 + 4), so a fixed buffer of 256 would cut it.
    // Many file systems take no file name above 255 bytes, hence the extraction under a short name
    // chosen by the caller.
    const std::string name = std::string(300, 'n') + ".jpg";
    WriteZip(archive, {{"x/" + name, "x"}});
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    ASSERT_TRUE(zip.GoToFirstEntry());
    QNZipEntryInfo info;
    ASSERT_TRUE(zip.GetCurrentEntryInfo(info));
    EXPECT_EQ(info.name, "x/" + name);
    EXPECT_TRUE(zip.ExtractCurrentEntryTo((dir / "short.jpg").string()));
    EXPECT_EQ(Slurp((dir / "short.jpg").string()), "x");
}

TEST(ZipArchive, AnArchiveWithoutEntriesOpensAndHasNoEntries)
{
    QNTest::TempDir dir;
    // The record that ends a zip is 22 bytes plus a comment: this signature of 4, then 16 bytes
    // that include the entry counts, then 2 for the comment's length, low byte first. The cases
    // build on that: "\x05\0" matches the five letters of "notes", while "\x09\0" promises nine
    // and only the three of "cut" follow.
    const std::string endRecord("PK\x05\x06", 4);
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"written by minizip", std::string(), true},
        {"end record alone", endRecord + std::string(18, '\0'), true},
        {"with a comment", endRecord + std::string(16, '\0') + std::string("\x05\0", 2) + "notes", true},
        // Not empty archives: a record that counts entries, a comment longer than the file,
        // bytes after the comment, nothing at all.
        {"counts an entry", endRecord + std::string(4, '\0') + std::string("\x01\0\x01\0", 4) + std::string(10, '\0'), false},
        {"comment cut short", endRecord + std::string(16, '\0') + std::string("\x09\0", 2) + "cut", false},
        {"trailing bytes", endRecord + std::string(18, '\0') + "more", false},
        {"zero bytes", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = (dir / "empty.zip").string();
        // The cases share one path, so the file of the case before is removed first.
        fs::remove(archive);
        // This case is picked by name because its bytes come from the class itself: opened for
        // writing and closed with nothing added.
        if (std::string(c.name) == "written by minizip") {
            QNZipArchive writer(archive);
            ASSERT_TRUE(writer.OpenForWriting(false));
            writer.Close();
        } else {
            Spill(archive, c.bytes);
        }
        QNZipArchive zip(archive);
        EXPECT_EQ(zip.OpenForReading(), c.opens) << zip.LastError();
        if (!c.opens) {
            EXPECT_EQ(zip.LastErrorCode(), QNZipException::OpenFailed);
            // IsEmpty speaks of an open archive without entries. After a failed opening it is
            // false, so a broken file cannot be taken for an empty one.
            EXPECT_FALSE(zip.IsEmpty());
            continue;
        }
        EXPECT_EQ(zip.GetMode(), QNZipArchive::Reading);
        EXPECT_TRUE(zip.IsEmpty());
        // Having no first entry is an ordinary answer here, not an error: the call returns false
        // but the code stays 0. Callers can tell the end of the entries from a failure by that
        // code.
        EXPECT_FALSE(zip.GoToFirstEntry());
        EXPECT_EQ(zip.LastErrorCode(), 0) << zip.LastError();
        EXPECT_FALSE(zip.GoToNextEntry());
        QNZipEntryInfo info;
        EXPECT_FALSE(zip.GetCurrentEntryInfo(info));
        EXPECT_FALSE(zip.ExtractCurrentEntry(dir.Path().string()));
        EXPECT_EQ(zip.ExtractAll(dir.Path().string()), 0);
        // An empty archive counts as open like any other, so the first Close succeeds and only the
        // second finds nothing to close.
        EXPECT_EQ(zip.Close(), 0);
        EXPECT_EQ(zip.Close(), -2);
    }
}

namespace {

// Installs a stand-in for the free disk space for the scope of a test.
class ScopedFreeSpace {
public:
    // The probe is set through a static function and so holds for the whole process, not for one
    // archive. The tests pass lambdas that capture their locals by reference, so declare this
    // object after those locals; it is then destroyed before them.
    explicit ScopedFreeSpace(QNZipSpaceBudget::FreeSpaceProbe probe)
    {
        QNZipSpaceBudget::SetFreeSpaceProbe(std::move(probe));
    }
    // Without this reset, later tests would go on calling a lambda whose captured variables no
    // longer exist.
    ~ScopedFreeSpace() { QNZipSpaceBudget::SetFreeSpaceProbe({}); }
};

// The 64-bit type keeps products such as 40 * MB in 64 bits, matching the sizes and the free space
// they are compared with.
constexpr std::uint64_t MB = 1024 * 1024;

} // namespace

TEST(ZipArchive, AnEntryLargerThanTheLimitIsRefusedBeforeItIsWritten)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    WriteZip(archive, {{"small.png", Noise(4000, 1)}, {"forged.png", Noise(4000, 2)}});
    // Declares 3 GB (the data are the same few bytes): the size the program reads first.
    ForgeDeclaredSize(archive, "forged.png", 0xC0000000u);

    QNZipArchive zip(archive);
    // The limit is inclusive: an entry of 4000 bytes passes at 4000 and is refused at 3999. It can
    // be set before opening and changed while the archive is open, taking effect at the next
    // extraction.
    zip.SetEntryLimit(4000);
    ASSERT_TRUE(zip.OpenForReading());
    ASSERT_TRUE(zip.GoToFirstEntry());
    EXPECT_TRUE(zip.ExtractCurrentEntryTo((dir / "small.png").string())) << zip.LastError();
    zip.SetEntryLimit(3999);
    EXPECT_FALSE(zip.ExtractCurrentEntryTo((dir / "small2.png").string()));
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::EntryTooLarge);
    EXPECT_NE(zip.LastError().find("small.png"), std::string::npos) << zip.LastError();
    EXPECT_FALSE(fs::exists(dir / "small2.png"));

    zip.SetEntryLimit(std::uint64_t(1024) * MB);
    ASSERT_TRUE(zip.GoToNextEntry());
    EXPECT_FALSE(zip.ExtractCurrentEntryTo((dir / "forged.png").string()));
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::EntryTooLarge);
    // 0xC0000000 is 3221225472 in decimal, above what a signed 32-bit number holds. Finding it in
    // the message shows that the declared size is carried through without turning negative or
    // being cut.
    EXPECT_NE(zip.LastError().find("3221225472"), std::string::npos) << zip.LastError();
    EXPECT_FALSE(fs::exists(dir / "forged.png"));
    // The reservations are shared between archive objects, so a refused entry must leave none
    // behind; a leftover would shrink the space granted to later extractions.
    EXPECT_EQ(QNZipSpaceBudget::Reserved(), 0u);
}

// A stop asked while an entry inflates (the import's Cancel) ends the extraction at its next
// block and leaves no file; asked never, the entry comes out whole.
TEST(ZipArchive, AStopEndsAnExtractionAndLeavesNoFile)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    // Zeros compress to very little, so the archive stays small while the output still spans many
    // blocks, each a chance for the stop to be asked.
    WriteZip(archive, {{"zeros.bmp", std::string(8 * MB, '\0')}});
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    ASSERT_TRUE(zip.GoToFirstEntry());
    int asked = 0;
    // Answers no three times and yes at the fourth. The count of exactly 4 afterwards shows that
    // the extraction does not ask again once it has been told to stop.
    zip.SetStop([&asked] { return ++asked > 3; });
    EXPECT_FALSE(zip.ExtractCurrentEntryTo((dir / "stopped.bmp").string()));
    // A stop shares its code with a failed read; only the message tells the two apart.
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::ReadFailed);
    EXPECT_NE(zip.LastError().find("zeros.bmp was stopped"), std::string::npos) << zip.LastError();
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(fs::exists(dir / "stopped.bmp"));
    EXPECT_EQ(QNZipSpaceBudget::Reserved(), 0u);
    // The stopped entry is still the current one and is read again from its beginning, with no new
    // GoToFirstEntry.
    zip.SetStop([] { return false; });
    EXPECT_TRUE(zip.ExtractCurrentEntryTo((dir / "whole.bmp").string())) << zip.LastError();
    EXPECT_EQ(fs::file_size(dir / "whole.bmp"), 8 * MB);
}

TEST(ZipArchive, AnEntryNeedsFreeSpaceBesidesWhatOtherExtractionsHaveReserved)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    WriteZip(archive, {{"zeros.bmp", std::string(2 * MB, '\0')}});
    std::uint64_t free = QNZipSpaceBudget::MarginBytes + 3 * MB;
    ScopedFreeSpace probe([&](const std::string&) { return free; });

    // Another worker holds 2 MB of the 3 MB above the margin: 1 MB is left, 2 MB are asked.
    std::uint64_t available = 0;
    // A successful Reserve must be matched by a Release of the same amount, done by hand further
    // down. It is granted because 2 MB fit into the 3 MB above the margin; the extraction then
    // fails because 2 + 2 is more than 3.
    ASSERT_TRUE(QNZipSpaceBudget::Reserve((dir / "other").string(), 2 * MB, available));
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    ASSERT_TRUE(zip.GoToFirstEntry());
    EXPECT_FALSE(zip.ExtractCurrentEntryTo((dir / "zeros.bmp").string()));
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::NoSpace);
    EXPECT_NE(zip.LastError().find("zeros.bmp"), std::string::npos) << zip.LastError();
    EXPECT_FALSE(fs::exists(dir / "zeros.bmp"));

    // Once the other is done, it fits; its reservation is given back as it lands.
    QNZipSpaceBudget::Release(2 * MB);
    EXPECT_TRUE(zip.ExtractCurrentEntryTo((dir / "zeros.bmp").string())) << zip.LastError();
    EXPECT_EQ(fs::file_size(dir / "zeros.bmp"), 2 * MB);
    EXPECT_EQ(QNZipSpaceBudget::Reserved(), 0u);
}

TEST(ZipArchive, ADiskThatFillsDuringTheExtractionStopsItAndRemovesThePartlyWrittenFile)
{
    QNTest::TempDir dir;
    const std::string archive = (dir / "a.zip").string();
    WriteZip(archive, {{"zeros.bmp", std::string(40 * MB, '\0')}});
    // Room for it at the start; then another program fills the disk.
    int asked = 0;
    // The first question, before writing, is answered with ample room, so the 40 MB are granted.
    // Later ones hear of 1 MB. The check that asked exceeds 1 proves that the refusal came from a
    // question during the writing, not from the one at the start.
    ScopedFreeSpace probe([&](const std::string&) {
        return ++asked == 1 ? QNZipSpaceBudget::MarginBytes + 100 * MB : 1 * MB;
    });
    QNZipArchive zip(archive);
    ASSERT_TRUE(zip.OpenForReading());
    ASSERT_TRUE(zip.GoToFirstEntry());
    EXPECT_FALSE(zip.ExtractCurrentEntryTo((dir / "zeros.bmp").string()));
    EXPECT_EQ(zip.LastErrorCode(), QNZipException::NoSpace) << zip.LastError();
    EXPECT_GT(asked, 1);
    EXPECT_FALSE(fs::exists(dir / "zeros.bmp"));
    EXPECT_EQ(QNZipSpaceBudget::Reserved(), 0u);
}

// Each entry carries its file's date (local time, as the format keeps it); a date the format
// cannot hold becomes its nearest end.
TEST(ZipArchive, EntriesCarryTheirFilesDates)
{
    QNTest::TempDir dir;
    // The fields are local wall-clock time: months count from 0, so 2 is March, and tm_isdst of -1
    // lets mktime work out whether summer time applies. The expected text therefore holds in
    // whatever time zone the test runs.
    std::tm wanted{};
    wanted.tm_year = 2021 - 1900;
    wanted.tm_mon = 2;
    wanted.tm_mday = 4;
    wanted.tm_hour = 5;
    wanted.tm_min = 6;
    wanted.tm_sec = 8;
    wanted.tm_isdst = -1;
    const std::time_t when = std::mktime(&wanted);
    // 86400 * 365 seconds is one year after the start of 1970, which lies before 1980, the first
    // year a DOS date can express. It is expected back as 1980-01-01 00:00:00.
    const std::vector<std::pair<std::string, std::time_t>> files = {{"a.jpg", when}, {"old.jpg", 86400 * 365}};
    const std::string archive = (dir / "dated.zip").string();
    {
        QNZipArchive zip(archive);
        ASSERT_TRUE(zip.OpenForWriting(false));
        for (const auto& [name, time] : files) {
            const std::string path = (dir / name).string();
            Spill(path, name);
            // Sets the access and the modification time alike. This has to come after the file is
            // written, which would renew its date, and before AddFile, which takes the date from
            // the file.
            const struct timespec times[2] = {{time, 0}, {time, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            EXPECT_TRUE(zip.AddFile(path, 6)) << zip.LastError();
        }
        EXPECT_EQ(zip.Close(), 0);
    }
    // Reads the dates with minizip directly, so the check does not depend on the reading half of
    // the class under test.
    unzFile reader = unzOpen64(archive.c_str());
    ASSERT_NE(reader, nullptr);
    std::vector<std::string> dates;
    // The loop ends at the first code other than UNZ_OK, be it the end of the list or an error. An
    // early error still fails the test, because dates would then be shorter than expected.
    for (int at = unzGoToFirstFile(reader); at == UNZ_OK; at = unzGoToNextFile(reader)) {
        unz_file_info64 info{};
        ASSERT_EQ(unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
        char text[64];
        // Minizip gives the full year but counts months from 0, hence the + 1 on the month alone;
        // std::tm above counts its years from 1900 instead.
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", info.tmu_date.tm_year,
                      info.tmu_date.tm_mon + 1, info.tmu_date.tm_mday, info.tmu_date.tm_hour, info.tmu_date.tm_min,
                      info.tmu_date.tm_sec);
        dates.push_back(text);
    }
    unzClose(reader);
    // DOS times count in two seconds.
    EXPECT_EQ(dates, (std::vector<std::string>{"2021-03-04 05:06:08", "1980-01-01 00:00:00"}));
}
