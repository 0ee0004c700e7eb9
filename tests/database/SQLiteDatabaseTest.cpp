#include "DatabaseFixture.h"

#include "core/DebugSink.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <filesystem>
#include <fstream>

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Backup1());
        fs::remove(Backup2());
        if (c.backup1)
            WriteFile(Backup1(), "generation 1");
        if (c.backup2)
            WriteFile(Backup2(), "generation 2");
        const std::string live = ReadFile(DatabasePath());

        EXPECT_TRUE(Database::Backup());
        EXPECT_TRUE(ReadFile(Backup1()) == live);
        if (c.backup1)
            EXPECT_EQ(ReadFile(Backup2()), "generation 1");
        else
            EXPECT_FALSE(fs::exists(Backup2()));
        // Not connected before (as at exit): not connected after.
        EXPECT_FALSE(database->IsOpen());
    }
}

TEST_F(SQLiteDatabaseTest, BackupWhileConnectedKeepsWorkingConnection)
{
    ASSERT_TRUE(Database::Connect());
    AddGroup();
    WriteFile(Backup1(), "generation 1");
    EXPECT_TRUE(Database::Backup());
    EXPECT_TRUE(Database::IsConnected());
    EXPECT_TRUE(database->IsOpen());
    EXPECT_EQ(ReadFile(Backup2()), "generation 1");
    EXPECT_TRUE(ReadFile(Backup1()) == ReadFile(DatabasePath()));
    // Statements made before the backup work on the new connection, and so does the copy.
    AddGroup();
    EXPECT_EQ(GroupCount(), 2);
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(Backup1(), true), "");
}

TEST_F(SQLiteDatabaseTest, BackupRefusesWithoutDatabaseAndKeepsBothGenerations)
{
    WriteFile(Backup1(), "generation 1");
    WriteFile(Backup2(), "generation 2");
    fs::remove(DatabasePath());
    // Twice: the second run must not lose the generations either.
    EXPECT_FALSE(Database::Backup());
    EXPECT_FALSE(Database::Backup());
    EXPECT_EQ(ReadFile(Backup1()), "generation 1");
    EXPECT_EQ(ReadFile(Backup2()), "generation 2");
    EXPECT_NE(debug.find("not found"), std::string::npos);
}

TEST_F(SQLiteDatabaseTest, BackupNeverPushesADamagedCatalogueOverAGoodGeneration)
{
    const std::string good = ReadFile(DatabasePath());
    WriteFile(Backup1(), good);
    WriteFile(Backup2(), "generation 2");
    const auto damage = std::vector<std::function<void()>>{
        [&] { WriteFile(DatabasePath(), ""); },
        [&] { WriteFile(DatabasePath(), std::string(8192, '\x5a')); },
        [&] {
            QNTest::CreateCatalogue(DatabasePath());
            ASSERT_EQ(std::system(("sqlite3 '" + DatabasePath() + "' 'DROP TABLE QNImage;'").c_str()), 0);
        },
        [&] {
            // A catalogue with a page overwritten in the middle of its data.
            fs::remove(DatabasePath());
            QNTest::CreateCatalogue(DatabasePath());
            ASSERT_EQ(std::system(("sqlite3 '" + DatabasePath() +
                                   "' \"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 2000) INSERT INTO QNGroup (name, description) SELECT "
                                   "printf('group %d', i), hex(randomblob(40)) FROM n;\"")
                                      .c_str()),
                      0);
            std::fstream f(DatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4096 * 5);
            const std::string junk(3000, '\x7f');
            f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        },
    };
    for (std::size_t i = 0; i < damage.size(); ++i) {
        SCOPED_TRACE(i);
        fs::remove(DatabasePath());
        damage[i]();
        EXPECT_FALSE(Database::Backup());
        EXPECT_TRUE(ReadFile(Backup1()) == good);
        EXPECT_EQ(ReadFile(Backup2()), "generation 2");
    }
}

TEST_F(SQLiteDatabaseTest, FailedReopenAfterBackupReportsDisconnected)
{
    ASSERT_TRUE(Database::Connect());
    WriteFile(Backup1(), "generation 1");
    fs::remove(DatabasePath()); // gone while open
    try {
        Database::Backup();
        FAIL() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), 30);
    }
    EXPECT_FALSE(Database::IsConnected());
    EXPECT_FALSE(database->IsOpen());
    EXPECT_EQ(ReadFile(Backup1()), "generation 1");
}

TEST_F(SQLiteDatabaseTest, BackupRefusesPathsThatNameTheSameFile)
{
    const std::string live = ReadFile(DatabasePath());
    settings["BackupPath1"] = DatabasePath();
    EXPECT_FALSE(Database::Backup());
    EXPECT_TRUE(ReadFile(DatabasePath()) == live);
    settings["BackupPath1"] = (dir / "b.db").string();
    settings["BackupPath2"] = (dir / "." / "b.db").string();
    EXPECT_FALSE(Database::Backup());
}

TEST_F(SQLiteDatabaseTest, BackupReportsAFailedCopy)
{
    WriteFile(Backup1(), "generation 1");
    settings["BackupPath2"] = (dir / "no-such-folder" / "backup2.db").string();
    EXPECT_FALSE(Database::Backup());
    // The rotation ended at the failing step: the newest copy is still in place.
    EXPECT_EQ(ReadFile(Backup1()), "generation 1");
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
