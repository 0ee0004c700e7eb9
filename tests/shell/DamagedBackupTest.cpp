// A newest backup that fails its check is replaced at the next exit, also by a run that
// changed nothing, and the user is told.

#include "ShellFixture.h"

#include "database/sqlite/SQLiteDatabase.h"

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

class DamagedBackupTest : public ShellFixture {
protected:
    void Shell(const std::string& name, const std::string& sql)
    {
        ASSERT_EQ(std::system(("sqlite3 '" + File(name).string() + "' \"" + sql + "\"").c_str()), 0) << sql;
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};

TEST_F(DamagedBackupTest, ADamagedNewestBackupWithItsStampKeptIsReplacedByAnUnchangedRun)
{
    Shell("catalogue.db", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                          "INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                          "hex(randomblob(40)) FROM n;");
    ASSERT_TRUE(Start());
    Exit();
    ASSERT_TRUE(Restart());
    Exit(); // unchanged: its digest is noted
    ASSERT_TRUE(fs::exists(File("backup1.db")));
    const std::string good = Read("backup1.db");
    ASSERT_EQ(good, Read("catalogue.db"));

    // Pages overwritten in place; size, inode and time as they were.
    const auto time = fs::last_write_time(File("backup1.db"));
    {
        std::fstream f(File("backup1.db"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 5);
        const std::string junk(3000, '\x7f');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    fs::last_write_time(File("backup1.db"), time);
    const std::string damaged = Read("backup1.db");
    ASSERT_NE(damaged, good);

    ASSERT_TRUE(Restart());
    ASSERT_TRUE(WaitFor([this] { return DebugLines("the newest backup does not verify") > 0; }));
    prompts.clear();
    Exit();
    EXPECT_EQ(Read("backup1.db"), Read("catalogue.db"));
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(File("backup1.db").string(), true), "");
    // The damaged one never becomes the second generation.
    EXPECT_NE(Read("backup2.db"), damaged);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("damaged"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("backup1.db"), std::string::npos) << prompts[0];

    // The next unchanged run has nothing to tell.
    ASSERT_TRUE(Restart());
    Exit();
    EXPECT_TRUE(prompts.empty());
}

// One byte of a text changed in the newest backup, its time kept: its pages pass, but its bytes
// are not those its backup wrote. The start's check tells it apart, the exit replaces it and
// keeps the older generation, and the user is told of the mismatch.
TEST_F(DamagedBackupTest, ANewestBackupThatDiffersFromItsDigestIsNotTrustedAndTheOlderKept)
{
    Shell("catalogue.db", "INSERT INTO QNGroup (name, description) VALUES ('first', '');");
    ASSERT_TRUE(Start());
    Exit();
    Shell("catalogue.db", "INSERT INTO QNGroup (name, description) VALUES ('marker-two', '');");
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(WaitFor([] { return SQLiteDatabase::IsFirstGenerationChecked(); }));
    Exit();
    const std::string older = Read("backup2.db");
    ASSERT_FALSE(older.empty());
    ASSERT_EQ(Read("backup1.db"), Read("catalogue.db"));

    const auto time = fs::last_write_time(File("backup1.db"));
    {
        const std::string bytes = Read("backup1.db");
        const auto at = bytes.find("marker-two");
        ASSERT_NE(at, std::string::npos);
        std::fstream f(File("backup1.db"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at + 7));
        f.put('q');
    }
    fs::last_write_time(File("backup1.db"), time);
    const std::string changed = Read("backup1.db");
    ASSERT_EQ(SQLiteDatabase::CheckCatalogueFile(File("backup1.db").string(), true), "");

    Shell("catalogue.db", "INSERT INTO QNGroup (name, description) VALUES ('third', '');");
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(WaitFor([this] { return DebugLines("the newest backup does not verify") > 0; }));
    EXPECT_GT(DebugLines("digest"), 0);
    EXPECT_FALSE(SQLiteDatabase::IsFirstGenerationChecked());
    prompts.clear();
    Exit();
    EXPECT_TRUE(Read("backup2.db") == older);
    EXPECT_TRUE(Read("backup1.db") == Read("catalogue.db"));
    EXPECT_FALSE(Read("backup1.db") == changed);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("digest"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("backup1.db"), std::string::npos) << prompts[0];
}

} // namespace
