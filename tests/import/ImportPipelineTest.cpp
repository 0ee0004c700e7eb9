// The import's worker pipeline: the same catalogue whatever the number of workers, the run's
// failure rules with work in flight, one picture's rows committed together, the window thread
// alive during a decode, and the start-up clean-up of what a dead import left.

#include "import/ImportFixture.h"
#include "import/ZipTestSupport.h"
#include "imaging/JpegTestFiles.h"

#include "archive/QNZipSpaceBudget.h"
#include "controls/QNProgressWnd.h"
#include "model/values/ByteBuffer.h"
#include "xml/XercesLabelFile.h"
#include "database/sqlite/SQLiteStatement.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"
#include "import/ImportPreparation.h"
#include "import/ImportRecovery.h"
#include "import/RepositorySetAside.h"
#include "import/ImportWorkFolder.h"
#include "import/QNImportEngine.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& path) { return QString::fromStdString(path); }

void Sql(const std::string& sql) { QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql); }

std::vector<std::string> Rows(const std::string& sql)
{
    std::vector<std::string> rows;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const QN::SQLiteRow& row) {
        std::string line;
        for (int c = 0; c < row.Size(); ++c)
            line += (row.IsNull(c) ? std::string("NULL") : row.Text(c)) + "|";
        rows.push_back(line);
    });
    return rows;
}

// Installs a thumbnail decoder for the scope of a test.
class ScopedDecoder {
public:
    explicit ScopedDecoder(ImportPreparation::ThumbnailDecoder decoder)
    {
        ImportPreparation::SetThumbnailDecoder(std::move(decoder));
    }
    ~ScopedDecoder() { ImportPreparation::SetThumbnailDecoder({}); }
};

// The name of a work file without folder and extension ("3" for ".qnimport/3.jpg"): the
// place of its picture in the run, from 1.
int WorkNumber(const std::string& path)
{
    return std::atoi(fs::path(path).stem().string().c_str());
}

class ImportPipeline : public ImportFixture {
protected:
    // Every table of the catalogue, row by row, and every repository file with its bytes. The
    // file times of archive entries are the moment they were extracted: they are left out.
    std::map<std::string, std::vector<std::string>> Snapshot()
    {
        Sql("UPDATE QNImage SET creationDate = 0, creationTime = 0, modifiedDate = 0, modifiedTime = 0 "
            "WHERE priorFileName IN ('one.png', 'two.png', 'three.png')");
        std::map<std::string, std::vector<std::string>> snapshot;
        for (const std::string& table : Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            const std::string name = table.substr(0, table.size() - 1);
            snapshot[name] = Rows("SELECT * FROM " + name + " ORDER BY rowid");
        }
        for (const std::string& file : FilesIn("repository"))
            snapshot["file " + file] = {Slurp(File("repository/" + file).string())};
        return snapshot;
    }

    // An empty catalogue and repository again.
    void FreshCatalogue()
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        fs::remove(File("catalogue.db"));
        QNTest::CreateCatalogue(File("catalogue.db"));
        fs::remove_all(File("repository"));
        fs::create_directories(File("repository"));
        ASSERT_TRUE(Database::Connect());
        tray->added.clear();
        tray->redraws.clear();
    }

    // A list of pictures of every kind the run treats differently: JPEGs with comments, PNG,
    // a BMP converted to PNG, a TIFF copied as it is, and a zip archive of three more.
    QStringList MixedList()
    {
        QStringList paths;
        for (int i = 0; i < 6; ++i) {
            const std::string path = Picture("photo" + std::to_string(i) + ".jpg", 90 + 10 * i, 60, "JPEG");
            SetFileExif(path, {{"Exif.Photo.DateTimeOriginal", "2022:03:0" + std::to_string(i + 1) + " 08:00:00"},
                               {"Exif.Image.Model", "Camera " + std::to_string(i)}});
            paths.push_back(Q(path));
        }
        paths.push_back(Q(Picture("scan.png", 40, 70)));
        paths.push_back(Q(Picture("paint.bmp", 50, 30, "BMP")));
        paths.push_back(Q(Picture("print.tif", 30, 50, "TIFF")));
        const std::string zipped = Slurp(Picture("z.png", 20, 20));
        const std::string archive = File("in/more.zip").string();
        WriteZip(archive, {{"one.png", zipped}, {"notes.txt", "text"}, {"two.png", zipped}, {"three.png", zipped}});
        paths.push_back(Q(archive));
        paths.push_back(Q(Picture("last.png", 33, 44)));
        return paths;
    }

    bool WorkFolderLeft() const { return fs::exists(File("repository/" + std::string(ImportWorkFolder::FolderName))); }

    QNImportEngine engine;
};

} // namespace

TEST_F(ImportPipeline, OneWorkerAndEightWorkersMakeTheSameCatalogue)
{
    Configuration().SetString("ConvertBMP", "image/png");
    Configuration().SetString("ConvertTIFF", "Not set");
    const QStringList paths = MixedList();

    engine.SetWorkerCount(1);
    ASSERT_TRUE(engine.RunFileImport(paths)) << engine.LastFailure().toStdString();
    const auto one = Snapshot();
    const std::vector<long> oneTray = tray->added;
    ASSERT_EQ(oneTray.size(), 13u);

    FreshCatalogue();
    // The first pictures take longest, so that the workers finish out of order.
    ScopedDecoder slowStart([](const std::string& path) {
        if (WorkNumber(path) <= 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return ThumbnailMaker::FromFile(path);
    });
    QNImportEngine eight;
    eight.SetWorkerCount(8);
    ASSERT_TRUE(eight.RunFileImport(paths)) << eight.LastFailure().toStdString();
    const auto many = Snapshot();

    EXPECT_EQ(tray->added, oneTray);
    for (std::size_t i = 0; i < oneTray.size(); ++i)
        EXPECT_EQ(oneTray[i], static_cast<long>(i) + 1) << "ids follow the list";
    ASSERT_EQ(many.size(), one.size());
    for (const auto& [name, rows] : one) {
        ASSERT_TRUE(many.count(name)) << name;
        EXPECT_EQ(many.at(name), rows) << name;
    }
    EXPECT_FALSE(WorkFolderLeft());
}

// A large file listed after small ones is prepared before them (a worker that took it last
// would finish the run alone); the pictures are still written in list order.
TEST_F(ImportPipeline, ALargeFileQueuedBehindSmallOnesIsPreparedFirst)
{
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(Q(Picture("small" + std::to_string(i) + ".png", 30, 20)));
    paths.push_back(Q(Picture("large.png", 1200, 900)));
    std::mutex mutex;
    std::vector<int> decoded;
    // The first decode waits until every item is queued.
    ScopedDecoder recording([&](const std::string& path) {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = decoded.empty();
            decoded.push_back(WorkNumber(path));
        }
        if (first)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return ThumbnailMaker::FromFile(path);
    });
    engine.SetWorkerCount(1);
    ASSERT_TRUE(engine.RunFileImport(paths)) << engine.LastFailure().toStdString();
    ASSERT_EQ(decoded.size(), 4u);
    // First when all were queued at once, else right after the one the worker took at once.
    EXPECT_LE(std::find(decoded.begin(), decoded.end(), 4) - decoded.begin(), 1);
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(Reloaded(4)->GetRecord()->GetPriorFileName(), "large.png");
}

TEST_F(ImportPipeline, AFailingFileInTheMiddleKeepsThePicturesBeforeItAndNothingOfItOrAfterIt)
{
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(Q(Picture("before" + std::to_string(i) + ".png", 30, 20)));
    QNTest::WriteFile(File("in/broken.jpg"), "no picture in here");
    paths.push_back(Q(File("in/broken.jpg").string()));
    for (int i = 0; i < 10; ++i)
        paths.push_back(Q(Picture("after" + std::to_string(i) + ".png", 30, 20)));

    engine.SetWorkerCount(8);
    EXPECT_FALSE(engine.RunFileImport(paths));
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(Manager().CountAllImages(), 4);
    EXPECT_EQ(FilesIn("repository"),
              (std::set<std::string>{"image1.png", "image2.png", "image3.png", "image4.png"}));
    EXPECT_EQ(Rows("SELECT imageId FROM QNThumbnail ORDER BY imageId"),
              (std::vector<std::string>{"1|", "2|", "3|", "4|"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Reloaded(i + 1)->GetRecord()->GetPriorFileName(), "before" + std::to_string(i) + ".png");
    // Asked first (the answer No stops the run), then told.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find("broken.jpg"), std::string::npos) << prompts[1];
    EXPECT_NE(engine.LastFailure().indexOf("broken.jpg"), -1);
    EXPECT_FALSE(WorkFolderLeft());
}

TEST_F(ImportPipeline, AnArchiveWithABadEntryInTheMiddleImportsTheOthersInOrder)
{
    const std::string png = Slurp(Picture("x.png", 24, 16));
    std::vector<RawEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back({"p" + std::to_string(i) + ".png", png});
    entries.insert(entries.begin() + 2, RawEntry{"bad.png", png, true});
    entries.insert(entries.begin() + 4, RawEntry{"fake.png", "no picture"});
    const std::string archive = File("in/card.zip").string();
    WriteZip(archive, entries);
    CorruptEntry(archive, "bad.png");
    const std::string after = Picture("after.png", 10, 10);

    engine.SetWorkerCount(8);
    ASSERT_TRUE(engine.RunFileImport({Q(archive), Q(after)})) << engine.LastFailure().toStdString();
    ASSERT_EQ(tray->added, (std::vector<long>{1, 2, 3, 4, 5, 6}));
    const std::vector<std::string> names = {"p0.png", "p1.png", "p2.png", "p3.png", "p4.png", "after.png"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Reloaded(static_cast<long>(i) + 1)->GetRecord()->GetPriorFileName(), names[i]);
    ASSERT_EQ(engine.RunFailures().size(), 2) << engine.RunFailures().join("\n").toStdString();
    EXPECT_NE(engine.RunFailures()[0].indexOf("bad.png"), -1);
    EXPECT_NE(engine.RunFailures()[1].indexOf("fake.png"), -1);
    EXPECT_EQ(FilesIn("repository").size(), 6u);
    EXPECT_FALSE(WorkFolderLeft());
}

TEST_F(ImportPipeline, ARunStoppedByAFileNamesTheEntriesSkippedBeforeItToo)
{
    const std::string png = Slurp(Picture("x.png", 24, 16));
    const std::string archive = File("in/card.zip").string();
    WriteZip(archive, {{"p0.png", png}, {"bad.png", png, true}, {"fake.png", "no picture"}, {"p1.png", png}});
    CorruptEntry(archive, "bad.png");
    QNTest::WriteFile(File("in/broken.jpg"), "no picture in here");
    const std::string after = Picture("after.png", 10, 10);

    engine.SetWorkerCount(8);
    EXPECT_FALSE(engine.RunFileImport({Q(archive), Q(File("in/broken.jpg").string()), Q(after)}));
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2}));
    ASSERT_EQ(engine.RunFailures().size(), 3) << engine.RunFailures().join("\n").toStdString();
    EXPECT_NE(engine.RunFailures()[0].indexOf("bad.png"), -1);
    EXPECT_NE(engine.RunFailures()[1].indexOf("fake.png"), -1);
    EXPECT_NE(engine.RunFailures()[2].indexOf("broken.jpg"), -1);
    // One message names the file that stopped the run and the entries skipped before it.
    // Asked first (the answer No stops the run), then told.
    ASSERT_EQ(prompts.size(), 2u);
    for (const char* name : {"broken.jpg", "card.zip / bad.png", "card.zip / fake.png"})
        EXPECT_NE(prompts[1].find(name), std::string::npos) << name << "\n" << prompts[1];
    // The file never tried is named among those not imported, not among the failures.
    EXPECT_EQ(prompts[1].find("after.png: "), std::string::npos) << prompts[1];
    EXPECT_NE(prompts[1].find("after.png"), std::string::npos) << prompts[1];
    EXPECT_EQ(engine.NotImported().size(), 2);
    EXPECT_FALSE(WorkFolderLeft());
}

// A forged entry that declares 2 GB is refused with its reason before it is unpacked, and an
// archive inside the archive is named: neither is passed over without a word.
TEST_F(ImportPipeline, AnArchivesHugeAndNestedEntriesAreNamedAndTheOthersImported)
{
    const std::string png = Slurp(Picture("x.png", 24, 16));
    const std::string inner = File("in/inner.zip").string();
    WriteZip(inner, {{"deep.png", png}});
    const std::string archive = File("in/card.zip").string();
    WriteZip(archive, {{"p0.png", png}, {"huge.png", png}, {"inner.zip", Slurp(inner)}, {"p1.png", png}});
    ForgeDeclaredSize(archive, "huge.png", 0x80000000u);

    engine.SetWorkerCount(4);
    ASSERT_TRUE(engine.RunFileImport({Q(archive)})) << engine.LastFailure().toStdString();
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2}));
    EXPECT_EQ(Reloaded(2)->GetRecord()->GetPriorFileName(), "p1.png");
    ASSERT_EQ(engine.RunFailures().size(), 2) << engine.RunFailures().join("\n").toStdString();
    EXPECT_NE(engine.RunFailures()[0].indexOf("card.zip / huge.png"), -1);
    EXPECT_NE(engine.RunFailures()[0].indexOf("2147483648"), -1) << engine.RunFailures()[0].toStdString();
    EXPECT_NE(engine.RunFailures()[1].indexOf("card.zip / inner.zip"), -1);
    const std::string nested = XercesLabelFile::Instance().GetLabel("UIDialogImportNestedArchive");
    EXPECT_NE(engine.RunFailures()[1].toStdString().find(nested), std::string::npos);
    EXPECT_EQ(FilesIn("repository").size(), 2u);
    EXPECT_FALSE(WorkFolderLeft());
}

// A picture still being written grows while it is read: it is not imported cut short as a
// success. A source that is gone is named in the reason, not the repository's work file.
TEST_F(ImportPipeline, AFileThatChangesWhileItIsReadOrIsGoneFailsNamingTheSource)
{
    const std::string growing = Picture("growing.png", 30, 20);
    const std::string after = Picture("after.png", 10, 10);
    {
        ScopedDecoder decoder([&](const std::string& path) {
            if (fs::path(path).parent_path().filename() == ImportWorkFolder::FolderName) {
                std::ofstream out(growing, std::ios::binary | std::ios::app);
                out << std::string(4096, 'x');
            }
            return ThumbnailMaker::FromFile(path);
        });
        EXPECT_FALSE(engine.RunFileImport({Q(growing), Q(after)}));
    }
    EXPECT_EQ(Manager().CountAllImages(), 0);
    EXPECT_TRUE(FilesIn("repository").empty());
    EXPECT_NE(engine.LastFailure().indexOf("changed while it was read"), -1) << engine.LastFailure().toStdString();
    EXPECT_NE(engine.LastFailure().indexOf(Q(growing)), -1);

    const std::string gone = File("in/gone.png").string();
    for (const int workers : {1, 4}) {
        engine.SetWorkerCount(workers);
        EXPECT_FALSE(engine.RunFileImport({Q(gone), Q(after)}));
        const std::string failure = engine.LastFailure().toStdString();
        EXPECT_NE(failure.find("cannot read the file " + gone), std::string::npos) << failure;
        EXPECT_EQ(failure.find(ImportWorkFolder::FolderName), std::string::npos) << failure;
    }
    EXPECT_EQ(Manager().CountAllImages(), 0);
    EXPECT_FALSE(WorkFolderLeft());
}

// No room on the disk: the run stops at the first picture that cannot be placed (an archive
// entry, which otherwise would only be skipped) and says so; nothing after it is tried.
TEST_F(ImportPipeline, AFullDiskStopsTheRunAtTheFirstPictureThatCannotBePlaced)
{
    const std::string png = Slurp(Picture("x.png", 24, 16));
    const std::string archive = File("in/card.zip").string();
    WriteZip(archive, {{"p0.png", png}, {"p1.png", png}});
    const std::string after = Picture("after.png", 10, 10);
    QNZipSpaceBudget::SetFreeSpaceProbe([](const std::string&) { return std::uint64_t(1000); });
    engine.SetWorkerCount(4);
    const bool done = engine.RunFileImport({Q(archive), Q(after)});
    QNZipSpaceBudget::SetFreeSpaceProbe({});
    EXPECT_FALSE(done);
    EXPECT_EQ(Manager().CountAllImages(), 0);
    ASSERT_EQ(engine.RunFailures().size(), 1) << engine.RunFailures().join("\n").toStdString();
    const std::string failure = engine.LastFailure().toStdString();
    EXPECT_NE(failure.find("card.zip / p0.png"), std::string::npos) << failure;
    EXPECT_NE(failure.find("not enough free space"), std::string::npos) << failure;
    EXPECT_NE(failure.find("the import stops here"), std::string::npos) << failure;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("not enough free space"), std::string::npos) << prompts[0];
    EXPECT_FALSE(WorkFolderLeft());
}

// An archive whose directory points several entries at the same stored data (a few hundred
// kilobytes that unpack to gigabytes, each entry within its limit) is refused as a whole
// before anything is unpacked; one that is only larger than the disk stops at the entry that
// passes its free space.
TEST_F(ImportPipeline, AnArchiveIsCountedAsAWholeBeforeItIsUnpacked)
{
    const std::string png = Slurp(Picture("x.png", 24, 16));
    const std::string archive = File("in/shared.zip").string();
    WriteZip(archive, {{"p0.png", png}, {"p1.png", png}, {"p2.png", png}, {"notes.txt", "text"}});
    // Every central record of p1 and p2 names the local header of p0.
    std::string bytes = Slurp(archive);
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        const std::string name = bytes.substr(at + 46, 6);
        if (name == "p1.png" || name == "p2.png")
            bytes.replace(at + 42, 4, std::string(4, '\0'));
    }
    Spill(archive, bytes);
    engine.SetWorkerCount(4);
    EXPECT_FALSE(engine.RunFileImport({Q(archive)}));
    const std::string failure = engine.LastFailure().toStdString();
    EXPECT_NE(failure.find("shared.zip"), std::string::npos) << failure;
    EXPECT_NE(failure.find("share their stored data"), std::string::npos) << failure;
    EXPECT_EQ(Manager().CountAllImages(), 0);
    EXPECT_TRUE(FilesIn("repository").empty());

    const std::string plain = File("in/plain.zip").string();
    WriteZip(plain, {{"p0.png", png}, {"p1.png", png}, {"p2.png", png}});
    const std::uint64_t room = QNZipSpaceBudget::MarginBytes + png.size() * 2 + png.size() / 2;
    QNZipSpaceBudget::SetFreeSpaceProbe([&](const std::string&) { return room; });
    engine.SetWorkerCount(1);
    const bool done = engine.RunFileImport({Q(plain)});
    QNZipSpaceBudget::SetFreeSpaceProbe({});
    EXPECT_FALSE(done);
    EXPECT_EQ(Manager().CountAllImages(), 2);
    EXPECT_NE(engine.LastFailure().indexOf("plain.zip / p2.png"), -1) << engine.LastFailure().toStdString();
    EXPECT_NE(engine.LastFailure().indexOf("not enough free space"), -1) << engine.LastFailure().toStdString();
    EXPECT_FALSE(WorkFolderLeft());
}

// A picture whose data is cut short is refused as such, and the reason names the user's file,
// never the import's copy of it in the work folder.
TEST_F(ImportPipeline, ARefusalNamesTheUsersFile)
{
    // An 8-bit run-length BMP of 8 x 4 pixels whose runs end after two rows: its header is
    // whole, the decode of the import's copy finds the end.
    std::string bytes(54 + 1024, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, 8);
    put32(22, 4);
    bytes[26] = 1;
    bytes[28] = 8;
    put32(30, 1);
    bytes += std::string("\x08\x10\x00\x00\x08\x20\x00\x00", 8);
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    const std::string cut = File("in/cut.bmp").string();
    fs::create_directories(fs::path(cut).parent_path());
    Spill(cut, bytes);
    engine.SetWorkerCount(2);
    EXPECT_FALSE(engine.RunFileImport({Q(cut)}));
    const std::string failure = engine.LastFailure().toStdString();
    EXPECT_NE(failure.find("cut short"), std::string::npos) << failure;
    EXPECT_NE(failure.find(cut), std::string::npos) << failure;
    EXPECT_EQ(failure.find(ImportWorkFolder::FolderName), std::string::npos) << failure;
    EXPECT_EQ(Manager().CountAllImages(), 0);
}

// Large PNGs in 8-bit colour are scaled row by row as they are decoded: the process's decode
// budget lets all of them decode at once. A grey one is decoded whole and reduced a band at a
// time, which holds little more than the picture: 8-bit grey ones all at once too, 16-bit grey
// ones of 16000 x 16000 take more than half the budget: one at a time.
TEST_F(ImportPipeline, TheDecodeBudgetChargesWhatAScaledDecodeHolds)
{
    // The size in the header (the decode itself is a stand-in below).
    auto largePng = [&](const std::string& name, QImage::Format format, std::uint32_t w, std::uint32_t h) {
        const std::string path = File("in/" + name).string();
        EXPECT_TRUE(Pattern(16, 12).convertToFormat(format).save(Q(path), "PNG"));
        std::string bytes = Slurp(path);
        const unsigned char size[8] = {static_cast<unsigned char>(w >> 24), static_cast<unsigned char>(w >> 16),
                                       static_cast<unsigned char>(w >> 8),  static_cast<unsigned char>(w),
                                       static_cast<unsigned char>(h >> 24), static_cast<unsigned char>(h >> 16),
                                       static_cast<unsigned char>(h >> 8),  static_cast<unsigned char>(h)};
        bytes.replace(16, 8, reinterpret_cast<const char*>(size), 8);
        Spill(path, bytes);
        return Q(path);
    };
    struct Case {
        QImage::Format format;
        std::uint32_t width;
        std::uint32_t height;
        int together;
    };
    for (const Case& c : {Case{QImage::Format_RGB32, 8000, 6000, 8}, Case{QImage::Format_Grayscale8, 12000, 8000, 8},
                        Case{QImage::Format_Grayscale16, 16000, 16000, 1}}) {
        SCOPED_TRACE(c.format);
        const int together = c.together;
        FreshCatalogue();
        QStringList paths;
        for (int i = 0; i < 8; ++i)
            paths.push_back(largePng("large" + std::to_string(i) + ".png", c.format, c.width, c.height));
        std::mutex mutex;
        std::condition_variable changed;
        int now = 0;
        int most = 0;
        // Each decode waits a while for the others to join it.
        ScopedDecoder decoder([&](const std::string&) {
            std::unique_lock<std::mutex> lock(mutex);
            most = std::max(most, ++now);
            changed.notify_all();
            changed.wait_for(lock, std::chrono::milliseconds(together == 8 ? 5000 : 100), [&] { return now >= 8; });
            --now;
            return ThumbnailMaker::FromImage(RasterImage(Pattern(16, 12), 24));
        });
        engine.SetWorkerCount(8);
        ASSERT_TRUE(engine.RunFileImport(paths)) << engine.LastFailure().toStdString();
        EXPECT_EQ(most, together);
        EXPECT_EQ(Manager().CountAllImages(), 8);
    }
}

// A thumbnail row the catalogue refuses (a trigger): the picture's entry goes with it, and a
// later picture that gets the same id keeps its own file.
TEST_F(ImportPipeline, APicturesEntryCommentFieldsAndThumbnailAreStoredTogetherOrNotAtAll)
{
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON QNThumbnail "
        "WHEN (SELECT priorFileName FROM QNImage WHERE imageId = NEW.imageId) = 'c.png' "
        "BEGIN SELECT RAISE(ABORT, 'thumbnail refused'); END");
    QStringList paths;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        paths.push_back(Q(Picture(name, 30, 20)));
    engine.SetWorkerCount(4);
    EXPECT_FALSE(engine.RunFileImport(paths));
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2}));
    EXPECT_EQ(Rows("SELECT imageId, priorFileName FROM QNImage ORDER BY imageId"),
              (std::vector<std::string>{"1|a.png|", "2|b.png|"}));
    EXPECT_EQ(FilesIn("repository"), (std::set<std::string>{"image1.png", "image2.png"}));
    // Asked first (the answer No stops the run), then told.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find("thumbnail refused"), std::string::npos) << prompts[1];

    // In an archive the refused entry is skipped; the next one takes its id and its file name.
    prompts.clear();
    tray->added.clear();
    std::vector<RawEntry> entries;
    for (const char* name : {"c.png", "e.png"})
        entries.push_back({name, Slurp(Picture(name, 40 + static_cast<int>(std::string(name)[0]), 20))});
    const std::string archive = File("in/pair.zip").string();
    WriteZip(archive, entries);
    ASSERT_TRUE(engine.RunFileImport({Q(archive)})) << engine.LastFailure().toStdString();
    EXPECT_EQ(tray->added, (std::vector<long>{3}));
    EXPECT_EQ(Rows("SELECT imageId, priorFileName FROM QNThumbnail JOIN QNImage USING (imageId)"),
              (std::vector<std::string>{"1|a.png|", "2|b.png|", "3|e.png|"}));
    EXPECT_EQ(Slurp(File("repository/image3.png").string()), entries[1].data);
    ASSERT_EQ(engine.RunFailures().size(), 1);
    EXPECT_NE(engine.RunFailures()[0].indexOf("c.png"), -1);
    EXPECT_FALSE(WorkFolderLeft());
}

TEST_F(ImportPipeline, TheWindowThreadRunsItsEventsWhileADecodeBlocks)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    bool timedOut = false;
    // The second picture's decode blocks until the window thread lets it go (or 10 s pass).
    ScopedDecoder blocking([&](const std::string& path) {
        if (WorkNumber(path) == 2) {
            std::unique_lock<std::mutex> lock(mutex);
            timedOut = !released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }
        return ThumbnailMaker::FromFile(path);
    });
    int ticks = 0;
    int barWhileBlocked = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QNProgressWnd*>(w); progress && progress->GetPos() >= 1) {
                // The first picture is in while the second one's decode still blocks.
                std::lock_guard<std::mutex> lock(mutex);
                if (!release)
                    barWhileBlocked = progress->GetPos();
                release = true;
                released.notify_all();
            }
    });
    timer.start(5);
    engine.SetWorkerCount(2);
    ASSERT_TRUE(engine.RunFileImport({Q(Picture("first.png")), Q(Picture("second.png"))}))
        << engine.LastFailure().toStdString();
    timer.stop();
    EXPECT_FALSE(timedOut);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(barWhileBlocked, 1);
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2}));
}

// The tray takes the pictures of a committed batch in one call, in list order, each of them in
// the catalogue by then; a close of the progress window meanwhile is refused: the window stays
// up over the disabled owner until the run ends.
TEST_F(ImportPipeline, TheTrayTakesCommittedBatchesAndTheProgressWindowStaysUpUntilTheEnd)
{
    // The first picture is slow, so that the others are ready when it is: they go together.
    ScopedDecoder slowStart([](const std::string& path) {
        if (WorkNumber(path) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return ThumbnailMaker::FromFile(path);
    });
    QWidget owner;
    owner.show();
    QNImportEngine run(&owner);
    run.SetWorkerCount(4);
    QStringList paths;
    // Ten different pictures: a copy of a picture waits for it to be placed, in a batch after it.
    for (int i = 0; i < 10; ++i)
        paths.push_back(Q(Picture("p" + std::to_string(i) + ".png", 30 + i, 20)));

    std::vector<long> notInCatalogue;
    int closes = 0;
    int stayedUp = 0;
    tray->onBatch = [&](const std::vector<Image*>& images) {
        for (Image* image : images)
            if (Rows("SELECT imageId FROM QNImage WHERE imageId = " + std::to_string(image->GetImageId())).empty())
                notInCatalogue.push_back(image->GetImageId());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QNProgressWnd*>(w); progress && progress->parentWidget() == &owner) {
                progress->close();
                ++closes;
                QApplication::processEvents();
                if (progress->isVisible() && !progress->IsCancelled() && !owner.isEnabled())
                    ++stayedUp;
            }
    };
    ASSERT_TRUE(run.RunFileImport(paths)) << run.LastFailure().toStdString();
    EXPECT_EQ(tray->added, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_FALSE(tray->batches.empty());
    EXPECT_GT(tray->batches.front(), 1u);
    EXPECT_TRUE(notInCatalogue.empty());
    EXPECT_GT(closes, 0);
    EXPECT_EQ(stayedUp, closes);
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(ImportPipeline, StartUpRemovesWhatTheJournalNamesWithoutEntryAndTheWorkFolderOnly)
{
    ASSERT_TRUE(engine.ImportFile(Q(Picture("kept.png"))));
    ASSERT_TRUE(engine.ImportFile(Q(Picture("new.png"))));
    ASSERT_TRUE(engine.ImportFile(Q(Picture("accepted.png"))));
    // Entry 2 lost its thumbnail (an import of earlier versions stored it last); entry 3 is
    // accepted and has none either, which the clean-up leaves alone.
    Sql("DELETE FROM QNThumbnail WHERE imageId IN (2, 3)");
    Sql("UPDATE QNImage SET statusLabel = 1 WHERE imageId = 3");

    // What a run that died leaves: moved files named in the journal, files in the work folder.
    const fs::path repository = File("repository");
    const fs::path work = repository / ImportWorkFolder::FolderName;
    fs::create_directories(work);
    QNTest::WriteFile(work / ImportWorkFolder::JournalName,
                      "image1.png\nimage7.png\nimage9.png\nnotes.txt\n../outside.png\nimage8.png\n");
    for (const char* name : {"image7.png", "image8.png.keep", "notes.txt", "image10.png"})
        QNTest::WriteFile(repository / name, name);
    QNTest::WriteFile(File("outside.png"), "outside");
    fs::create_symlink(File("outside.png"), repository / "image9.png");
    QNTest::WriteFile(work / "4.png", "half made");
    QNTest::WriteFile(work / ".5.png.AbCdEf", "half written");
    const std::string kept = Slurp((repository / "image1.png").string());

    const ImportRecovery::Result result = ImportRecovery::Run();
    EXPECT_EQ(result.removedFiles, 3); // image7.png and the two work files
    EXPECT_EQ(result.thumbnailsMade, 1);
    EXPECT_FALSE(fs::exists(work));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(repository))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"image1.png", "image2.png", "image3.png", "image8.png.keep", "notes.txt",
                                            "image10.png", "image9.png"}));
    EXPECT_EQ(Slurp((repository / "image1.png").string()), kept);
    EXPECT_TRUE(fs::is_symlink(repository / "image9.png"));
    EXPECT_EQ(Slurp(File("outside.png").string()), "outside");
    EXPECT_EQ(Rows("SELECT imageId FROM QNThumbnail ORDER BY imageId"), (std::vector<std::string>{"1|", "2|"}));
    ByteBuffer bytes;
    Manager().LoadThumbnail(bytes, 2);
    EXPECT_EQ(ThumbnailMaker::Decode(bytes).GetImage().size(), QSize(100, 75));

    // Nothing left to do the next time.
    const ImportRecovery::Result again = ImportRecovery::Run();
    EXPECT_EQ(again.removedFiles, 0);
    EXPECT_EQ(again.thumbnailsMade, 0);
}

TEST_F(ImportPipeline, ARunFirstCleansWhatADeadRunLeftInTheWorkFolder)
{
    const fs::path repository = File("repository");
    const fs::path work = repository / ImportWorkFolder::FolderName;
    fs::create_directories(work);
    QNTest::WriteFile(work / ImportWorkFolder::JournalName, "image1.png\nimage5.png\n");
    QNTest::WriteFile(repository / "image1.png", "moved before the commit that never came");
    QNTest::WriteFile(repository / "image5.png", "this one too");
    QNTest::WriteFile(work / "9.png", "half made");

    const std::string picture = Picture("fresh.png");
    ASSERT_TRUE(engine.ImportFile(Q(picture))) << engine.LastFailure().toStdString();
    EXPECT_EQ(FilesIn("repository"), std::set<std::string>{"image1.png"});
    EXPECT_EQ(Slurp((repository / "image1.png").string()), Slurp(picture));
    EXPECT_FALSE(WorkFolderLeft());
}

// A file in the repository under the name a new entry's file gets (the file of a picture that
// a restored catalogue does not know) is never replaced and never blocks the import: it goes
// aside into the folder that is offered, and the new picture takes the name. Something there
// that is no file fails the picture, which leaves nothing.
TEST_F(ImportPipeline, AFileUnderTheNewPicturesNameIsSetAsideNeverReplaced)
{
    const fs::path repository = File("repository");
    QNTest::WriteFile(repository / "image1.png", "a picture the catalogue does not know");
    const std::string fresh = Picture("fresh.png");
    ASSERT_TRUE(engine.ImportFile(Q(fresh))) << engine.LastFailure().toStdString();
    EXPECT_EQ(Slurp((repository / "image1.png").string()), Slurp(fresh));
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Pending(repository.string());
    ASSERT_EQ(waiting.files.size(), 1u);
    EXPECT_EQ(fs::path(waiting.files[0]).filename(), "image1.png");
    EXPECT_EQ(Slurp(waiting.files[0]), "a picture the catalogue does not know");
    EXPECT_FALSE(WorkFolderLeft());

    fs::create_directories(repository / "image2.png");
    EXPECT_FALSE(engine.ImportFile(Q(Picture("second.png"))));
    EXPECT_NE(engine.LastFailure().toStdString().find("image2.png"), std::string::npos)
        << engine.LastFailure().toStdString();
    EXPECT_TRUE(fs::is_directory(repository / "image2.png"));
    EXPECT_EQ(Rows("SELECT imageId FROM QNImage"), (std::vector<std::string>{"1|"}));
    EXPECT_EQ(RepositorySetAside::Pending(repository.string()).files, waiting.files);
    EXPECT_FALSE(WorkFolderLeft());
}

// The journal names each moved file with its identity: the clean-up removes that very file,
// never another that bears its name (one the move refused to replace), nor for a line that a
// crash cut short.
TEST_F(ImportPipeline, TheCleanUpRemovesOnlyTheFilesTheDeadRunMoved)
{
    const fs::path repository = File("repository");
    const fs::path work = repository / ImportWorkFolder::FolderName;
    fs::create_directories(work);
    auto identity = [](const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    };
    QNTest::WriteFile(repository / "image5.png", "moved by the dead run");
    QNTest::WriteFile(repository / "image6.png", "the user's, under the name the run wanted");
    QNTest::WriteFile(work / "other", "the file the run meant to move");
    QNTest::WriteFile(repository / "image7.png", "named by a cut line");
    QNTest::WriteFile(work / ImportWorkFolder::JournalName,
                      "image5.png\t" + identity(repository / "image5.png") + "\nimage6.png\t" +
                          identity(work / "other") + "\nimage7.png\t12:\n");
    ImportRecovery::CleanWorkFolder(repository.string());
    EXPECT_EQ(FilesIn("repository"), (std::set<std::string>{"image6.png", "image7.png"}));
    EXPECT_FALSE(WorkFolderLeft());

    const ImportWorkFolder::JournalLine line = ImportWorkFolder::ParseJournalLine("image2.jpg\t3:44");
    EXPECT_EQ(line.name, "image2.jpg");
    EXPECT_TRUE(line.hasIdentity);
    EXPECT_EQ(line.device, 3u);
    EXPECT_EQ(line.inode, 44u);
    EXPECT_FALSE(ImportWorkFolder::ParseJournalLine("image2.jpg").hasIdentity);
    for (const char* cut : {"image2.jpg\t", "image2.jpg\t3", "image2.jpg\t:4", "image2.jpg\t3:4:5", "image2.jpg\tx:4"})
        EXPECT_EQ(ImportWorkFolder::ParseJournalLine(cut).name, "") << cut;
}

// The repository files under import names that no entry owns move into one folder of their
// own, where the import can take them again; the entries' files, other names and files of
// other kinds stay. The note that names the folder stays until the offer was answered.
TEST_F(ImportPipeline, FilesNoEntryOwnsAreSetAside)
{
    ASSERT_TRUE(engine.ImportFile(Q(Picture("one.png"))));
    const fs::path repository = File("repository");
    for (const char* name : {"image3.png", "image4_preview.jpg", "image1_preview.jpg", "notes.txt",
                             "image1.png.copying", "image1.jpg"})
        QNTest::WriteFile(repository / name, name);
    fs::create_directories(repository / "image8.png"); // a folder, not a file

    const RepositorySetAside::Waiting waiting = RepositorySetAside::Run(repository.string(), {});
    const std::string folder = fs::path(waiting.folder).filename().string();
    EXPECT_EQ(folder.rfind("recovered-", 0), 0u) << folder;
    EXPECT_EQ(waiting.files, (std::vector<std::string>{(repository / folder / "image1.jpg").string(),
                                                       (repository / folder / "image1_preview.jpg").string(),
                                                       (repository / folder / "image3.png").string(),
                                                       (repository / folder / "image4_preview.jpg").string()}));
    EXPECT_TRUE(waiting.entries.empty());
    EXPECT_EQ(Slurp((repository / folder / "image3.png").string()), "image3.png");
    EXPECT_EQ(FilesIn("repository"),
              (std::set<std::string>{"image1.png", "notes.txt", "image1.png.copying", RepositorySetAside::NoteName,
                                     folder + "/image1.jpg", folder + "/image1_preview.jpg", folder + "/image3.png",
                                     folder + "/image4_preview.jpg"}));
    EXPECT_TRUE(ImportRecovery::IsPreviewName("image4_preview.jpg"));
    EXPECT_FALSE(ImportRecovery::IsPreviewName("image4.jpg"));

    // A second look finds nothing new and answers what still waits; once answered, nothing.
    EXPECT_EQ(RepositorySetAside::Run(repository.string(), {}).files, waiting.files);
    RepositorySetAside::Answered(repository.string());
    EXPECT_TRUE(RepositorySetAside::Run(repository.string(), {}).files.empty());
    EXPECT_FALSE(fs::exists(repository / RepositorySetAside::NoteName));
    EXPECT_TRUE(fs::exists(repository / folder / "image3.png"));
}

// A kill in the middle of the set-aside: the note names the folder before the first file
// moves, and the next look moves the rest into the same folder and offers all of them.
TEST_F(ImportPipeline, ASetAsideKilledHalfWayGoesOnIntoItsFolder)
{
    const fs::path repository = File("repository");
    QNTest::WriteFile(repository / RepositorySetAside::NoteName, "folder recovered-20250101-101010\n");
    fs::create_directories(repository / "recovered-20250101-101010");
    QNTest::WriteFile(repository / "recovered-20250101-101010/image2.png", "moved before the kill");
    QNTest::WriteFile(repository / "recovered-20250101-101010/image5.png", "an earlier one");
    QNTest::WriteFile(repository / "image5.png", "not moved yet");
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Run(repository.string(), {});
    const fs::path folder = repository / "recovered-20250101-101010";
    EXPECT_EQ(waiting.folder, folder.string());
    EXPECT_EQ(waiting.files, (std::vector<std::string>{(folder / "image2.png").string(), (folder / "image5-2.png").string(),
                                                       (folder / "image5.png").string()}));
    EXPECT_EQ(Slurp((folder / "image5-2.png").string()), "not moved yet");
    EXPECT_EQ(Slurp((folder / "image5.png").string()), "an earlier one");
}

// What a killed run left under the program's temporary names goes at the next start: copies
// into the repository, the picture writer's files and what the comment writers made beside
// them, and the unpacking folders of zip imports whose process has gone.
TEST_F(ImportPipeline, DeadTemporariesAreRemovedAndNothingElse)
{
    const fs::path repository = File("repository");
    const fs::path temp = File("tmp");
    fs::create_directories(temp);
    for (const char* name : {"image3.png.copying", "image3.png.copying2", ".image3_preview.jpg.qgipaZ",
                             "notes.copying", "image3.png", "image3.png.copyingx", ".notes.txt.qgipaZ",
                             ".image3.png.qgipa", ".image4.jpg.qgipaZ.comment", "..image4.jpg.qgipaZ.Xy12zW",
                             ".image4.jpg.qgipaZ.txt", "image4.jpg.comment", ".image4.jpg.qgipaZ.segments"})
        QNTest::WriteFile(repository / name, name);
    // A process id that is free: a child that has ended and been waited for.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = "qnimport-" + std::to_string(child) + "-AbCdEf";
    const std::string alive = "qnimport-" + std::to_string(::getpid()) + "-AbCdEf";
    for (const std::string& folder : {dead, alive, std::string("qnimport-AbCdEf")}) {
        fs::create_directories(temp / folder / "sub");
        QNTest::WriteFile(temp / folder / "sub" / "entry.png", "entry");
    }

    EXPECT_EQ(ImportRecovery::RemoveDeadTemporaries(repository.string(), temp.string()), 7);
    EXPECT_EQ(FilesIn("repository"), (std::set<std::string>{"notes.copying", "image3.png", "image3.png.copyingx",
                                                            ".notes.txt.qgipaZ", ".image3.png.qgipa",
                                                            ".image4.jpg.qgipaZ.txt", "image4.jpg.comment"}));
    EXPECT_FALSE(fs::exists(temp / dead));
    EXPECT_TRUE(fs::exists(temp / alive / "sub" / "entry.png"));
    EXPECT_TRUE(fs::exists(temp / "qnimport-AbCdEf" / "sub" / "entry.png"));

    // The look runs beside the run's own work: a copy this run makes after the cut-off the
    // start took stays, one a killed run left goes; a stop ends the look at once.
    QNTest::WriteFile(repository / "image7.png.copying", "left by a killed run");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long cutoff = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QNTest::WriteFile(repository / "image8.png.copying", "this run's");
    std::atomic<bool> stop{true};
    EXPECT_EQ(ImportRecovery::RemoveDeadTemporaries(repository.string(), std::string(), cutoff, &stop), 0);
    EXPECT_EQ(ImportRecovery::RemoveDeadTemporaries(repository.string(), std::string(), cutoff), 1);
    EXPECT_FALSE(fs::exists(repository / "image7.png.copying"));
    EXPECT_TRUE(fs::exists(repository / "image8.png.copying"));
}

// A run that stops (at a file that fails, the answer No) waits for the pictures its workers
// hold: their decodes end at the stop, within a second, instead of running on (a progressive
// JPEG of 600 scans over 5000 x 5000 takes about two seconds for its thumbnail).
TEST_F(ImportPipeline, AStoppedRunEndsTheDecodesInHandWithinASecond)
{
    const std::string slow = QNJpegTestFiles::Progressive(5000, 5000, true, 600);
    QNTest::WriteFile(File("in/broken.jpg"), "no picture in here");
    QStringList paths{Q(File("in/broken.jpg").string())};
    for (int i = 0; i < 2; ++i) {
        QNTest::WriteFile(File("in/slow" + std::to_string(i) + ".jpg"), slow);
        paths.push_back(Q(File("in/slow" + std::to_string(i) + ".jpg").string()));
    }
    // The thumbnail's decode of the others begins before the failing file is asked about.
    std::atomic<int> decoding{0};
    ScopedDecoder counted([&](const std::string& path) {
        ++decoding;
        return ThumbnailMaker::FromFile(path);
    });
    std::chrono::steady_clock::time_point stoppedAt;
    int asked = 0;
    QNPrompt::Handler answers = QNPrompt::SetHandler([&](const QNPrompt::Request&) {
        if (asked++ > 0)
            return QMessageBox::Ok; // told why the run stopped
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (decoding < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stoppedAt = std::chrono::steady_clock::now();
        return QMessageBox::No;
    });
    engine.SetWorkerCount(3);
    EXPECT_FALSE(engine.RunFileImport(paths));
    const double afterStop = std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
    QNPrompt::SetHandler(answers);
    EXPECT_EQ(decoding.load(), 2);
    EXPECT_LT(afterStop, 1.0);
    EXPECT_EQ(Manager().CountAllImages(), 0);
    EXPECT_FALSE(WorkFolderLeft());
}
