// An import killed with SIGKILL at random moments: after each kill the program starts on the
// profile, and the catalogue must be whole (PRAGMA integrity_check), every entry must have its
// file and its thumbnail, and every file in the repository must belong to an entry.
//
// QN_CRASH_KILLS sets the number of kills (default 5), QN_CRASH_SEED the moments (default: a
// new seed, printed, so that a failing run can be repeated). Every tenth kill the profile
// starts again with an empty catalogue, so that a long run takes the same time per kill.

#include "import/ImportFixture.h"
#include "import/RepositorySetAside.h"
#include "import/ZipTestSupport.h"
#include "shell/ShellFixture.h"

#include "archive/QNZipArchive.h"
#include "core/ContentHash.h"
#include "imaging/ImageFileReader.h"
#include "imaging/PerceptualImageHash.h"
#include "imaging/ThumbnailMaker.h"
#include "model/values/ByteBuffer.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/Storage.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "app/QNApplication.h"
#include "app/QNProfileLock.h"
#include "app/QNGuardedApplication.h"

#include <QDir>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Rows(const std::string& sql)
{
    std::vector<std::string> rows;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const QN::SQLiteRow& row) {
        rows.push_back(row.Size() > 0 && !row.IsNull(0) ? row.Text(0) : std::string());
    });
    return rows;
}

int FromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

class CrashImport : public QNShellTest::ShellFixture {
protected:
    std::set<std::string> earlierTemporaries;

    void SetUp() override
    {
        ShellFixture::SetUp();
        fs::create_directories(File("repository"));
        fs::create_directories(File("in"));
        // Unpacking folders that earlier runs of this suite left (older builds named them
        // without a process id) are not this run's to judge.
        for (const auto& e : fs::directory_iterator(QDir::tempPath().toStdString()))
            earlierTemporaries.insert(e.path().filename().string());
    }

    void TearDown() override
    {
        ImageManager::ResetInstance();
        ShellFixture::TearDown();
    }

    // Pictures of every kind the import treats differently: JPEGs with comments, PNGs, BMPs
    // (converted to PNG by the shipped settings) and a zip archive.
    QStringList Pictures()
    {
        QStringList paths;
        auto write = [&](const std::string& name, int w, int h, const char* format) {
            const std::string path = File("in/" + name).string();
            EXPECT_TRUE(QNImportTest::Pattern(w, h).save(QString::fromStdString(path), format)) << path;
            return path;
        };
        for (int i = 0; i < 10; ++i) {
            const std::string path = write("photo" + std::to_string(i) + ".jpg", 800, 600, "JPEG");
            QNImportTest::SetFileExif(path, {{"Exif.Photo.DateTimeOriginal", "2023:05:01 12:00:00"},
                                             {"Exif.Image.Model", "Crash camera"}});
            paths.push_back(QString::fromStdString(path));
        }
        for (int i = 0; i < 2; ++i)
            paths.push_back(QString::fromStdString(write("paint" + std::to_string(i) + ".bmp", 300, 200, "BMP")));
        const std::string png = QNImportTest::Slurp(write("zipped.png", 200, 150, "PNG"));
        const std::string archive = File("in/card.zip").string();
        QNImportTest::WriteZip(archive, {{"a.png", png}, {"b.png", png}, {"c.png", png}});
        paths.push_back(QString::fromStdString(archive));
        for (int i = 0; i < 3; ++i)
            paths.push_back(QString::fromStdString(write("scan" + std::to_string(i) + ".png", 400, 300, "PNG")));
        return paths;
    }

    // The profile as the program found it at start-up.
    void CheckProfile(int kill)
    {
        SCOPED_TRACE("after kill " + std::to_string(kill));
        EXPECT_EQ(Rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        std::set<std::string> named;
        std::set<std::string> onVolume;
        for (const std::string& idText : Rows("SELECT imageId FROM QNImage ORDER BY imageId")) {
            const long id = std::stol(idText);
            Image* image = ImageManager::Instance().GetImageById(id);
            const std::string file = image->GetFilePath();
            EXPECT_TRUE(fs::is_regular_file(file)) << "picture " << id << " has no file " << file;
            if (image->GetStorage() && !image->GetStorage()->IsRepository()) {
                // On the overspill volume, with its preview in the repository.
                onVolume.insert(fs::path(file).filename().string());
                named.insert(fs::path(image->GetPreviewPath()).filename().string());
            } else {
                named.insert(fs::path(file).filename().string());
            }
            ByteBuffer thumbnail;
            ImageManager::Instance().LoadThumbnail(thumbnail, id);
            EXPECT_GT(thumbnail.GetSize(), 0) << "picture " << id << " has no thumbnail";
        }
        // Every file in the repository is its entry's, or was set aside into the folder that
        // is offered for import.
        bool setAside = false;
        for (const auto& e : fs::directory_iterator(File("repository"))) {
            const std::string name = e.path().filename().string();
            if (e.is_directory() && name.rfind("recovered-", 0) == 0) {
                setAside = true;
                for (const auto& f : fs::directory_iterator(e.path())) {
                    EXPECT_TRUE(f.is_regular_file()) << f.path() << " is left in the repository";
                    offered.insert(QNImportTest::Slurp(f.path().string()));
                }
                continue;
            }
            if (name == RepositorySetAside::NoteName)
                continue;
            EXPECT_TRUE(e.is_regular_file()) << name << " is left in the repository";
            EXPECT_TRUE(named.count(name)) << name << " belongs to no entry and is not offered";
        }
        // The note of a set-aside goes once its offer was answered.
        EXPECT_FALSE(fs::exists(File("repository") / RepositorySetAside::NoteName));
        (void)setAside;
        entries = Rows("SELECT imageId FROM QNImage").size();
        if (fs::is_directory(File("volume"))) {
            for (const auto& e : fs::directory_iterator(File("volume"))) {
                const std::string name = e.path().filename().string();
                EXPECT_TRUE(onVolume.count(name)) << name << " on the volume belongs to no entry";
            }
        }
        // Nothing a killed export made in its target folder under a temporary name is left
        // (the copies, the picture writer's files, the private folder of an archive); what it
        // exported is the user's.
        if (fs::is_directory(File("out"))) {
            for (const auto& e : fs::directory_iterator(File("out"))) {
                const std::string name = e.path().filename().string();
                EXPECT_TRUE(name[0] != '.' && name.find(".exporting") == std::string::npos)
                    << name << " is left in the export's folder";
            }
        }
        // Nothing a killed run made under the program's temporary names is left: copies of
        // the backup and the recovery, unpacking folders of zip imports.
        for (const auto& e : fs::directory_iterator(File(""))) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".new-"), std::string::npos) << name << " is left in the profile";
        }
        for (const auto& e : fs::directory_iterator(QDir::tempPath().toStdString())) {
            const std::string name = e.path().filename().string();
            if (!earlierTemporaries.count(name)) {
                EXPECT_NE(name.rfind("qnimport-", 0), 0u)
                    << name << " is left in the temporary folder";
            }
        }
    }

    // Kills the child started with arguments at a random moment after it printed awaited,
    // then starts the program on the profile.
    // heldProfile: the child stands for the program itself, which holds the profile while it
    // imports, so that its lock's file names the process that died.
    void KillAndRestart(const QStringList& arguments, const QByteArray& awaited, int delay, bool heldProfile = false)
    {
        QProcess child;
        child.start(QStringLiteral(QN_CRASH_CHILD), arguments);
        ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
        QByteArray out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!out.contains(awaited) && child.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(awaited)) << child.readAllStandardError().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const qint64 pid = child.processId();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        if (heldProfile)
            QNTest::WriteFile(File(QNProfileLock::FileName), std::to_string(pid) + "\n");
        ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
    }

    std::size_t entries = 0;
    // The contents of the files set aside and offered so far.
    std::set<std::string> offered;
};

} // namespace

TEST_F(CrashImport, AnImportKilledAtRandomMomentsLeavesAProfileThatStartsWhole)
{
    const int kills = FromEnvironment("QN_CRASH_KILLS", 5);
    const unsigned seed = static_cast<unsigned>(FromEnvironment("QN_CRASH_SEED", static_cast<int>(std::random_device()() >> 1)));
    std::cout << "QN_CRASH_SEED=" << seed << " QN_CRASH_KILLS=" << kills << std::endl;
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 400);

    QStringList arguments{QString::fromStdString(File("").string()), QStringLiteral("4")};
    arguments += Pictures();
    std::size_t most = 0;
    int planted = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        // Now and then a file that no entry owns lies under the name the next picture gets
        // (as after a profile was copied without the catalogue's journal): the killed import
        // meets it, or the start does; either sets it aside and offers it, and it is never
        // lost, never replaced and never stops the import.
        std::string plant;
        if (kill % 3 == 0) {
            ASSERT_TRUE(Restart());
            const std::vector<std::string> top = Rows("SELECT COALESCE(MAX(imageId), 0) FROM QNImage");
            Exit();
            ImageManager::ResetInstance();
            plant = "planted before kill " + std::to_string(kill);
            QNTest::WriteFile(File("repository") / ("image" + std::to_string(std::stol(top.at(0)) + 1) + ".jpg"), plant);
            ++planted;
        }
        // Killed only once its import runs: at any moment from then on. The last kill comes
        // after one whole run at least, so that the last check sees pictures.
        const QByteArray awaited = kill == kills ? QByteArray("done") : QByteArray("importing");
        KillAndRestart(arguments, awaited, moment(random), true);
        if (HasFailure())
            return;
        CheckProfile(kill);
        if (!plant.empty()) {
            EXPECT_TRUE(offered.count(plant)) << plant << " was neither kept nor offered";
        }
        if (HasFailure())
            return;
        most = std::max(most, entries);
        Exit();
        ImageManager::ResetInstance();
        if (kill % 10 == 0) {
            fs::remove(File("catalogue.db"));
            QNTest::CreateCatalogue(File("catalogue.db"));
            fs::remove_all(File("repository"));
            fs::create_directories(File("repository"));
        }
    }
    // The kills came while pictures went in.
    EXPECT_GT(most, 0u);
    std::cout << "kills " << kills << ", most entries " << most << ", files planted " << planted
              << ", files offered " << offered.size() << std::endl;
}

// The backup on command, the backup at exit, the recovery, the export onto an overspill
// volume with the re-import back, and the export of smaller copies, each killed at random moments over a catalogue with pictures:
// the next start finds the catalogue whole, every picture with its file (in the repository or
// on the volume), no file that belongs to no entry, and none of the copies the killed run was
// making.
TEST_F(CrashImport, BackupsAndRecoveriesKilledAtRandomMomentsLeaveNothingBehind)
{
    const int kills = FromEnvironment("QN_CRASH_KILLS", 5);
    const unsigned seed = static_cast<unsigned>(FromEnvironment("QN_CRASH_SEED", static_cast<int>(std::random_device()() >> 1)));
    std::cout << "QN_CRASH_SEED=" << seed << " QN_CRASH_KILLS=" << kills << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 150);

    // Pictures first, and the backups of the exit that follows.
    QStringList import{QString::fromStdString(File("").string()), QStringLiteral("2")};
    import += Pictures();
    KillAndRestart(import, "done", 0);
    if (HasFailure())
        return;
    CheckProfile(0);
    Exit();
    ImageManager::ResetInstance();
    ASSERT_GT(entries, 0u);
    const std::size_t pictures = entries;

    // Once exactly while the picture writer's file lies beside a converted copy. The child
    // ends itself when it sees the file made; on a busy machine it may see it only once the
    // file is in place, and then it tries again.
    bool writing = false;
    for (int attempt = 0; attempt < 10 && !writing; ++attempt) {
        QProcess child;
        child.start(QStringLiteral(QN_CRASH_CHILD), {QStringLiteral("--convert-dies"), QString::fromStdString(File("").string())});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 9) << child.readAllStandardError().toStdString();
        for (const auto& e : fs::directory_iterator(File("out")))
            writing = writing || e.path().filename().string().rfind(".", 0) == 0;
        ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
        CheckProfile(0);
        EXPECT_EQ(entries, pictures);
        Exit();
        ImageManager::ResetInstance();
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(writing) << "no export was ended while the writer's file was there";

    for (const char* operation : {"--backup", "--exit-backup", "--recover", "--move", "--convert"}) {
        for (int kill = 1; kill <= kills; ++kill) {
            SCOPED_TRACE(std::string(operation) + " kill " + std::to_string(kill));
            // An export round takes longer: its kills spread over more of it.
            const int spread = std::string(operation) == "--convert" ? 4 : 1;
            KillAndRestart({QString::fromLatin1(operation), QString::fromStdString(File("").string())},
                           kill % 2 ? "importing" : "done", spread * moment(random));
            if (HasFailure())
                return;
            CheckProfile(kill);
            EXPECT_EQ(entries, pictures);
            EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(File("backup1.db").string(), true), "");
            // Two generations, never one file under both names (a rotation killed between
            // its renames is finished by the start).
            if (fs::exists(File("backup2.db"))) {
                EXPECT_FALSE(fs::equivalent(File("backup1.db"), File("backup2.db")));
                EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(File("backup2.db").string(), true), "");
            }
            EXPECT_FALSE(fs::exists(File(".backup1.db.next")));
            if (HasFailure())
                return;
            Exit();
            ImageManager::ResetInstance();
        }
    }
}

// The entries of an archive, -1 when it cannot be read.
static long ArchiveEntryCount(const std::string& path)
{
    QNZipArchive zip(path);
    if (!zip.OpenForReading())
        return -1;
    long count = 0;
    if (zip.GoToFirstEntry())
        do
            ++count;
        while (zip.GoToNextEntry());
    zip.Close();
    return count;
}

// Exports that replace what the round before exported (Yes to every question), killed at
// random moments: the folder holds the earlier export or the new one, each whole, never a
// half-written archive or a copy in place of the user's file.
TEST_F(CrashImport, ExportsReplacingEarlierOnesKilledAtRandomMomentsLeaveEachFileWhole)
{
    const int kills = FromEnvironment("QN_CRASH_KILLS", 5);
    const unsigned seed = static_cast<unsigned>(FromEnvironment("QN_CRASH_SEED", static_cast<int>(std::random_device()() >> 1)));
    std::cout << "QN_CRASH_SEED=" << seed << " QN_CRASH_KILLS=" << kills << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 400);

    QStringList import{QString::fromStdString(File("").string()), QStringLiteral("2")};
    import += Pictures();
    KillAndRestart(import, "done", 0);
    if (HasFailure())
        return;
    CheckProfile(0);
    Exit();
    ImageManager::ResetInstance();
    ASSERT_GT(entries, 0u);
    const std::size_t pictures = entries;

    bool archiveSeen = false;
    // A file once exported stays: a replacement never leaves its name empty for a while.
    std::set<std::string> exported;
    for (int kill = 1; kill <= kills * 2; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        KillAndRestart({QStringLiteral("--replace"), QString::fromStdString(File("").string())},
                       kill % 2 ? "importing" : "done", moment(random));
        if (HasFailure())
            return;
        CheckProfile(kill);
        EXPECT_EQ(entries, pictures);
        for (const std::string& name : exported)
            EXPECT_TRUE(fs::exists(File("out/" + name))) << name << " is gone";
        if (fs::is_directory(File("out"))) {
            for (const auto& e : fs::directory_iterator(File("out"))) {
                const std::string name = e.path().filename().string();
                exported.insert(name);
                if (e.path().extension() == ".zip") {
                    archiveSeen = true;
                    EXPECT_EQ(ArchiveEntryCount(e.path().string()), static_cast<long>(pictures)) << name;
                } else {
                    // A loose copy: the picture's file as the repository holds it.
                    const std::string repository = File("repository/image" + name).string();
                    EXPECT_TRUE(fs::exists(repository) && QNTest::ReadFile(e.path()) == QNTest::ReadFile(repository))
                        << name << " is not a whole copy";
                }
            }
        }
        Exit();
        ImageManager::ResetInstance();
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(archiveSeen) << "no round wrote its archive";
}

// Deletes killed: once exactly between the commit and the removal of the file, then at random
// moments of a loop that imports pictures and deletes them again. The next start finds the
// catalogue whole, every entry with its file and no file of a deleted picture.
TEST_F(CrashImport, DeletesKilledBetweenCommitAndRemovalLeaveNoFileBehind)
{
    const int kills = FromEnvironment("QN_CRASH_KILLS", 5);
    const unsigned seed = static_cast<unsigned>(FromEnvironment("QN_CRASH_SEED", static_cast<int>(std::random_device()() >> 1)));
    std::cout << "QN_CRASH_SEED=" << seed << " QN_CRASH_KILLS=" << kills << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 150);

    const QStringList pictures = Pictures();
    QStringList import{QString::fromStdString(File("").string()), QStringLiteral("2")};
    import += pictures;
    KillAndRestart(import, "done", 0);
    if (HasFailure())
        return;
    CheckProfile(0);
    Exit();
    ImageManager::ResetInstance();
    ASSERT_GT(entries, 0u);
    const std::size_t pictures0 = entries;

    {
        QProcess child;
        child.start(QStringLiteral(QN_CRASH_CHILD), {QStringLiteral("--delete-dies"), QString::fromStdString(File("").string())});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 9) << child.readAllStandardError().toStdString();
        ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
        CheckProfile(0);
        EXPECT_EQ(entries, pictures0 - 1);
        Exit();
        ImageManager::ResetInstance();
        if (HasFailure())
            return;
    }

    QStringList arguments{QStringLiteral("--delete"), QString::fromStdString(File("").string())};
    arguments += pictures;
    for (int kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE("--delete kill " + std::to_string(kill));
        KillAndRestart(arguments, "imported", moment(random));
        if (HasFailure())
            return;
        CheckProfile(kill);
        EXPECT_GE(entries, pictures0 - 1);
        if (HasFailure())
            return;
        Exit();
        ImageManager::ResetInstance();
    }
}

// Pictures turned, trimmed to 70 % and saved in the image editor, the process killed (SIGKILL)
// at each step of the save: once the new file is written and read (nothing committed), while a
// JPEG's header is rewritten beside it, once the catalogue describes it but before it replaces
// the old one, once it is in place, with the disk full from the moment it is in place, and after
// the save; each picture saved and killed at every step in a row. Then the program starts after
// the run that died. Every entry is true to the file in place (the old one before the commit,
// the new one after it: its size, its file's size, its thumbnail and look) and keeps what it
// described; nothing is set aside or named as another picture's, and nothing of the editor's is
// left in the repository. Camera JPEGs, a PNG, and a BMP the import converted to PNG.
TEST_F(CrashImport, PicturesSavedInTheEditorAndKilledKeepTheirFilesAtTheNextStart)
{
    const fs::path cameras = "/work/shared/samples/cameras";
    QStringList import{QString::fromStdString(File("").string()), QStringLiteral("1")};
    for (const char* name : {"canon-ixus40.jpg", "canon-powershot-sx60hs.jpg"}) {
        fs::copy_file(cameras / name, File(std::string("in/") + name));
        fs::permissions(File(std::string("in/") + name), fs::perms::owner_write, fs::perm_options::add);
        import.push_back(QString::fromStdString(File(std::string("in/") + name).string()));
    }
    const QImage camera(QString::fromStdString((cameras / "canon-ixus40.jpg").string()));
    ASSERT_TRUE(camera.scaledToWidth(640).save(QString::fromStdString(File("in/scan.bmp").string()), "BMP"));
    import.push_back(QString::fromStdString(File("in/scan.bmp").string()));
    ASSERT_TRUE(camera.scaledToWidth(500).save(QString::fromStdString(File("in/drawn.png").string()), "PNG"));
    import.push_back(QString::fromStdString(File("in/drawn.png").string()));
    KillAndRestart(import, "done", 0);
    if (HasFailure())
        return;
    CheckProfile(0);
    // Taken in two days ago, so that the start reads the files changed since.
    const std::time_t then = std::time(nullptr) - 2 * 24 * 3600;
    std::tm local{};
    ::localtime_r(&then, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    char time[32];
    std::strftime(time, sizeof time, "%H%M%S", &local);
    Rows(std::string("UPDATE QNImage SET importDate = ") + date + ", importTime = " + time);
    const std::vector<std::string> ids = Rows("SELECT imageId FROM QNImage ORDER BY imageId LIMIT 4");
    ASSERT_EQ(ids.size(), 4u);
    const std::size_t pictures = entries;

    struct Case {
        const char* step;
        bool replaced;
    };
    const Case cases[] = {{"read", false},    {"segments", false}, {"noted", true},
                          {"replaced", true}, {"full", true},      {"saved", true}};
    int kill = 0;
    int segmentKills = 0;
    for (const std::string& id : ids) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("picture ") + id + " killed at " + c.step);
            Image* image = ImageManager::Instance().GetImageById(std::stol(id));
            const std::string file = image->GetFilePath();
            const std::string before = QNImportTest::Slurp(file);
            const std::string described = image->GetRecord()->GetCamera() + "|" + image->GetRecord()->GetPriorFileName();
            Exit();
            ImageManager::ResetInstance();

            QProcess child;
            child.start(QStringLiteral(QN_CRASH_CHILD), {QStringLiteral("--edit-dies"), QString::fromStdString(File("").string()),
                                                        QString::fromStdString(id), QString::fromLatin1(c.step)});
            ASSERT_TRUE(child.waitForStarted(10000));
            const qint64 pid = child.processId();
            ASSERT_TRUE(child.waitForFinished(60000));
            const std::string said = child.readAllStandardOutput().toStdString();
            // Killed, or ended by itself at the rewrite of the header.
            const bool segmentsKilled = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 9;
            ASSERT_TRUE(child.exitStatus() == QProcess::CrashExit || segmentsKilled)
                << child.readAllStandardError().toStdString();
            segmentKills += segmentsKilled;
            // A save whose new file is in place says so and has nothing left to save, also
            // with the disk full afterwards.
            const std::string step = c.step;
            if (step == "full" || step == "saved") {
                EXPECT_NE(said.find("\nunchanged"), std::string::npos) << said;
            }
            if (step == "full") {
                EXPECT_NE(said.find("The picture was saved"), std::string::npos) << said;
            }
            QNTest::WriteFile(File(QNProfileLock::FileName), std::to_string(pid) + "\n");
            ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
            EXPECT_TRUE(prompts.empty()) << prompts.front();

            CheckProfile(++kill);
            EXPECT_EQ(entries, pictures);
            for (const auto& e : fs::directory_iterator(File("repository")))
                EXPECT_NE(e.path().filename().string().rfind("recovered-", 0), 0u) << e.path() << " was set aside";
            image = ImageManager::Instance().GetImageById(std::stol(id));
            ASSERT_EQ(image->GetFilePath(), file);
            const std::string after = QNImportTest::Slurp(file);
            if (step != "segments" || segmentsKilled) {
                EXPECT_EQ(after != before, c.replaced);
            }
            EXPECT_EQ(image->GetRecord()->GetCamera() + "|" + image->GetRecord()->GetPriorFileName(), described);
            // The entry is the file's in place.
            const ImageFileInfo info = ImageFileReader::ReadInfo(file);
            EXPECT_EQ(image->GetRecord()->GetWidth(), info.DisplayWidth());
            EXPECT_EQ(image->GetRecord()->GetHeight(), info.DisplayHeight());
            EXPECT_EQ(image->GetRecord()->GetFileSize(), after.size());
            ByteBuffer stored;
            ImageManager::Instance().LoadThumbnail(stored, std::stol(id));
            PerceptualHash::WithTurns storedLook;
            PerceptualHash::WithTurns fileLook;
            ASSERT_TRUE(PerceptualImageHash::OfThumbnail(stored, storedLook));
            ASSERT_TRUE(PerceptualImageHash::OfThumbnail(ThumbnailMaker::FromFile(file).bytes, fileLook));
            // The thumbnail is the file's (the import's may come from the source it converted,
            // a bit or two apart; the picture as it was before its turn lies about half apart),
            // and the row's look is the thumbnail's.
            EXPECT_LE(PerceptualHash::Distance(storedLook.hash, fileLook.hash), 4);
            EXPECT_EQ(Rows("SELECT fileHash FROM QNImageHash WHERE imageId = " + id), std::vector<std::string>{ContentHash::OfFile(file)});
            EXPECT_EQ(Rows("SELECT perceptualHash FROM QNImageHash WHERE imageId = " + id),
                      std::vector<std::string>{std::to_string(static_cast<std::int64_t>(storedLook.hash))});
            if (HasFailure())
                return;
        }
    }
    // The JPEGs' headers are rewritten beside the new file: the kill came there.
    EXPECT_GE(segmentKills, 2);
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QNTest::TempDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settingsDir.Path().string()));
    QNGuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    QNApplication::InitResources();
    SQLiteDatabase database;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
