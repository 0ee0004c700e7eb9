// The live catalogue in write-ahead mode against other programs: its locks survive every kind
// of backup, a backup is never behind the log, generations rotate by runs, a kill never leaves
// an unread generation in second place, log files this user cannot reach are an access
// problem, a full disk is a full disk, and writes held for a check say so.

#include "DatabaseFixture.h"

#include "core/TimeSlice.h"

#include "../support/HeldReader.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteFileCopy.h"
#include "database/sqlite/SQLitePageCheck.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/sqlite/SQLiteStatement.h"
#include "model/exceptions/DebugSink.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using QNTest::ReadFile;

namespace {

class LiveCatalogueTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_previousSink = QN::SetDebugSink([this](const std::string& line) { debug += line + "\n"; });
        SQLiteDatabase::SetWriteAheadLog(true);
        SQLiteDatabase::StartRun();
    }
    void TearDown() override
    {
        DatabaseFixture::TearDown();
        SQLiteDatabase::SetWriteAheadLog(false);
        SQLiteDatabase::SetBusyTimeout(5000);
        SQLiteDatabase::SetLiveFileChecked(false);
        SQLiteDatabase::SetFirstGenerationChecked(true);
        SQLiteDatabase::StartRun();
        QN::SetDebugSink(m_previousSink);
    }

    static void AddGroup(const std::string& name)
    {
        SQLiteStatement::Run(QN_SQL_SITE(16),
                             "INSERT INTO QNGroup (name, description) VALUES ('%q', '')", name);
    }
    static void Shell(const std::string& path, const std::string& sql)
    {
        ASSERT_EQ(std::system(("sqlite3 '" + path + "' \"" + sql + "\" > /dev/null").c_str()), 0) << sql;
    }
    // The group names of a catalogue file, newest last ("a;b;"), read by a connection of its own.
    static std::string Groups(const std::string& path)
    {
        sqlite3* db = nullptr;
        std::string names;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT name FROM QNGroup ORDER BY groupId",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) += std::string(values[0]) + ";";
                    return 0;
                },
                &names, nullptr);
        sqlite3_close_v2(db);
        return names;
    }
    // What the sqlite3 shell, another process, counts in the catalogue.
    int CountFromOutside() const
    {
        const std::string out = (dir / "count.txt").string();
        if (std::system(("sqlite3 '" + DatabasePath() + "' 'SELECT COUNT(*) FROM QNGroup;' > '" + out + "'").c_str()) != 0)
            return -1;
        return std::atoi(ReadFile(out).c_str());
    }
    // Whether another process finds the catalogue's shared lock held by this one: the lock a
    // connection in write-ahead mode keeps for its whole life.
    bool LockHeldAsSeenFromAnotherProcess() const
    {
        const pid_t parent = ::getpid();
        const std::string path = DatabasePath();
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0x40000000 + 2; // SQLite's shared byte range
            lock.l_len = 510;
            const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK &&
                              lock.l_pid == parent;
            ::_exit(held ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Another program (the sqlite3 shell) with the catalogue open for its lifetime; with a
    // read transaction begun before anything that follows.
    class OtherProgram {
    public:
        OtherProgram(const std::string& path, const std::string& folder, bool reading)
        {
            const std::string ready = folder + "/ready.txt";
            std::remove(ready.c_str());
            m_pipe = ::popen(("sqlite3 '" + path + "' > '" + ready + "'").c_str(), "w");
            if (!m_pipe)
                return;
            std::fprintf(m_pipe, "%s.print ready\n",
                         reading ? "BEGIN; SELECT COUNT(*) FROM QNGroup;\n" : "SELECT COUNT(*) FROM QNGroup;\n");
            std::fflush(m_pipe);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ReadFile(ready).find("ready") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ~OtherProgram()
        {
            if (m_pipe)
                ::pclose(m_pipe);
        }
        bool Running() const { return m_pipe != nullptr; }

    private:
        std::FILE* m_pipe = nullptr;
    };

    // A run killed with commits in its log: -wal and -shm stay beside the catalogue.
    void LeaveALog(const std::string& marker)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(DatabasePath().c_str(), &db);
            const std::string sql = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                    "INSERT INTO QNGroup (name, description) VALUES ('" + marker + "', '');";
            ::_exit(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_GT(fs::file_size(DatabasePath() + "-wal"), 0u);
    }

    int ConnectFailure(std::string* message = nullptr)
    {
        try {
            Database::Connect();
            return 0;
        } catch (const QNDatabaseException& e) {
            if (message)
                *message = e.GetMessage();
            return e.GetCode();
        }
    }

    std::string debug;

private:
    QN::DebugSinkFunction m_previousSink;
};

// Every kind of backup (a copy, the digest of an unchanged catalogue, a copy past another
// program's reader) and the full check leave the process's lock on the live file in place:
// an outside program that opens and closes the file afterwards never takes the running
// program's log for its own, and sees every commit.
TEST_F(LiveCatalogueTest, TheProgramsLockSurvivesEveryKindOfBackup)
{
    ASSERT_TRUE(Database::Connect());
    ASSERT_TRUE(SQLiteDatabase::IsWriteAheadInForce());
    AddGroup("first");
    ASSERT_TRUE(LockHeldAsSeenFromAnotherProcess()) << "the probe does not see the connection's lock";

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a backup that copies", [&] { ASSERT_TRUE(Database::Backup()); }},
        {"a backup of an unchanged catalogue",
         [&] {
             ASSERT_TRUE(Database::Backup());
             ASSERT_TRUE(Database::Backup());
             EXPECT_TRUE(SQLiteDatabase::LastBackupUnchanged());
         }},
        {"the full check",
         [&] {
             std::string finding;
             EXPECT_EQ(SQLitePageCheck::Run(DatabasePath(), finding), SQLitePageCheck::Result::Passed);
         }},
        {"a backup past another program's reader",
         [&] {
             SQLiteDatabase::SetBusyTimeout(100);
             QNTest::HeldReader reader(DatabasePath());
             AddGroup("past the reader");
             ASSERT_TRUE(Database::Backup());
             SQLiteDatabase::SetBusyTimeout(5000);
         }},
    };
    int groups = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        groups = CountFromOutside();
        EXPECT_TRUE(LockHeldAsSeenFromAnotherProcess());
        // The outside program closed its connection: the log and its index are still there.
        EXPECT_TRUE(fs::exists(DatabasePath() + "-wal"));
        EXPECT_TRUE(fs::exists(DatabasePath() + "-shm"));
        AddGroup(step.what);
        EXPECT_EQ(CountFromOutside(), groups + 1);
        std::unique_ptr<SQLiteReaderConnection> reader = SQLiteReaderConnection::Open();
        EXPECT_NE(reader, nullptr);
    }
}

// A backup holds every commit, those still in the log included: with another program holding
// the file open the log is folded first; with one reading an older state it cannot be, and
// the backup is made from what the connection sees, which the log says.
TEST_F(LiveCatalogueTest, ABackupIsNeverBehindTheLog)
{
    struct Case {
        const char* what;
        bool reading;
        bool held;
    };
    const Case cases[] = {
        {"another program with the file open", false, false},
        {"another program reading an older state", true, true},
    };
    SQLiteDatabase::SetBusyTimeout(200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug.clear();
        ASSERT_TRUE(Database::Connect());
        AddGroup(std::string("before ") + c.what);
        ASSERT_TRUE(Database::Backup());
        SQLiteDatabase::StartRun();
        const std::string expected = Groups(DatabasePath()) + "in the log;";
        {
            OtherProgram other(DatabasePath(), dir.Path().string(), c.reading);
            ASSERT_TRUE(other.Running());
            AddGroup("in the log");
            // As at exit: the connection closes first; with the other program there it does
            // not fold the log.
            Database::Disconnect();
            ASSERT_GT(fs::file_size(DatabasePath() + "-wal"), 0u);
            ASSERT_TRUE(Database::Backup());
            EXPECT_FALSE(SQLiteDatabase::LastBackupUnchanged());
            EXPECT_EQ(Groups(Backup1()), expected);
            EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup1(), true), "");
            EXPECT_EQ(debug.find("another program held") != std::string::npos, c.held) << debug;
        }
        // The generation is a plain file: no log beside it.
        EXPECT_FALSE(fs::exists(Backup1() + "-wal"));
        Shell(DatabasePath(), "DELETE FROM QNGroup;");
    }
}

// The two generations are the states of the last two runs that changed the catalogue: later
// backups of a run replace its own, an unchanged catalogue (also after an end that was not
// clean) copies nothing, and a newest generation the run did not get to read is read before
// it moves on.
TEST_F(LiveCatalogueTest, TheGenerationsAreTheLastTwoRunsThatChangedTheCatalogue)
{
    struct Run {
        const char* what;
        std::vector<const char*> changes; // one backup after each ("" backs up without a change)
        bool firstGenerationRead;
        const char* newest; // the last group of each generation afterwards
        const char* older;
    };
    const Run runs[] = {
        {"a first run", {"one"}, true, "one;", ""},
        {"a run backing up twice", {"two a", "two b"}, true, "one;two a;two b;", "one;"},
        {"a run that changed nothing", {""}, true, "one;two a;two b;", "one;"},
        {"a run that changed nothing, twice", {"", ""}, true, "one;two a;two b;", "one;"},
        {"a short run", {"four"}, false, "one;two a;two b;four;", "one;two a;two b;"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        SQLiteDatabase::StartRun();
        SQLiteDatabase::SetFirstGenerationChecked(run.firstGenerationRead);
        ASSERT_TRUE(Database::Connect());
        for (const char* change : run.changes) {
            if (*change)
                AddGroup(change);
            ASSERT_TRUE(Database::Backup());
            EXPECT_EQ(SQLiteDatabase::LastBackupUnchanged(), !*change);
        }
        Database::Disconnect();
        EXPECT_EQ(Groups(Backup1()), run.newest);
        EXPECT_EQ(Groups(Backup2()), run.older);
    }
    // An exit after a run that was killed with nothing changed is no change either.
    ASSERT_TRUE(Database::Backup());
    EXPECT_TRUE(SQLiteDatabase::LastBackupUnchanged());
    EXPECT_EQ(Groups(Backup2()), "one;two a;two b;");
    // A newest generation whose digest was never noted is read once, not copied over.
    fs::remove(dir / ".backup1.db.digests");
    SQLiteDatabase::StartRun();
    ASSERT_TRUE(Database::Backup());
    EXPECT_TRUE(SQLiteDatabase::LastBackupUnchanged());
    EXPECT_EQ(Groups(Backup2()), "one;two a;two b;");
}

// Backups killed at every moment: whatever the moment, the next start (dead copies removed,
// a pending rotation finished) finds two generations that verify, hold different states and
// leave nothing pending.
TEST_F(LiveCatalogueTest, ABackupKilledAtAnyMomentLeavesTwoDistinctGenerations)
{
    Shell(DatabasePath(), "PRAGMA journal_mode = WAL; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < 4000) INSERT INTO QNGroup (name, description) SELECT "
                          "printf('group %d', i), hex(randomblob(60)) FROM n;");
    ASSERT_TRUE(Database::Backup());
    Shell(DatabasePath(), "INSERT INTO QNGroup (name, description) VALUES ('second', '');");
    SQLiteDatabase::StartRun();
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(Database::Backup());
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
    std::mt19937 random(std::getenv("QN_CRASH_SEED") ? std::atoi(std::getenv("QN_CRASH_SEED")) : 50);
    std::uniform_int_distribution<long> moment(0, took.count() * 3 + 1);
    int killed = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const bool firstRead = round % 2 == 0;
        Shell(DatabasePath(), "INSERT INTO QNGroup (name, description) VALUES ('round " +
                                  std::to_string(round) + "', '');");
        const pid_t child = ::fork();
        if (child == 0) {
            SQLiteDatabase::StartRun();
            SQLiteDatabase::SetFirstGenerationChecked(firstRead);
            bool ok = false;
            try {
                ok = Database::Backup();
            } catch (...) {
            }
            ::_exit(ok ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        killed += WIFSIGNALED(status) ? 1 : 0;
        // The next start.
        SQLiteDatabase::RemoveDeadCopies(Backup1());
        SQLiteDatabase::CompletePendingRotation();
        ASSERT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup1(), true), "");
        ASSERT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup2(), true), "");
        std::string digest1, digest2, error;
        ASSERT_TRUE(SQLiteFileCopy::FileDigest(Backup1(), digest1, error)) << error;
        ASSERT_TRUE(SQLiteFileCopy::FileDigest(Backup2(), digest2, error)) << error;
        EXPECT_NE(digest1, digest2);
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".next"), std::string::npos) << name;
            EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
        }
        EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(DatabasePath(), true), "");
    }
    std::printf("killed %d of 16 backups\n", killed);
}

// Log files another user owns (after a run as that user), or the folder, make an access
// problem: no damage, so nothing is restored and nothing in the log is lost.
TEST_F(LiveCatalogueTest, LogFilesOutOfReachAreAnAccessProblem)
{
    const bool superuser = ::geteuid() == 0;
    struct Case {
        const char* what;
        const char* suffix;  // the file changed ("" the folder)
        bool asFolder;       // made a folder in its place (binds the superuser too)
    };
    const Case cases[] = {
        {"-wal unreadable", "-wal", false},
        {"-shm unreadable", "-shm", false},
        {"-wal a folder", "-wal", true},
        {"-shm a folder", "-shm", true},
        {"-journal a folder", "-journal", true},
        {"the folder not writable", "", false},
    };
    Shell(DatabasePath(), "INSERT INTO QNGroup (name, description) VALUES ('committed', '');");
    LeaveALog("in the log");
    const std::string log = ReadFile(DatabasePath() + "-wal");
    const std::string file = ReadFile(DatabasePath());
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (superuser && !c.asFolder)
            continue; // permissions do not bind the superuser
        const std::string target = *c.suffix ? DatabasePath() + c.suffix : dir.Path().string();
        const std::string aside = (dir / "aside").string();
        if (c.asFolder) {
            if (fs::exists(target))
                fs::rename(target, aside);
            fs::create_directory(target);
        } else if (*c.suffix) {
            fs::permissions(target, fs::perms::none);
        } else {
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
        }
        std::string message;
        EXPECT_EQ(ConnectFailure(&message), 40) << message;
        EXPECT_NE(message.find(*c.suffix ? c.suffix : "folder"), std::string::npos) << message;
        if (c.asFolder) {
            fs::remove(target);
            if (fs::exists(aside))
                fs::rename(aside, target);
        } else {
            fs::permissions(target, *c.suffix ? fs::perms::owner_read | fs::perms::owner_write
                                              : fs::perms::owner_all);
        }
        EXPECT_TRUE(ReadFile(DatabasePath()) == file);
        EXPECT_TRUE(ReadFile(DatabasePath() + "-wal") == log);
        ++tried;
    }
    if (superuser)
        std::printf("as the superuser only the cases of folders in place of files ran (%d)\n", tried);
    // Once reachable again, the commits of the log are all there.
    ASSERT_EQ(ConnectFailure(), 0);
    Database::Disconnect();
    EXPECT_EQ(Groups(DatabasePath()), "committed;in the log;");
}

// A full disk at the start, with a log left by a killed run whose index must be rebuilt, is
// a full disk: no damage.
TEST_F(LiveCatalogueTest, AFullDiskAtTheStartIsAFullDisk)
{
    LeaveALog("in the log");
    fs::remove(DatabasePath() + "-shm");
    const std::string file = ReadFile(DatabasePath());
    std::string message;
    int code = 0;
    {
        // Files of this process grow no further: the log's index cannot be made.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        code = ConnectFailure(&message);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(code, 41) << message;
    EXPECT_TRUE(ReadFile(DatabasePath()) == file);
    ASSERT_EQ(ConnectFailure(), 0);
    Database::Disconnect();
    EXPECT_EQ(Groups(DatabasePath()), "in the log;");
}

// Write-ahead mode with synchronous NORMAL, or FULL where the file keeps its rollback journal;
// where the mode could not be set the log says why and searches read through the catalogue's
// own connection.
TEST_F(LiveCatalogueTest, TheModeInForceDecidesDurabilityAndTheSearchConnection)
{
    struct Case {
        const char* what;
        bool askWriteAhead;
        bool otherReader; // another program reads when the catalogue opens
        bool writeAhead;
        const char* synchronous;
        bool logged;
    };
    const Case cases[] = {
        {"rollback journal", false, false, false, "2", false},
        {"write-ahead mode asked while another program reads", true, true, false, "2", true},
        {"write-ahead mode", true, false, true, "1", false},
    };
    SQLiteDatabase::SetBusyTimeout(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug.clear();
        SQLiteDatabase::SetWriteAheadLog(c.askWriteAhead);
        std::unique_ptr<QNTest::HeldReader> reader;
        if (c.otherReader)
            reader = std::make_unique<QNTest::HeldReader>(DatabasePath());
        ASSERT_EQ(ConnectFailure(), 0);
        EXPECT_EQ(SQLiteDatabase::IsWriteAheadInForce(), c.writeAhead);
        std::string synchronous;
        SQLiteStatement::RunText(QN_SQL_SITE(16), "PRAGMA synchronous",
                                 [&](const SQLiteRow& row) { synchronous = row.Text(0); });
        EXPECT_EQ(synchronous, c.synchronous);
        EXPECT_EQ(SQLiteReaderConnection::Open() != nullptr, c.writeAhead);
        EXPECT_EQ(debug.find("write-ahead mode could not be set") != std::string::npos, c.logged) << debug;
        reader.reset();
        Database::Disconnect();
    }
}

// In write-ahead mode the log is folded beside the catalogue's connection, not in its commits:
// the folds happen once the log is long, everything written stays readable by another
// program, and the close leaves the file whole with no log behind.
TEST_F(LiveCatalogueTest, TheLogIsFoldedBesideTheCommits)
{
    ASSERT_EQ(ConnectFailure(), 0);
    ASSERT_TRUE(SQLiteDatabase::IsWriteAheadInForce());
    EXPECT_EQ(database->LogFolds(), 0);
    // Far more pages than the log's limit, in many commits.
    const std::string text(3000, 'x');
    for (int i = 0; i < 600; ++i)
        SQLiteStatement::Run(QN_SQL_SITE(16), "INSERT INTO QNGroup (name, description) VALUES ('g%d', '%q')", i,
                             text);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (database->LogFolds() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(database->LogFolds(), 1);
    EXPECT_EQ(Groups(DatabasePath()).substr(0, 6), "g0;g1;");
    Database::Disconnect();
    EXPECT_FALSE(fs::exists(DatabasePath() + "-wal"));
    ASSERT_EQ(ConnectFailure(), 0);
    std::string count;
    SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNGroup",
                             [&](const SQLiteRow& row) { count = row.Text(0); });
    EXPECT_EQ(count, "600");
    Database::Disconnect();
}

// A backup right after commits that woke the fold thread takes its copy from the folded file,
// not through the slower backup of pages that serves when another program holds the log.
TEST_F(LiveCatalogueTest, ABackupBesideTheFoldThreadCopiesTheFile)
{
    ASSERT_EQ(ConnectFailure(), 0);
    ASSERT_TRUE(SQLiteDatabase::IsWriteAheadInForce());
    const std::string text(3000, 'f');
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        debug.clear();
        {
            // About 300 pages: past the thread's fold, short of the writer's truncation.
            DatabaseTransaction transaction;
            for (int row = 0; row < 300; ++row)
                SQLiteStatement::Run(QN_SQL_SITE(16), "INSERT INTO QNGroup (name, description) VALUES ('b%d', '%q')",
                                     round * 300 + row, text);
            transaction.Commit();
        }
        SQLiteDatabase::StartRun();
        ASSERT_TRUE(Database::Backup());
        EXPECT_EQ(debug.find("another program held"), std::string::npos) << debug;
    }
    Database::Disconnect();
}

// Slices of writes that follow one another without a pause keep the log file short: after
// each full fold the writer truncates the log between its transactions. A reader of the
// catalogue's own kind (a search's connection between its reads, or one that reads in short
// transactions) leaves it short too; one that holds an old state lets it grow only while it
// holds it, and the file is short again a few slices after it lets go.
TEST_F(LiveCatalogueTest, TheLogStaysShortWhileSlicesFollowOneAnother)
{
    enum class Reader { None, IdleConnection, ShortReads, HeldThenReleased };
    const struct {
        const char* name;
        Reader reader;
    } cases[] = {
        {"no reader", Reader::None},
        {"a reader connection open", Reader::IdleConnection},
        {"a reader reading between the slices", Reader::ShortReads},
        {"a reader holding an old state, then letting go", Reader::HeldThenReleased},
    };
    // Well below the 8 MB the log may take while writes go on.
    const std::uintmax_t limit = 8u * 1024 * 1024;
    const std::string text(3000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ConnectFailure(), 0);
        ASSERT_TRUE(SQLiteDatabase::IsWriteAheadInForce());
        const std::string wal = DatabasePath() + "-wal";
        std::unique_ptr<SQLiteReaderConnection> reader;
        std::unique_ptr<QNTest::HeldReader> held;
        if (c.reader == Reader::IdleConnection || c.reader == Reader::ShortReads)
            reader = SQLiteReaderConnection::Open();
        if (c.reader == Reader::HeldThenReleased)
            held = std::make_unique<QNTest::HeldReader>(DatabasePath());
        std::uintmax_t largest = 0;
        std::uintmax_t largestAfterRelease = 0;
        // 300 slices of 40 rows: about 48 MB of log pages in all.
        for (int slice = 0; slice < 300; ++slice) {
            {
                DatabaseTransaction transaction;
                for (int row = 0; row < 40; ++row)
                    SQLiteStatement::Run(QN_SQL_SITE(16),
                                         "INSERT INTO QNGroup (name, description) VALUES ('s%d', '%q')",
                                         slice * 40 + row, text);
                transaction.Commit();
            }
            if (reader && c.reader == Reader::ShortReads)
                SQLiteStatement::RunTextOnOwn(reader->Handle(), QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNGroup",
                                              [](const SQLiteRow&) {});
            if (held && slice == 100)
                held.reset();
            std::error_code ec;
            const std::uintmax_t size = fs::exists(wal, ec) ? fs::file_size(wal, ec) : 0;
            if (c.reader != Reader::HeldThenReleased)
                largest = std::max(largest, size);
            else if (slice >= 120)
                largestAfterRelease = std::max(largestAfterRelease, size);
        }
        EXPECT_LE(largest, limit);
        EXPECT_LE(largestAfterRelease, limit);
        EXPECT_GE(database->LogRestarts(), 1);
        reader.reset();
        std::string count;
        SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNGroup",
                                 [&](const SQLiteRow& row) { count = row.Text(0); });
        EXPECT_EQ(count, "12000");
        Database::Disconnect();
        EXPECT_FALSE(fs::exists(wal));
        EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(DatabasePath(), true), "");
        Shell(DatabasePath(), "DELETE FROM QNGroup;");
    }
    EXPECT_EQ(debug.find("did not take"), std::string::npos) << debug;
}

// A slice of writes whose time would let one transaction fill the log ends once the log is
// long: each slice commits a few megabytes at most, and the log stays short between them.
TEST_F(LiveCatalogueTest, ASliceOfWritesEndsOnceTheLogIsLong)
{
    ASSERT_EQ(ConnectFailure(), 0);
    const int previous = TimeSlice::SetMilliseconds(600000);
    const std::string wal = DatabasePath() + "-wal";
    const std::string text(3000, 'z');
    std::uintmax_t largest = 0;
    int rows = 0;
    int slices = 0;
    // About 50 MB of rows, which a slice of ten minutes would take in one transaction.
    while (rows < 12000) {
        TimeSlice slice;
        slice.Start();
        DatabaseTransaction transaction;
        do {
            SQLiteStatement::Run(QN_SQL_SITE(16), "INSERT INTO QNGroup (name, description) VALUES ('t%d', '%q')",
                                 rows++, text);
            std::error_code ec;
            largest = std::max(largest, fs::exists(wal, ec) ? fs::file_size(wal, ec) : 0);
        } while (rows < 12000 && !slice.Due());
        transaction.Commit();
        ++slices;
    }
    TimeSlice::SetMilliseconds(previous);
    EXPECT_GE(slices, 6);
    EXPECT_LE(largest, 8u * 1024 * 1024);
    std::string count;
    SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNGroup",
                             [&](const SQLiteRow& row) { count = row.Text(0); });
    EXPECT_EQ(count, "12000");
    Database::Disconnect();
}

// A kill while the log is folded beside the commits loses nothing committed: the next start
// finds a short log, every row a commit reported and a sound file.
TEST_F(LiveCatalogueTest, AKillWhileTheLogIsFoldedLosesNothingCommitted)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        try {
            if (!Database::Connect())
                ::_exit(1);
            const std::string text(3000, 'y');
            for (int i = 1;; ++i) {
                SQLiteStatement::Run(QN_SQL_SITE(16), "INSERT INTO QNGroup (name, description) VALUES ('k%d', '%q')",
                                     i, text);
                if (::write(report[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i))
                    ::_exit(1);
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(report[1]);
    int committed = 0;
    int value = 0;
    // Past several folds (a fold comes every few hundred of these commits) and far more log
    // pages than the log may hold.
    while (committed < 3000 && ::read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        committed = value;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        committed = value;
    ::close(report[0]);
    ASSERT_GE(committed, 3000);
    // The killed run's log is as short as one of a living run: the start reads no more.
    std::error_code ec;
    EXPECT_LE(fs::file_size(DatabasePath() + "-wal", ec), 8u * 1024 * 1024);
    EXPECT_FALSE(ec) << ec.message();
    ASSERT_EQ(ConnectFailure(), 0);
    std::string count;
    SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNGroup WHERE name LIKE 'k%'",
                             [&](const SQLiteRow& row) { count = row.Text(0); });
    EXPECT_GE(std::stoi(count), committed);
    Database::Disconnect();
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(DatabasePath(), true), "");
}

// A write refused while the check behind the window runs carries its own code and says that
// a check runs and the edit can be made in a moment; reads go on, and writes once released.
TEST_F(LiveCatalogueTest, WritesHeldForTheCheckSaySo)
{
    ASSERT_TRUE(Database::Connect());
    SQLiteDatabase::HoldWrites(true);
    EXPECT_TRUE(SQLiteDatabase::AreWritesHeld());
    try {
        AddGroup("refused");
        ADD_FAILURE() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), QN::DatabaseCode::CheckRunning);
        EXPECT_NE(e.GetMessage().find("being checked"), std::string::npos) << e.GetMessage();
        EXPECT_NE(e.GetMessage().find("again in a moment"), std::string::npos) << e.GetMessage();
    }
    EXPECT_EQ(Groups(DatabasePath()), "");
    SQLiteDatabase::HoldWrites(false);
    AddGroup("accepted");
    EXPECT_EQ(Groups(DatabasePath()), "accepted;");
    // Any other failure of a write keeps its own code.
    try {
        SQLiteStatement::Run(QN_SQL_SITE(16), "INSERT INTO NoSuchTable VALUES (1)");
        ADD_FAILURE() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), 16);
    }
}

// A backup on command while the start's backup runs on the check's thread (which calls the
// database's own MakeBackup, without the facade): one waits for the other, so the run's
// change reaches the newest generation, the earlier run stays in the second, and the second
// backup finds nothing new to copy.
TEST_F(LiveCatalogueTest, TwoBackupsAtOnceKeepTwoDistinctGenerations)
{
    Shell(DatabasePath(), "PRAGMA journal_mode = WAL; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < 20000) INSERT INTO QNGroup (name, description) SELECT "
                          "printf('group %d', i), hex(randomblob(100)) FROM n;");
    ASSERT_TRUE(Database::Backup());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        SQLiteDatabase::StartRun();
        SQLiteDatabase::SetLiveFileChecked(true);
        ASSERT_TRUE(Database::Connect());
        AddGroup("round " + std::to_string(round));
        const std::string before = Groups(DatabasePath());
        const std::string previous = Groups(Backup1());
        std::string failures;
        std::mutex failuresMutex;
        auto run = [&](bool direct) {
            try {
                if (direct)
                    Database::Instance()->MakeBackup();
                else
                    Database::Backup();
            } catch (const QNException& e) {
                std::lock_guard<std::mutex> lock(failuresMutex);
                failures += e.GetMessage() + "\n";
            }
        };
        std::thread start(run, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        std::thread command(run, false);
        start.join();
        command.join();
        Database::Disconnect();
        EXPECT_EQ(failures, "");
        EXPECT_EQ(Groups(Backup1()), before);
        EXPECT_EQ(Groups(Backup2()), previous);
        std::string digest1, digest2, error;
        ASSERT_TRUE(SQLiteFileCopy::FileDigest(Backup1(), digest1, error)) << error;
        ASSERT_TRUE(SQLiteFileCopy::FileDigest(Backup2(), digest2, error)) << error;
        EXPECT_NE(digest1, digest2);
    }
}

// A backup asked to stop (the exit stops the start's backup) ends as a failure that says so,
// wherever it is: the generations are as they were and no copy is left beside them. One that
// is not stopped reads a newest generation this run did not check by its noted digest.
TEST_F(LiveCatalogueTest, AStoppedBackupLeavesTheGenerationsAsTheyWere)
{
    Shell(DatabasePath(), "PRAGMA journal_mode = WAL; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < 20000) INSERT INTO QNGroup (name, description) SELECT "
                          "printf('group %d', i), hex(randomblob(100)) FROM n;");
    ASSERT_TRUE(Database::Connect());
    ASSERT_TRUE(Database::Backup());
    AddGroup("first");
    ASSERT_TRUE(Database::Backup());
    Database::Disconnect();
    const std::string newest = Groups(Backup1());
    const std::string older = Groups(Backup2());
    struct Case {
        const char* what;
        bool firstGenerationRead;
        bool digestNoted;
    };
    const Case cases[] = {
        {"newest generation checked", true, true},
        {"newest generation read by its digest", false, true},
        {"newest generation read in full", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SQLiteDatabase::StartRun();
        SQLiteDatabase::SetFirstGenerationChecked(c.firstGenerationRead);
        const fs::path notePath = dir / ".backup1.db.digests";
        const std::string noted = ReadFile(notePath.string());
        ASSERT_FALSE(noted.empty());
        if (!c.digestNoted)
            fs::remove(notePath);
        ASSERT_TRUE(Database::Connect());
        AddGroup(std::string("stopped ") + c.what);
        std::atomic<bool> stop{true};
        try {
            Database::Backup(&stop);
            ADD_FAILURE() << "not stopped";
        } catch (const QNDatabaseException& e) {
            EXPECT_EQ(e.GetCode(), QN::DatabaseCode::BackupFailed);
            EXPECT_NE(e.GetMessage().find("stopped"), std::string::npos) << e.GetMessage();
        }
        Database::Disconnect();
        std::ofstream(notePath) << noted;
        EXPECT_EQ(Groups(Backup1()), newest);
        EXPECT_EQ(Groups(Backup2()), older);
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".next"), std::string::npos) << name;
            EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
        }
    }
    // Not stopped: the newest generation moves on after its digest was read (and it is not
    // read in full: that would say so).
    SQLiteDatabase::StartRun();
    SQLiteDatabase::SetFirstGenerationChecked(false);
    ASSERT_TRUE(Database::Connect());
    const std::string latest = Groups(DatabasePath());
    debug.clear();
    ASSERT_TRUE(Database::Backup());
    Database::Disconnect();
    EXPECT_EQ(debug.find("not read in full"), std::string::npos) << debug;
    EXPECT_EQ(Groups(Backup1()), latest);
    EXPECT_EQ(Groups(Backup2()), newest);
}

} // namespace
