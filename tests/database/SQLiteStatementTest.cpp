/*
 * Runs SQLiteStatement against an open connection: formatting and executing SQL, reading rows
 * through callbacks, and the exceptions that failures raise. The fixture connects before each test
 * body, so a test can go straight to its statements. Data mostly goes in through Run and comes
 * back through Query, whose lambda copies row values into locals that are checked after the call.
 * The number passed to QN_SQL_SITE returns as the code of the exception, which ties a failure to
 * its call.
 */
#include "DatabaseFixture.h"

#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class SQLiteStatementTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // A failed connect is a fatal failure in SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(Database::Connect());
    }

    // The NULL groupId leaves the choice of id to SQLite. LastInsertRowId reports the latest
    // insert, so it has to be read before another one happens.
    long InsertGroup(const std::string& name)
    {
        SQLiteStatement::Run(QN_SQL_SITE(16),
                             "INSERT INTO QNGroup (groupId, name, description) VALUES (NULL, "
                             "'%q', '%q')",
                             name, "");
        return SQLiteStatement::LastInsertRowId();
    }
};

} // namespace

TEST_F(SQLiteStatementTest, FailureCarriesSiteCodeFileLineAndSQLiteText)
{
    // The offset 2 is the distance from this line to the Run call below; it must change if lines
    // are put between them.
    const int line = __LINE__ + 2;
    try {
        SQLiteStatement::Run(QN_SQL_SITE(21), "SELECT elementId FROM QNNoSuchTable");
        FAIL() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), 21);
        // The expected path starts at the tests folder and has no extension, so moving or renaming
        // the source means changing this text.
        EXPECT_EQ(e.GetSourceFile(), "tests/database/SQLiteStatementTest");
        EXPECT_EQ(e.GetLine(), line);
        EXPECT_NE(e.GetMessage().find("no such table"), std::string::npos) << e.GetMessage();
    }
}

TEST_F(SQLiteStatementTest, QuotedTextsAndLongIdsRoundTrip)
{
    // The single quote has to be doubled by "%q", while the percent sign must stay plain text
    // because it arrives in an argument and not in the format.
    const std::string name = "O'Brien's \"holiday\" 100%";
    const long id = InsertGroup(name);
    EXPECT_GT(id, 0);

    // An id beyond 32 bits is printed whole by "%ld".
    const long big = 5000000000L;
    // The ids are written as quoted text but still match, since SQLite applies the column's
    // affinity when it compares.
    SQLiteStatement::Run(QN_SQL_SITE(16), "UPDATE QNGroup SET groupId = '%ld' WHERE groupId = '%ld'",
                         big, id);
    std::vector<std::pair<long, std::string>> rows;
    SQLiteStatement::Query(
        QN_SQL_SITE(16),
        [&](const SQLiteRow& row) { rows.emplace_back(row.Long(0), row.Text(1)); },
        "SELECT groupId, name FROM QNGroup WHERE groupId = '%ld'", big);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, big);
    EXPECT_EQ(rows[0].second, name);
    EXPECT_EQ(SQLiteStatement::Format(QN_SQL_SITE(16), "'%q'", std::string("a'b")), "'a''b'");
}

TEST_F(SQLiteStatementTest, ArgumentsMustMatchTheirConversions)
{
    const long id = 1;
    // A long behind "%d" would print garbage above 2^31: refused before anything runs.
    EXPECT_THROW(SQLiteStatement::Run(QN_SQL_SITE(16), "DELETE FROM QNStorage WHERE storageId = '%d'", id),
                 QNDatabaseException);
    // The count is checked too: two conversions with one argument here, one conversion with two
    // arguments further down.
    EXPECT_THROW(SQLiteStatement::Run(QN_SQL_SITE(16), "SELECT '%d', '%d'", 1), QNDatabaseException);
    EXPECT_THROW(SQLiteStatement::Run(QN_SQL_SITE(16), "SELECT '%q'", 1), QNDatabaseException);
    EXPECT_THROW(SQLiteStatement::Run(QN_SQL_SITE(16), "SELECT '%d'", 1, 2), QNDatabaseException);
    int storages = 0;
    // The count is still 1, so the refused DELETE did not touch the table.
    SQLiteStatement::Query(QN_SQL_SITE(16), [&](const SQLiteRow& r) { storages = r.Int(0); },
                           "SELECT COUNT(*) FROM QNStorage");
    EXPECT_EQ(storages, 1);
    // Mixed arguments in order; "%%" takes none.
    EXPECT_EQ(SQLiteStatement::Format(QN_SQL_SITE(16), "'%d' '%ld' '%u' '%f' '%q' 5%%", 1, 2L,
                                      3u, 0.5, "x"),
              "'1' '2' '3' '0.500000' 'x' 5%");
}

TEST_F(SQLiteStatementTest, BadCastInCallbackStopsTheStatementAndReachesTheCaller)
{
    // "12a" is no whole number, so Int throws on the first row. "7" would convert, but its
    // callback must not be reached, hence one call.
    InsertGroup("12a");
    InsertGroup("7");
    int calls = 0;
    try {
        SQLiteStatement::Query(
            QN_SQL_SITE(16),
            [&](const SQLiteRow& row) {
                ++calls;
                row.Int(0);
            },
            "SELECT name FROM QNGroup ORDER BY groupId");
        FAIL() << "no exception";
    } catch (const std::bad_cast& e) {
        EXPECT_STREQ(e.what(), "bad cast");
    }
    EXPECT_EQ(calls, 1);
    // The connection is still usable.
    SQLiteStatement::Run(QN_SQL_SITE(16), "DELETE FROM QNGroup");
}

TEST_F(SQLiteStatementTest, NullValuesReadAsZeroAndEmpty)
{
    bool called = false;
    // SUM over no matching rows still yields one row holding NULL, so the callback does run.
    SQLiteStatement::Query(
        QN_SQL_SITE(16),
        [&](const SQLiteRow& row) {
            called = true;
            EXPECT_TRUE(row.IsNull(0));
            EXPECT_EQ(row.Double(0), 0.0);
            EXPECT_EQ(row.Unsigned(0), 0u);
            EXPECT_EQ(row.Text(0), "");
            EXPECT_FALSE(row.Flag(0));
        },
        "SELECT SUM(fileSize) FROM QNImage WHERE statusLabel = '%d'", 1);
    // The expectations above sit inside the callback and would be skipped silently if no row came.
    EXPECT_TRUE(called);
}

TEST_F(SQLiteStatementTest, DeclaredTypesCompareAndReadBackAsWritten)
{
    SQLiteStatement::Run(QN_SQL_SITE(16),
                         "INSERT INTO QNImage (imageId, width, statusLabel, creationDate, "
                         "creationTime, latitude, preview) VALUES (NULL, '%d', '%d', '%q', '%q', "
                         "'%f', '%q')",
                         1024, 1, "20041013", "093000", 0.5, "Y");
    int found = 0;
    // As numbers 1024 is greater than 800; as texts "1024" sorts before "800" and the row would be
    // lost.
    SQLiteStatement::Query(QN_SQL_SITE(16), [&](const SQLiteRow& r) { found = r.Int(0); },
                           "SELECT COUNT(*) FROM QNImage WHERE width > '800' AND statusLabel = 1 "
                           "AND creationDate > '%d'",
                           20040000);
    EXPECT_EQ(found, 1);
    SQLiteStatement::Query(
        QN_SQL_SITE(16),
        [&](const SQLiteRow& row) {
            // One value is built from two columns: "20041013" gives the date and "093000" the time
            // 9:30.
            const DatabaseDateTime when = row.DateAndTime(0, 1);
            EXPECT_EQ(when.GetYear(), 2004);
            EXPECT_EQ(when.GetDay(), 13);
            EXPECT_EQ(when.GetHour(), 9);
            EXPECT_EQ(when.GetMinute(), 30);
            EXPECT_DOUBLE_EQ(row.Double(2), 0.5);
            EXPECT_TRUE(row.Flag(3));
            EXPECT_EQ(row.Name(2), "latitude");
        },
        "SELECT creationDate, creationTime, latitude, preview FROM QNImage");
}

TEST_F(SQLiteStatementTest, NoConnectionIsAFailureOfTheSite)
{
    Database::Disconnect();
    try {
        SQLiteStatement::Run(QN_SQL_SITE(24), "SELECT COUNT(*) FROM QNLimit");
        FAIL() << "no exception";
    } catch (const QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), 24);
        EXPECT_EQ(e.GetMessage(), "Database not open");
    }
}

TEST_F(SQLiteStatementTest, RowCallbacksRunUnderTheDatabaseMutex)
{
    InsertGroup("a");
    // Starts as true, so the test also fails if the callback never runs.
    std::atomic<bool> otherGotLock{true};
    SQLiteStatement::Query(
        QN_SQL_SITE(16),
        [&](const SQLiteRow&) {
            // The probe needs its own thread, because the thread running the query can take the
            // mutex again. It uses try_lock, as a blocking lock would hang together with the join
            // below.
            std::thread other([&] {
                const bool got = Database::Mutex().try_lock();
                if (got)
                    Database::Mutex().unlock();
                otherGotLock = got;
            });
            other.join();
            // The same thread re-enters.
            SQLiteStatement::Run(QN_SQL_SITE(16), "SELECT 1");
        },
        "SELECT name FROM QNGroup");
    EXPECT_FALSE(otherGotLock);
}
