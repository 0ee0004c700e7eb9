// A search reads through a connection of its own: it neither waits for nor holds the database
// mutex, and in WAL mode the catalogue's connection commits while another reader is inside a
// read transaction. Backups stay plain single files whatever mode the catalogue is in.

#include "SearchTestSupport.h"

#include "model/search/Search.h"
#include "database/Database.h"
#include "database/SearchEntity.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "../support/HeldReader.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>

namespace SearchTest {
namespace {

class SearchConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings["DatabasePath"] = (dir / "catalogue.db").string();
        settings["BackupPath1"] = (dir / "backup1.db").string();
        settings["BackupPath2"] = (dir / "backup2.db").string();
        QNTest::CreateCatalogue(settings["DatabasePath"]);
        Database::SetSettingReader([this](const std::string& key) { return settings.at(key); });
        database = std::make_unique<SQLiteDatabase>();
    }

    void TearDown() override
    {
        Database::Disconnect();
        database.reset();
        Database::SetSettingReader({});
        SQLiteDatabase::SetWriteAheadLog(false);
    }

    static void Exec(const std::string& sql) { SQLiteStatement::RunText(QN_SQL_SITE(16), sql); }

    static std::vector<long> FindCanon()
    {
        Search s;
        s.AddTerm(TextTerm("Technical", "MetadataTechnicalCamera", 10, "canon"));
        std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
        entity->SetSearch(s);
        return entity->Run();
    }

    // The file's journal mode as its header says: 1 rollback journal, 2 write-ahead log.
    static int HeaderMode(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        file.seekg(18);
        return file.get();
    }

    DebugCapture quiet;
    QNTest::TempDir dir;
    std::map<std::string, std::string> settings;
    std::unique_ptr<SQLiteDatabase> database;
};

// In write-ahead mode a search reads on a connection of its own: another program's open write
// never keeps it waiting, and the database mutex stays free for the window meanwhile. With a
// rollback journal a reader of its own would block every write for the whole search, so the
// search reads through the catalogue's connection.
TEST_F(SearchConnection, ASearchNeverWaitsForAnotherProgramsWriter)
{
    SQLiteDatabase::SetWriteAheadLog(true);
    ASSERT_TRUE(Database::Connect());
    ASSERT_TRUE(SQLiteDatabase::IsWriteAheadInForce());
    Exec("INSERT INTO QNImage (imageId, statusLabel, camera) VALUES (1, 1, 'Canon'), (2, 1, 'Nikon'), (3, 1, 'CANON')");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(settings["DatabasePath"].c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO QNImage (imageId, statusLabel, camera) VALUES (4, 1, 'canon');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::future<std::vector<long>> found = std::async(std::launch::async, FindCanon);
    EXPECT_EQ(found.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    const bool free = Database::Mutex().try_lock();
    if (free)
        Database::Mutex().unlock();
    EXPECT_TRUE(free);
    std::vector<long> ids = found.get();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<long>{1, 3}));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    Exec("PRAGMA journal_mode = DELETE");
    Database::Disconnect();
    SQLiteDatabase::SetWriteAheadLog(false);
    ASSERT_TRUE(Database::Connect());
    ASSERT_FALSE(SQLiteDatabase::IsWriteAheadInForce());
    ids = FindCanon();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<long>{1, 3, 4}));
}

TEST_F(SearchConnection, InWalModeCommitsPassAReaderAndBackupsArePlainFiles)
{
    SQLiteDatabase::SetWriteAheadLog(true);
    const int timeout = SQLiteDatabase::BusyTimeout();
    SQLiteDatabase::SetBusyTimeout(20);
    ASSERT_TRUE(Database::Connect());
    SQLiteDatabase::SetBusyTimeout(timeout);
    EXPECT_EQ(HeaderMode(settings["DatabasePath"]), 2);
    {
        // A rollback journal would make this commit wait 20 ms and fail.
        QNTest::HeldReader reader(settings["DatabasePath"]);
        EXPECT_NO_THROW(Exec("INSERT INTO QNImage (imageId, statusLabel, camera) VALUES (7, 1, 'Canon')"));
        EXPECT_EQ(FindCanon(), (std::vector<long>{7}));
    }
    ASSERT_TRUE(Database::Backup());
    EXPECT_EQ(HeaderMode(settings["BackupPath1"]), 1);
    EXPECT_FALSE(fs::exists(settings["BackupPath1"] + "-wal"));
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(settings["BackupPath1"], true), "");

    // Without the setting a catalogue keeps the mode its file has.
    Database::Disconnect();
    SQLiteDatabase::SetWriteAheadLog(false);
    ASSERT_TRUE(Database::Connect());
    EXPECT_EQ(FindCanon(), (std::vector<long>{7}));
}

} // namespace
} // namespace SearchTest
