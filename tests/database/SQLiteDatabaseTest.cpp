#include "DatabaseFixture.h"

#include "model/exceptions/DebugSink.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteFileCopy.h"
#include "database/sqlite/SQLitePageCheck.h"
#include "../support/PageReadWatch.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using QNTest::ReadFile;
using QNTest::WriteFile;

namespace {

const char* const kDatabaseSource = "common/source/database/sqlite/SQLiteDatabase";

class SQLiteDatabaseTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_previousSink = QN::SetDebugSink([this](const std::string& line) { debug += line; });
    }
    void TearDown() override
    {
        SQLiteDatabase::SetBusyTimeout(5000);
        SQLiteDatabase::SetLiveFileChecked(false);
        SQLiteDatabase::SetFirstGenerationChecked(true);
        SQLiteDatabase::StartRun();
        QN::SetDebugSink(m_previousSink);
        DatabaseFixture::TearDown();
    }

    // The code, source file and message of the failure of Database::Connect; 0 when it opened.
    int ConnectFailure(std::string* message = nullptr)
    {
        try {
            EXPECT_TRUE(Database::Connect());
            return 0;
        } catch (const QNDatabaseException& e) {
            EXPECT_EQ(e.GetSourceFile(), kDatabaseSource);
            EXPECT_GT(e.GetLine(), 0);
            if (message)
                *message = e.GetMessage();
            return e.GetCode();
        }
    }

    int GroupCount()
    {
        int n = -1;
        SQLiteStatement::Query(QN_SQL_SITE(16), [&](const SQLiteRow& r) { n = r.Int(0); },
                               "SELECT COUNT(*) FROM QNGroup");
        return n;
    }

    void AddGroup()
    {
        SQLiteStatement::Run(QN_SQL_SITE(16),
                             "INSERT INTO QNGroup (groupId, name, description) VALUES (NULL, "
                             "'%q', '%q')",
                             "g", "d");
    }

    // The code of the failure of Database::Backup; 0 when it succeeded.
    int BackupFailure(std::string* message = nullptr)
    {
        try {
            EXPECT_TRUE(Database::Backup());
            return 0;
        } catch (const QNDatabaseException& e) {
            if (message)
                *message = e.GetMessage();
            return e.GetCode();
        }
    }

    static void Shell(const std::string& path, const std::string& sql)
    {
        ASSERT_EQ(std::system(("sqlite3 '" + path + "' \"" + sql + "\"").c_str()), 0) << sql;
    }
    static void AddGroupTo(const std::string& path, const std::string& name)
    {
        Shell(path, "INSERT INTO QNGroup (name, description) VALUES ('" + name + "', '');");
    }
    // A backup generation: a catalogue holding one group named after it.
    static void MakeGeneration(const std::string& path, const std::string& marker)
    {
        fs::remove(path);
        QNTest::CreateCatalogue(path);
        AddGroupTo(path, marker);
    }
    static void AddRowsTo(const std::string& path, int rows)
    {
        Shell(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows) +
                        ") INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                        "hex(randomblob(40)) FROM n;");
    }
    // Fills the catalogue and overwrites a page in the middle of its data: the header and
    // the tables still read, the integrity check fails.
    static void DamagePages(const std::string& path)
    {
        AddRowsTo(path, 2000);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 5);
        const std::string junk(3000, '\x7f');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // The group names of a catalogue file ("name;" each), read through a connection of its own.
    static std::string Groups(const std::string& path)
    {
        sqlite3* db = nullptr;
        std::string names;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT name FROM QNGroup ORDER BY groupId LIMIT 3",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) += std::string(values[0]) + ";";
                    return 0;
                },
                &names, nullptr);
        sqlite3_close_v2(db);
        return names;
    }
    // Files in the folder besides the catalogue, its two backups and the file aside.
    std::string StrayFiles() const
    {
        std::string stray;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            // The digests of the generations are noted beside the newest.
            if (name != "catalogue.db" && name != "backup1.db" && name != "backup2.db" &&
                name != ".backup1.db.digests")
                stray += name + " ";
        }
        return stray;
    }

    // Another connection holding an exclusive lock on a catalogue for its lifetime.
    class ExclusiveLock {
    public:
        explicit ExclusiveLock(const std::string& path)
        {
            EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        ~ExclusiveLock()
        {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(m_db);
        }

    private:
        sqlite3* m_db = nullptr;
    };

    // The largest file size this process may write, for its lifetime (a full volume).
    class FileSizeLimit {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_previous);
            rlimit limit = m_previous;
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &m_previous);
            std::signal(SIGXFSZ, m_previousSignal);
        }

    private:
        rlimit m_previous{};
        void (*m_previousSignal)(int) = nullptr;
    };

    std::string debug;

private:
    QN::DebugSinkFunction m_previousSink;
};

} // namespace

TEST_F(SQLiteDatabaseTest, OpensACatalogueAndClosesOnce)
{
    EXPECT_FALSE(Database::IsConnected());
    EXPECT_TRUE(Database::Connect());
    EXPECT_TRUE(Database::IsConnected());
    EXPECT_TRUE(database->IsOpen());
    EXPECT_EQ(GroupCount(), 0);
    EXPECT_TRUE(Database::Disconnect());
    EXPECT_FALSE(Database::IsConnected());
    // Closing a closed connection is false; Disconnect still clears the flag.
    EXPECT_FALSE(database->Close());
    EXPECT_FALSE(Database::Disconnect());
    EXPECT_FALSE(Database::IsConnected());
}

TEST_F(SQLiteDatabaseTest, RefusesWhatIsNoCatalogue)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        int code;
        const char* message; // part of the message
    };
    const Case cases[] = {
        {"missing file", [](const std::string& p) { fs::remove(p); }, 30,
         "Database file not found"},
        {"zero-byte file", [](const std::string& p) { WriteFile(p, ""); }, 29, "QNAuthor"},
        {"garbage file",
         [](const std::string& p) { WriteFile(p, std::string(4096, 'x') + "not a database"); },
         29, "not a database"},
        {"folder", [](const std::string& p) { fs::remove(p); fs::create_directory(p); }, 29, ""},
        {"other SQLite file",
         [](const std::string& p) {
             fs::remove(p);
             ASSERT_EQ(std::system(("sqlite3 '" + p + "' 'CREATE TABLE t (a);'").c_str()), 0);
         },
         29, "table QNAuthor is missing"},
        {"table missing",
         [](const std::string& p) {
             ASSERT_EQ(std::system(("sqlite3 '" + p + "' 'DROP TABLE QNThumbnail;'").c_str()), 0);
         },
         29, "table QNThumbnail is missing"},
        {"no repository row",
         [](const std::string& p) {
             ASSERT_EQ(std::system(("sqlite3 '" + p + "' 'DELETE FROM QNStorage;'").c_str()), 0);
         },
         29, "repository"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(DatabasePath());
        QNTest::CreateCatalogue(DatabasePath());
        c.make(DatabasePath());
        const std::string before = fs::is_regular_file(DatabasePath()) ? ReadFile(DatabasePath()) : "";
        std::string message;
        EXPECT_EQ(ConnectFailure(&message), c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_FALSE(Database::IsConnected());
        EXPECT_FALSE(database->IsOpen()); // a failed open keeps no connection
        // Nothing was created or changed.
        if (c.code == 30) {
            EXPECT_FALSE(fs::exists(DatabasePath()));
        } else if (fs::is_regular_file(DatabasePath())) {
            EXPECT_TRUE(ReadFile(DatabasePath()) == before);
        }
    }
}

TEST_F(SQLiteDatabaseTest, ConnectAfterAFailedConnectOpensAgain)
{
    fs::rename(DatabasePath(), dir / "aside.db");
    EXPECT_EQ(ConnectFailure(), 30);
    EXPECT_FALSE(Database::IsConnected());
    fs::rename(dir / "aside.db", DatabasePath());
    EXPECT_EQ(ConnectFailure(), 0);
    EXPECT_TRUE(Database::IsConnected());
}

TEST_F(SQLiteDatabaseTest, OpenWhileOpenStartsAFreshConnection)
{
    ASSERT_TRUE(Database::Connect());
    AddGroup();
    EXPECT_TRUE(database->Open());
    EXPECT_EQ(GroupCount(), 1);
}

TEST_F(SQLiteDatabaseTest, BackupRotatesTwoGenerations)
{
    struct Case {
        const char* what;
        bool backup1;
        bool backup2;
    };
    const Case cases[] = {
        {"no backups", false, false},
        {"only the newest", true, false},
        {"both", true, true},
        {"only the older", false, true},
    };
    AddGroupTo(DatabasePath(), "live");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Backup1());
        fs::remove(Backup2());
        if (c.backup1)
            MakeGeneration(Backup1(), "generation 1");
        if (c.backup2)
            MakeGeneration(Backup2(), "generation 2");

        EXPECT_TRUE(Database::Backup());
        EXPECT_EQ(Groups(Backup1()), "live;");
        EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup1(), true), "");
        if (c.backup1)
            EXPECT_EQ(Groups(Backup2()), "generation 1;");
        else if (c.backup2)
            EXPECT_EQ(Groups(Backup2()), "generation 2;");
        else
            EXPECT_FALSE(fs::exists(Backup2()));
        // Not connected before (as at exit): not connected after.
        EXPECT_FALSE(database->IsOpen());
        EXPECT_EQ(StrayFiles(), "");
    }
}

TEST_F(SQLiteDatabaseTest, BackupWhileConnectedKeepsWorkingConnection)
{
    ASSERT_TRUE(Database::Connect());
    AddGroup();
    MakeGeneration(Backup1(), "generation 1");
    EXPECT_TRUE(Database::Backup());
    EXPECT_TRUE(Database::IsConnected());
    EXPECT_TRUE(database->IsOpen());
    EXPECT_EQ(Groups(Backup2()), "generation 1;");
    EXPECT_EQ(Groups(Backup1()), "g;");
    // The connection goes on working, and so does the copy.
    AddGroup();
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup1(), true), "");
}

TEST_F(SQLiteDatabaseTest, BackupRefusesWhileAChangeIsInProgress)
{
    ASSERT_TRUE(Database::Connect());
    MakeGeneration(Backup1(), "generation 1");
    {
        DatabaseTransaction transaction;
        AddGroup();
        EXPECT_EQ(BackupFailure(), 38);
    }
    EXPECT_EQ(Groups(Backup1()), "generation 1;");
    EXPECT_EQ(StrayFiles(), "");
}

TEST_F(SQLiteDatabaseTest, BackupRefusesWithoutDatabaseAndKeepsBothGenerations)
{
    MakeGeneration(Backup1(), "generation 1");
    MakeGeneration(Backup2(), "generation 2");
    fs::remove(DatabasePath());
    // Twice: the second run must not lose the generations either.
    std::string message;
    EXPECT_EQ(BackupFailure(&message), 38);
    EXPECT_NE(message.find("not found"), std::string::npos) << message;
    EXPECT_EQ(BackupFailure(), 38);
    EXPECT_EQ(Groups(Backup1()), "generation 1;");
    EXPECT_EQ(Groups(Backup2()), "generation 2;");
}

TEST_F(SQLiteDatabaseTest, BackupNeverPushesADamagedCatalogueOverAGoodGeneration)
{
    MakeGeneration(Backup1(), "generation 1");
    MakeGeneration(Backup2(), "generation 2");
    const std::string good1 = ReadFile(Backup1()), good2 = ReadFile(Backup2());
    const auto damage = std::vector<std::function<void()>>{
        [&] { WriteFile(DatabasePath(), ""); },
        [&] { WriteFile(DatabasePath(), std::string(8192, '\x5a')); },
        [&] {
            QNTest::CreateCatalogue(DatabasePath());
            ASSERT_EQ(std::system(("sqlite3 '" + DatabasePath() + "' 'DROP TABLE QNImage;'").c_str()), 0);
        },
        [&] {
            fs::remove(DatabasePath());
            QNTest::CreateCatalogue(DatabasePath());
            DamagePages(DatabasePath());
        },
    };
    for (std::size_t i = 0; i < damage.size(); ++i) {
        SCOPED_TRACE(i);
        fs::remove(DatabasePath());
        damage[i]();
        std::string message;
        EXPECT_EQ(BackupFailure(&message), 38);
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(ReadFile(Backup1()) == good1);
        EXPECT_TRUE(ReadFile(Backup2()) == good2);
        EXPECT_EQ(StrayFiles(), "");
    }
}

// A first generation that is no catalogue any more (cut short, overwritten) is replaced, and
// the second, the last good one, stays: two backups never leave two damaged files. Its pages
// are not read again: they were checked when it was made.
TEST_F(SQLiteDatabaseTest, ADamagedFirstGenerationNeverPushesOutTheSecond)
{
    AddGroupTo(DatabasePath(), "live");
    MakeGeneration(Backup2(), "generation 2");
    MakeGeneration(Backup1(), "generation 1");
    fs::resize_file(Backup1(), 4096); // only its first page is left
    ASSERT_NE(SQLiteDatabase::CheckCatalogueFile(Backup1(), false), "");
    EXPECT_TRUE(Database::Backup());
    EXPECT_EQ(Groups(Backup1()), "live;");
    EXPECT_EQ(Groups(Backup2()), "generation 2;");
    EXPECT_NE(debug.find("does not verify"), std::string::npos);
    // The next run's backup of a change moves the good first generation on.
    AddGroupTo(DatabasePath(), "later");
    SQLiteDatabase::StartRun();
    EXPECT_TRUE(Database::Backup());
    EXPECT_EQ(Groups(Backup2()), "live;");
}

// A copy that stops half-way (the backup volume is full) leaves no partial file and both
// generations as they were.
TEST_F(SQLiteDatabaseTest, ACopyCutShortLeavesNoPartialFile)
{
    AddRowsTo(DatabasePath(), 3000);
    MakeGeneration(Backup1(), "generation 1");
    MakeGeneration(Backup2(), "generation 2");
    const std::string good1 = ReadFile(Backup1()), good2 = ReadFile(Backup2());
    ASSERT_GT(fs::file_size(DatabasePath()), 256u * 1024u);
    std::string message;
    {
        FileSizeLimit limit(128 * 1024); // files of this process grow no further
        EXPECT_EQ(BackupFailure(&message), 38);
    }
    EXPECT_NE(message.find("copying"), std::string::npos) << message;
    EXPECT_TRUE(ReadFile(Backup1()) == good1);
    EXPECT_TRUE(ReadFile(Backup2()) == good2);
    EXPECT_EQ(StrayFiles(), "");
    EXPECT_TRUE(Database::Backup());
}

TEST_F(SQLiteDatabaseTest, BackupOfAVanishedCatalogueKeepsTheConnection)
{
    ASSERT_TRUE(Database::Connect());
    MakeGeneration(Backup1(), "generation 1");
    fs::remove(DatabasePath()); // gone while open
    EXPECT_EQ(BackupFailure(), 38);
    EXPECT_TRUE(Database::IsConnected());
    EXPECT_TRUE(database->IsOpen());
    EXPECT_EQ(Groups(Backup1()), "generation 1;");
}

TEST_F(SQLiteDatabaseTest, BackupRefusesPathsThatNameTheSameFile)
{
    const std::string live = ReadFile(DatabasePath());
    settings["BackupPath1"] = DatabasePath();
    EXPECT_EQ(BackupFailure(), 38);
    EXPECT_TRUE(ReadFile(DatabasePath()) == live);
    settings["BackupPath1"] = (dir / "b.db").string();
    settings["BackupPath2"] = (dir / "." / "b.db").string();
    EXPECT_EQ(BackupFailure(), 38);
}

TEST_F(SQLiteDatabaseTest, BackupReportsAFailedMoveAndKeepsTheNewestGeneration)
{
    MakeGeneration(Backup1(), "generation 1");
    settings["BackupPath2"] = (dir / "no-such-folder" / "backup2.db").string();
    std::string message;
    EXPECT_EQ(BackupFailure(&message), 38);
    EXPECT_NE(message.find("no-such-folder"), std::string::npos) << message;
    // The rotation ended at the failing step: the newest copy is still in place.
    EXPECT_EQ(Groups(Backup1()), "generation 1;");
    EXPECT_EQ(StrayFiles(), "");
}

// Another program's lock: waited for within the busy timeout, "in use" beyond it, never a
// damaged catalogue.
TEST_F(SQLiteDatabaseTest, ALockedCatalogueIsInUseNotDamaged)
{
    SQLiteDatabase::SetBusyTimeout(100);
    {
        ExclusiveLock other(DatabasePath());
        std::string message;
        EXPECT_EQ(ConnectFailure(&message), 31);
        EXPECT_NE(message.find("locked"), std::string::npos) << message;
        EXPECT_FALSE(Database::IsConnected());
        EXPECT_EQ(BackupFailure(), 31);
    }
    ASSERT_TRUE(Database::Connect());
    {
        ExclusiveLock other(DatabasePath());
        try {
            Database::CheckIntegrity();
            ADD_FAILURE() << "no exception";
        } catch (const QNDatabaseException& e) {
            EXPECT_EQ(e.GetCode(), 31);
        }
    }
    EXPECT_EQ(StrayFiles(), "");
    Database::Disconnect();

    // A lock released within the timeout is waited for.
    SQLiteDatabase::SetBusyTimeout(5000);
    auto other = std::make_unique<ExclusiveLock>(DatabasePath());
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.reset();
    });
    EXPECT_EQ(ConnectFailure(), 0);
    release.join();
}

TEST_F(SQLiteDatabaseTest, IntegrityCheckOfTheOpenCatalogue)
{
    EXPECT_THROW(Database::CheckIntegrity(), QNDatabaseException); // not open
    ASSERT_TRUE(Database::Connect());
    EXPECT_EQ(Database::CheckIntegrity(), "");
    Database::Disconnect();
    fs::remove(DatabasePath());
    QNTest::CreateCatalogue(DatabasePath());
    DamagePages(DatabasePath());
    ASSERT_TRUE(Database::Connect()); // the header and the tables are fine
    EXPECT_NE(Database::CheckIntegrity(), "");
}

TEST_F(SQLiteDatabaseTest, RecoveryTakesTheNewestGenerationThatVerifies)
{
    struct Case {
        const char* what;
        const char* backup1; // marker, "damaged", or null for no file
        const char* backup2;
        const char* restored; // the catalogue's groups afterwards, null when recovery fails
    };
    const Case cases[] = {
        {"first good", "generation 1", "generation 2", "generation 1;"},
        {"first damaged", "damaged", "generation 2", "generation 2;"},
        {"first missing", nullptr, "generation 2", "generation 2;"},
        {"none good", "damaged", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, marker] :
             {std::pair<std::string, const char*>{Backup1(), c.backup1}, {Backup2(), c.backup2}}) {
            fs::remove(path);
            if (marker)
                MakeGeneration(path, marker);
            if (marker && std::string(marker) == "damaged")
                DamagePages(path);
        }
        WriteFile(DatabasePath(), std::string(8192, '\x5a')); // the damaged catalogue
        EXPECT_NE(ConnectFailure(), 0);
        if (c.restored) {
            const std::string used = Database::RecoverFromBackup();
            EXPECT_EQ(used, std::string(c.backup1 && std::string(c.backup1) != "damaged"
                                            ? Backup1()
                                            : Backup2()));
            EXPECT_EQ(Groups(DatabasePath()), c.restored);
            EXPECT_EQ(ConnectFailure(), 0);
            Database::Disconnect();
        } else {
            try {
                Database::RecoverFromBackup();
                ADD_FAILURE() << "no exception";
            } catch (const QNDatabaseException& e) {
                EXPECT_EQ(e.GetCode(), 39);
                EXPECT_NE(e.GetMessage().find("BackupPath2"), std::string::npos);
            }
            EXPECT_TRUE(ReadFile(DatabasePath()) == std::string(8192, '\x5a'));
        }
        EXPECT_EQ(StrayFiles(), "");
    }
}

// A catalogue whose transaction was cut short leaves its hot journal beside it. Recovery
// moves it (and -wal, -shm) beside the kept copy before the restored file takes the name:
// SQLite would otherwise roll the old file's pages into the restored one.
TEST_F(SQLiteDatabaseTest, RecoveryMovesTheCataloguesJournalsAside)
{
    MakeGeneration(Backup1(), "generation 1");
    AddRowsTo(Backup1(), 20);
    AddRowsTo(DatabasePath(), 3000);
    const std::string kept = (dir / "kept.db").string();
    const std::string crashed = (dir / "crashed.db").string();
    {
        // A writer that spills changed pages into the file: mid-transaction the file and its
        // journal are what a killed program leaves.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 5; BEGIN; DELETE FROM QNGroup;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 3000) INSERT INTO QNGroup (name, description) SELECT "
                                   "'late', hex(randomblob(200)) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        fs::copy_file(DatabasePath(), crashed, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(fs::exists(DatabasePath() + "-journal"));
        fs::copy_file(DatabasePath() + "-journal", crashed + "-journal",
                      fs::copy_options::overwrite_existing);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    fs::copy_file(crashed, DatabasePath(), fs::copy_options::overwrite_existing);
    fs::rename(crashed + "-journal", DatabasePath() + "-journal");
    fs::remove(crashed);
    const std::string journal = ReadFile(DatabasePath() + "-journal");
    WriteFile(DatabasePath() + "-wal", "a stale log");

    EXPECT_EQ(Database::RecoverFromBackup(kept), Backup1());
    EXPECT_FALSE(fs::exists(DatabasePath() + "-journal"));
    EXPECT_FALSE(fs::exists(DatabasePath() + "-wal"));
    EXPECT_TRUE(ReadFile(kept + "-journal") == journal);
    EXPECT_EQ(ReadFile(kept + "-wal"), "a stale log");
    EXPECT_EQ(Groups(DatabasePath()), "generation 1;group 1;group 2;");
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(DatabasePath(), true), "");
    EXPECT_EQ(ConnectFailure(), 0);
    EXPECT_EQ(Database::CheckIntegrity(), "");
    Database::Disconnect();
}

// What a backup or a recovery cut short left beside its target goes; nothing else does.
TEST_F(SQLiteDatabaseTest, DeadCopiesBesideATargetAreRemoved)
{
    const fs::path folder = dir.Path();
    for (const char* name : {".backup1.db.new-123-456", ".backup1.db.new-9-1", ".backup1.db.new-9-1-journal"})
        WriteFile((folder / name).string(), "copy");
    const char* const kept[] = {".backup1.db.new-", ".backup1.db.new-12", ".backup1.db.new-1-2-3",
                                ".backup1.db.new-1-x", "backup1.db.new-1-2", ".backup2.db.new-1-2",
                                ".backup1.db.new-1-2-journalx", ".backup1.db.new--journal"};
    for (const char* name : kept)
        WriteFile((folder / name).string(), "not ours");
    EXPECT_EQ(SQLiteDatabase::RemoveDeadCopies(Backup1()), 3);
    EXPECT_FALSE(fs::exists(folder / ".backup1.db.new-123-456"));
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST(DatabaseObject, TheLatestObjectIsTheInstanceUntilItGoes)
{
    EXPECT_EQ(Database::Instance(), nullptr);
    {
        SQLiteDatabase first;
        EXPECT_EQ(Database::Instance(), &first);
        {
            SQLiteDatabase second;
            EXPECT_EQ(Database::Instance(), &second);
        }
        EXPECT_EQ(Database::Instance(), nullptr);
    }
    EXPECT_EQ(Database::Instance(), nullptr);
    // Without an object the facade fails instead of crashing.
    EXPECT_THROW(Database::Connect(), QNDatabaseException);
}

TEST(DatabaseObject, PathsComeFromTheConfigurationFile)
{
    // The working folder is a copy of the shipped profile, whose DatabasePath is catalogue.db
    // in that folder.
    Database::SetSettingReader({});
    SQLiteDatabase db;
    const fs::path catalogue = fs::current_path() / "catalogue.db";
    fs::remove(catalogue);
    try {
        db.Open();
        FAIL() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), 30);
    }
    QNTest::CreateCatalogue(catalogue);
    EXPECT_TRUE(db.Open());
    EXPECT_TRUE(db.Close());
    fs::remove(catalogue);
}

namespace {

// The hidden name a verified copy has between its check and the rotation.
std::string PendingOf(const std::string& backup1, bool inPlace = false)
{
    const fs::path p(backup1);
    return (p.parent_path() / ("." + p.filename().string() + (inPlace ? ".next-in-place" : ".next"))).string();
}

} // namespace

// A backup killed between its renames: the verified copy waits under its pending name, and
// the start finishes the rotation, so that two distinct generations are there whatever the
// moment of the kill. A pending file that is no catalogue is dropped.
TEST_F(SQLiteDatabaseTest, ARotationKilledBetweenItsRenamesIsFinishedAtTheNextStart)
{
    struct Case {
        const char* what;
        bool backup1;      // generation 1 still under BackupPath1 (killed before its move)
        bool pendingGood;  // the pending copy is a catalogue
        bool inPlace;      // the copy was to replace BackupPath1 (this run's own, or unread)
        const char* expected1;
        const char* expected2;
    };
    const Case cases[] = {
        {"killed before the first generation moved", true, true, false, "new;", "generation 1;"},
        {"killed after it moved", false, true, false, "new;", "generation 1;"},
        {"a pending file that is no catalogue", true, false, false, "generation 1;", "generation 2;"},
        {"killed before a copy replaced the first generation", true, true, true, "new;", "generation 2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeGeneration(Backup2(), c.backup1 ? "generation 2" : "generation 1");
        fs::remove(Backup1());
        if (c.backup1)
            MakeGeneration(Backup1(), "generation 1");
        if (c.pendingGood)
            MakeGeneration(PendingOf(Backup1(), c.inPlace), "new");
        else
            WriteFile(PendingOf(Backup1(), c.inPlace), "cut short");
        EXPECT_EQ(SQLiteDatabase::CompletePendingRotation(), c.pendingGood ? 1 : 0);
        EXPECT_EQ(Groups(Backup1()), c.expected1);
        EXPECT_EQ(Groups(Backup2()), c.expected2);
        EXPECT_FALSE(fs::exists(PendingOf(Backup1(), c.inPlace)));
        EXPECT_EQ(StrayFiles(), "");
    }
    EXPECT_EQ(SQLiteDatabase::CompletePendingRotation(), 0); // nothing pending
}

// What a backup relies on: a catalogue that passed its full check is copied byte for byte and
// the copy checked against it; an unchecked one has its copy read in full (a damaged one is
// refused). A newest generation this run did not get to read is read in full before it moves
// on; one that does not pass is replaced, and the second one kept.
TEST_F(SQLiteDatabaseTest, BackupChecksWhatItCannotRelyOn)
{
    AddRowsTo(DatabasePath(), 500);
    MakeGeneration(Backup1(), "generation 1");
    MakeGeneration(Backup2(), "generation 2");
    SQLiteDatabase::SetLiveFileChecked(true);
    SQLiteDatabase::SetFirstGenerationChecked(false);
    EXPECT_TRUE(Database::Backup());
    EXPECT_TRUE(ReadFile(Backup1()) == ReadFile(DatabasePath()));
    EXPECT_EQ(Groups(Backup2()), "generation 1;"); // read in full now, then moved on
    EXPECT_FALSE(SQLiteDatabase::IsFirstGenerationChecked());
    EXPECT_NE(debug.find("not read in full during this run; it is read now"), std::string::npos) << debug;

    // A later run whose newest generation was not read and does not pass: it is replaced.
    const std::string second = ReadFile(Backup2());
    DamagePages(Backup1());
    AddGroupTo(DatabasePath(), "later");
    SQLiteDatabase::StartRun();
    SQLiteDatabase::SetLiveFileChecked(false);
    EXPECT_TRUE(Database::Backup());
    EXPECT_TRUE(SQLiteDatabase::IsFirstGenerationChecked()); // this copy was read in full
    EXPECT_TRUE(ReadFile(Backup2()) == second);
    AddGroupTo(DatabasePath(), "later still");
    SQLiteDatabase::StartRun();
    EXPECT_TRUE(Database::Backup());
    EXPECT_EQ(Groups(Backup2()), "group 1;group 2;group 3;");

    // Damage is caught by the full read; a trusted catalogue would pass on the copy.
    DamagePages(DatabasePath());
    const std::string good1 = ReadFile(Backup1()), good2 = ReadFile(Backup2());
    std::string message;
    EXPECT_EQ(BackupFailure(&message), 38);
    EXPECT_NE(message.find("does not verify"), std::string::npos) << message;
    EXPECT_TRUE(ReadFile(Backup1()) == good1);
    EXPECT_TRUE(ReadFile(Backup2()) == good2);
    EXPECT_EQ(StrayFiles(), "");
}

// A newest generation whose bytes are no longer those its backup wrote, though its pages pass
// (one byte of a text changed, its time kept), is not proven by its digest: it is replaced and
// the older generation kept, and the mismatch is told.
TEST_F(SQLiteDatabaseTest, ANewestGenerationThatDiffersFromItsDigestNeverPushesOutTheOlder)
{
    // A run that adds a group, and whose exit backs up with its newest generation unread.
    const auto run = [this](const std::string& group) {
        AddGroupTo(DatabasePath(), group);
        SQLiteDatabase::StartRun();
        SQLiteDatabase::SetFirstGenerationChecked(false);
        EXPECT_TRUE(Database::Backup());
    };
    run("first");
    run("marker-two");
    ASSERT_EQ(Groups(Backup2()), "first;");
    ASSERT_EQ(Groups(Backup1()), "first;marker-two;");

    const auto time = fs::last_write_time(Backup1());
    {
        std::string bytes = ReadFile(Backup1());
        const auto at = bytes.find("marker-two");
        ASSERT_NE(at, std::string::npos);
        std::fstream f(Backup1(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at + 7));
        f.put('q');
    }
    fs::last_write_time(Backup1(), time);
    ASSERT_EQ(Groups(Backup1()), "first;marker-qwo;");
    ASSERT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup1(), true), "");
    bool differs = false;
    EXPECT_FALSE(SQLiteDatabase::FirstGenerationMatchesItsNote(Backup1(), nullptr, &differs));
    EXPECT_TRUE(differs);

    run("third");
    EXPECT_EQ(Groups(Backup2()), "first;");
    EXPECT_EQ(Groups(Backup1()), "first;marker-two;third;");
    EXPECT_TRUE(SQLiteDatabase::WasDamagedGenerationReplaced());
    EXPECT_EQ(SQLiteDatabase::ReplacedGenerationFinding(), SQLiteDatabase::NoteMismatchFinding());
    EXPECT_NE(debug.find("does not verify"), std::string::npos) << debug;

    // Proven again by its own note: the next run's backup of a change moves it on.
    bool stillDiffers = true;
    EXPECT_TRUE(SQLiteDatabase::FirstGenerationMatchesItsNote(Backup1(), nullptr, &stillDiffers));
    EXPECT_FALSE(stillDiffers);
    run("fourth");
    EXPECT_EQ(Groups(Backup2()), "first;marker-two;third;");
    EXPECT_FALSE(SQLiteDatabase::WasDamagedGenerationReplaced());
}

// A stop asked in the middle of the walk over the pages ends the check there: the exit never
// waits for a check to read the rest of a large file.
TEST_F(SQLiteDatabaseTest, TheFullCheckStopsInTheMiddleOfItsWalk)
{
    AddRowsTo(DatabasePath(), 20000);
    std::string finding;
    long whole = 0;
    {
        PageReadWatch watch(nullptr);
        ASSERT_EQ(SQLitePageCheck::Run(DatabasePath(), finding), SQLitePageCheck::Result::Passed);
        whole = watch.Reads();
    }
    ASSERT_GT(whole, 400);
    std::atomic<bool> stop{false};
    std::atomic<long> askedAt{0};
    PageReadWatch watch([&](long read) {
        if (read == 100) {
            // Asked while a page is read; the check is given the time to see it.
            stop = true;
            askedAt = read;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    });
    EXPECT_EQ(SQLitePageCheck::Run(DatabasePath(), finding, &stop), SQLitePageCheck::Result::Stopped);
    EXPECT_EQ(askedAt.load(), 100);
    EXPECT_LT(watch.Reads() - askedAt.load(), 10) << "of " << whole;
}

// The copy and the full check work on connections of their own: the window thread's reads go
// on meanwhile, and the check can be stopped.
TEST_F(SQLiteDatabaseTest, TheCopyAndTheFullCheckHoldNoLockOfTheProgram)
{
    AddRowsTo(DatabasePath(), 2000);
    std::string finding;
    EXPECT_EQ(SQLitePageCheck::Run(DatabasePath(), finding), SQLitePageCheck::Result::Passed);
    std::atomic<bool> stop{true};
    EXPECT_EQ(SQLitePageCheck::Run(DatabasePath(), finding, &stop), SQLitePageCheck::Result::Stopped);
    {
        // Held by another thread for the whole copy and check: neither waits for it.
        std::lock_guard<std::recursive_mutex> held(Database::Mutex());
        std::thread worker([&] {
            const std::string target = (dir / "copy.db").string();
            WriteFile(target, "");
            std::string error;
            bool busy = false;
            EXPECT_TRUE(SQLiteFileCopy::Copy(DatabasePath(), target, error, busy)) << error;
            EXPECT_TRUE(SQLiteFileCopy::SameBytes(DatabasePath(), target));
            EXPECT_EQ(SQLitePageCheck::Run(target, finding), SQLitePageCheck::Result::Passed);
            fs::remove(target);
        });
        worker.join();
    }
    DamagePages(DatabasePath());
    EXPECT_EQ(SQLitePageCheck::Run(DatabasePath(), finding), SQLitePageCheck::Result::Damaged);
    EXPECT_NE(finding, "");
    EXPECT_FALSE(SQLiteFileCopy::SameBytes(DatabasePath(), Backup1())); // no such file
}

// A catalogue this user may not reach is named as such, not as a missing file.
TEST_F(SQLiteDatabaseTest, ACatalogueOutOfReachIsAnAccessProblem)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path folder = dir / "locked";
    fs::create_directories(folder);
    QNTest::CreateCatalogue((folder / "catalogue.db").string());
    settings["DatabasePath"] = (folder / "catalogue.db").string();
    fs::permissions(folder, fs::perms::none);
    std::string message;
    EXPECT_EQ(ConnectFailure(&message), 40);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    settings["DatabasePath"] = (dir / "none.db").string();
    EXPECT_EQ(ConnectFailure(), 30);
}

// In write-ahead mode the commits may still lie in the log: the copy holds them all.
TEST_F(SQLiteDatabaseTest, ACopyOfAWriteAheadCatalogueHoldsTheCommitsOfItsLog)
{
    const fs::path source = dir / "wal.db";
    const fs::path target = dir / "wal-copy.db";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(writer, sqlite3_close_v2);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2), (3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The rows are in the log, not yet in the file.
    ASSERT_GT(fs::file_size(source.string() + "-wal"), 0u);
    WriteFile(target, "");
    std::string error;
    bool busy = false;
    ASSERT_TRUE(SQLiteFileCopy::Copy(source.string(), target.string(), error, busy)) << error;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(target.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> readerGuard(reader, sqlite3_close_v2);
    int rows = -1;
    sqlite3_exec(
        reader, "SELECT COUNT(*) FROM t",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            return 0;
        },
        &rows, nullptr);
    EXPECT_EQ(rows, 3);
}
