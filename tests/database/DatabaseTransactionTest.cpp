/*
 * Checks DatabaseTransaction against a real SQLite file: what nested scopes store, which actions
 * run after a commit or a rollback, and what is left after a failure. Rows are written through the
 * shared connection and read back through a separate one, so a row shows up only once it is really
 * committed. Most tests end a scope and then look at the stored names and at Depth(), which has to
 * be back at 0 for the next statement to commit by itself. Log lines are collected in debug, where
 * failures of actions can be found.
 */
#include "DatabaseFixture.h"

#include "model/exceptions/DebugSink.h"
#include "database/DatabaseTransaction.h"
#include "database/LifeToken.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include "../support/HeldReader.h"

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class DatabaseTransactionTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since Connect needs the database object and the configured path. If
        // the connection fails, the fatal assertion keeps the test body from running.
        DatabaseFixture::SetUp();
        m_previousSink = QN::SetDebugSink([this](const std::string& line) { debug += line; });
        ASSERT_TRUE(Database::Connect());
    }
    void TearDown() override
    {
        // The sink captures this, so it must be replaced before the fixture is destroyed.
        QN::SetDebugSink(m_previousSink);
        DatabaseFixture::TearDown();
    }

    void AddGroup(const std::string& name)
    {
        SQLiteStatement::Run(QN_SQL_SITE(16),
                             "INSERT INTO QNGroup (groupId, name, description) VALUES (NULL, "
                             "'%q', '')",
                             name);
    }

    // The group names in the file, read through a connection of its own (what reached disk).
    std::string StoredGroups()
    {
        sqlite3* db = nullptr;
        // Another connection cannot see uncommitted rows, which is what makes this a check of the
        // file and not of the writer's own view.
        EXPECT_EQ(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        std::string names;
        sqlite3_exec(
            db, "SELECT name FROM QNGroup ORDER BY groupId",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += std::string(values[0]) + ";";
                // A non-zero result would make sqlite3_exec stop after the first row.
                return 0;
            },
            &names, nullptr);
        // SQLite wants the handle closed even when opening it failed.
        sqlite3_close_v2(db);
        return names;
    }

    std::string debug;

private:
    QN::DebugSinkFunction m_previousSink;
};

} // namespace

TEST_F(DatabaseTransactionTest, CommitReachesTheFileAndDestructionRollsBack)
{
    {
        DatabaseTransaction txn;
        AddGroup("a");
        AddGroup("b");
        // Both rows exist for the writer but are not committed yet, so the second connection still
        // finds nothing.
        EXPECT_EQ(StoredGroups(), "");
        txn.Commit();
        txn.Commit(); // a second commit does nothing
    }
    EXPECT_EQ(StoredGroups(), "a;b;");
    {
        DatabaseTransaction txn;
        // No commit follows, so the destructor has to take "c" back.
        AddGroup("c");
    }
    EXPECT_EQ(StoredGroups(), "a;b;");
    EXPECT_EQ(DatabaseTransaction::Depth(), 0);
    // The connection is back in autocommit: a plain statement reaches the file at once.
    AddGroup("d");
    EXPECT_EQ(StoredGroups(), "a;b;d;");
}

TEST_F(DatabaseTransactionTest, ScopesNestAndOnlyTheOutermostReachesTheFile)
{
    struct Case {
        const char* what;
        bool commitInner;
        bool commitOuter;
        const char* stored;
    };
    // An inner commit only hands its rows to the outer scope. That is why "inner commits, outer
    // rolls back" stores nothing, while an inner rollback loses just "inner" and keeps the rows
    // added before and after it.
    const Case cases[] = {
        {"both commit", true, true, "outer;inner;after;"},
        {"inner rolls back, outer commits", false, true, "outer;after;"},
        {"inner commits, outer rolls back", true, false, ""},
        {"both roll back", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Outside any scope this commits at once, so each case starts from an empty table.
        SQLiteStatement::Run(QN_SQL_SITE(16), "DELETE FROM QNGroup");
        {
            DatabaseTransaction outer;
            AddGroup("outer");
            {
                DatabaseTransaction inner;
                EXPECT_EQ(DatabaseTransaction::Depth(), 2);
                AddGroup("inner");
                if (c.commitInner)
                    inner.Commit();
            }
            // Holds for an inner commit as well: nothing may reach the file while the outer scope
            // is open.
            EXPECT_EQ(StoredGroups(), "");
            AddGroup("after");
            if (c.commitOuter)
                outer.Commit();
        }
        EXPECT_EQ(StoredGroups(), c.stored);
        EXPECT_EQ(DatabaseTransaction::Depth(), 0);
    }
}

TEST_F(DatabaseTransactionTest, AfterCommitRunsOnlyAfterTheOutermostCommit)
{
    struct Case {
        const char* what;
        bool commitInner;
        bool commitOuter;
        const char* ran;
    };
    // Actions run in the order they were registered. An inner rollback drops the inner action, and
    // an outer rollback drops both, even the one whose own scope had committed.
    const Case cases[] = {
        {"both commit", true, true, "outer;inner;"},
        {"inner rolls back", false, true, "outer;"},
        {"outer rolls back", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ran;
        std::string storedWhenRun;
        {
            DatabaseTransaction outer;
            AddGroup("x");
            outer.AfterCommit([&] {
                ran += "outer;";
                // Reads the file from inside the action, to prove that the commit came before it.
                storedWhenRun = StoredGroups();
            });
            {
                DatabaseTransaction inner;
                inner.AfterCommit([&] { ran += "inner;"; });
                if (c.commitInner)
                    inner.Commit();
            }
            EXPECT_EQ(ran, "");
            if (c.commitOuter)
                outer.Commit();
        }
        EXPECT_EQ(ran, c.ran);
        if (c.commitOuter) { // the rows are on disk before the action runs
            EXPECT_NE(storedWhenRun, "");
        }
        SQLiteStatement::Run(QN_SQL_SITE(16), "DELETE FROM QNGroup");
    }
}

// Undo actions run when their scope or an enclosing one rolls back, latest first and once the
// rows are gone; a commit into the outer scope hands them on, the outermost commit drops them.
TEST_F(DatabaseTransactionTest, UndoRunsWithEveryRollbackThatTakesTheWorkBack)
{
    struct Case {
        const char* what;
        bool commitInner;
        bool commitOuter;
        const char* ran;
    };
    // In the third case the inner commit appends its actions to the outer list, giving outer,
    // inner1, inner2, after; run backwards, that is "after;inner2;inner1;outer;". When both roll
    // back, the inner pair runs first, at the end of its own scope, and the outer pair follows.
    const Case cases[] = {
        {"both commit", true, true, ""},
        {"inner rolls back, outer commits", false, true, "inner2;inner1;"},
        {"inner commits, outer rolls back", true, false, "after;inner2;inner1;outer;"},
        {"both roll back", false, false, "inner2;inner1;after;outer;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ran;
        // The start value tells an action that never ran from one that ran and found the table
        // empty.
        std::string storedWhenRun = "not run";
        {
            DatabaseTransaction outer;
            AddGroup("x");
            outer.OnRollBack([&] {
                ran += "outer;";
                storedWhenRun = StoredGroups();
            });
            {
                DatabaseTransaction inner;
                inner.OnRollBack([&] { ran += "inner1;"; });
                DatabaseTransaction::UndoOnRollBack([&] { ran += "inner2;"; }); // the innermost
                if (c.commitInner)
                    inner.Commit();
            }
            // The inner scope has ended, so the innermost open scope is now outer, and the action
            // belongs to that.
            DatabaseTransaction::UndoOnRollBack([&] { ran += "after;"; });
            if (c.commitOuter)
                outer.Commit();
        }
        EXPECT_EQ(ran, c.ran);
        if (!c.commitOuter) {
            EXPECT_EQ(storedWhenRun, "");
        }
        SQLiteStatement::Run(QN_SQL_SITE(16), "DELETE FROM QNGroup");
    }
}

TEST_F(DatabaseTransactionTest, UndoOutsideAScopeOrOfAGoneOwnerNeverRuns)
{
    bool ran = false;
    DatabaseTransaction::UndoOnRollBack([&] { ran = true; }); // no scope: final at once
    {
        DatabaseTransaction txn;
        auto owner = std::make_unique<LifeToken>();
        // The action is tied to the owner's life: once the token is destroyed, the rollback must
        // skip it, as it could otherwise touch an object that is gone.
        DatabaseTransaction::UndoOnRollBack(*owner, [&] { ran = true; });
        owner.reset();
    }
    EXPECT_FALSE(ran);
    {
        auto owner = std::make_unique<LifeToken>();
        // Declared before txn and so destroyed after it: the copy is still alive when the rollback
        // runs, and its action is due although the original token is gone.
        const LifeToken copy(*owner); // a copy is an object of its own
        DatabaseTransaction txn;
        DatabaseTransaction::UndoOnRollBack(copy, [&] { ran = true; });
        owner.reset();
    }
    EXPECT_TRUE(ran);
}

// Another program's read transaction makes the outermost commit fail: the work is rolled back,
// its undo actions run, and a failing one does not stop the others.
TEST_F(DatabaseTransactionTest, ACommitThatAReaderBlocksRunsTheUndo)
{
    // The timeout is changed between two connections, so the new one starts with the short wait
    // and the blocked commit gives up quickly.
    Database::Disconnect();
    const int timeout = SQLiteDatabase::BusyTimeout();
    SQLiteDatabase::SetBusyTimeout(20);
    ASSERT_TRUE(Database::Connect());
    std::string ran;
    {
        // Created before txn, so it outlives it and still holds its read transaction during the
        // rollback. A reader does not stop the insert, only the commit, which needs the file to
        // itself.
        QNTest::HeldReader reader(DatabasePath());
        DatabaseTransaction txn;
        AddGroup("blocked");
        txn.OnRollBack([&] { ran += "first;"; });
        // Registered last and therefore run first, so "first;" in the result proves that the undo
        // went on past the exception.
        txn.OnRollBack([] { throw std::runtime_error("undo failure"); });
        txn.AfterCommit([&] { ran += "after commit;"; });
        EXPECT_THROW(txn.Commit(), QNDatabaseException);
    }
    EXPECT_EQ(ran, "first;");
    EXPECT_NE(debug.find("undo failure"), std::string::npos);
    EXPECT_EQ(DatabaseTransaction::Depth(), 0);
    EXPECT_EQ(StoredGroups(), "");
    AddGroup("next");
    EXPECT_EQ(StoredGroups(), "next;");
    SQLiteStatement::Run(QN_SQL_SITE(16), "SELECT 1"); // the connection works on
    // The timeout belongs to the class, not to the object, so it is put back for the tests that
    // follow.
    Database::Disconnect();
    SQLiteDatabase::SetBusyTimeout(timeout);
}

TEST_F(DatabaseTransactionTest, AFailingActionIsLoggedAndTheOthersStillRun)
{
    std::string ran;
    DatabaseTransaction txn;
    txn.AfterCommit([] { QN_THROW_DB(28, "cannot remove the file"); });
    txn.AfterCommit([] { throw std::runtime_error("std failure"); });
    // Registered after two failing actions, so it runs only if both exceptions were caught. Its
    // own commit reaches the file because the outer transaction has already ended by then.
    txn.AfterCommit([&] {
        // An action may start a transaction of its own.
        DatabaseTransaction again;
        AddGroup("from action");
        again.Commit();
        ran = "last";
    });
    // The work is already stored at this point; an exception would tell the caller that the commit
    // had failed.
    EXPECT_NO_THROW(txn.Commit());
    EXPECT_EQ(ran, "last");
    EXPECT_NE(debug.find("cannot remove the file"), std::string::npos);
    EXPECT_NE(debug.find("std failure"), std::string::npos);
    EXPECT_EQ(StoredGroups(), "from action;");
}

TEST_F(DatabaseTransactionTest, AFailedCommitRollsBackAndThrows)
{
    // A deferred foreign key is checked when the outermost savepoint is released.
    SQLiteStatement::Run(QN_SQL_SITE(16), "PRAGMA foreign_keys = ON");
    SQLiteStatement::Run(QN_SQL_SITE(16),
                         "CREATE TABLE T (groupId INTEGER REFERENCES QNGroup(groupId) "
                         "DEFERRABLE INITIALLY DEFERRED)");
    bool ran = false;
    {
        DatabaseTransaction txn;
        AddGroup("kept only with a valid reference");
        // No group 99 exists, but the deferred check lets the insert pass and the error appears
        // only in Commit. The valid group added before it is lost as well.
        SQLiteStatement::Run(QN_SQL_SITE(16), "INSERT INTO T VALUES (99)");
        txn.AfterCommit([&] { ran = true; });
        EXPECT_THROW(txn.Commit(), QNDatabaseException);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(StoredGroups(), "");
    EXPECT_EQ(DatabaseTransaction::Depth(), 0);
    AddGroup("next");
    EXPECT_EQ(StoredGroups(), "next;");
}

TEST_F(DatabaseTransactionTest, AStatementThatEndsTheWholeTransactionStopsTheOuterScope)
{
    // RAISE(ROLLBACK) ends every savepoint at once: what the outer scope still runs must not
    // be committed statement by statement, and its commit must fail.
    SQLiteStatement::Run(QN_SQL_SITE(16),
                         "CREATE TRIGGER t BEFORE INSERT ON QNGroup WHEN NEW.name = 'bad' "
                         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    {
        DatabaseTransaction outer;
        AddGroup("first");
        {
            DatabaseTransaction inner;
            // The exception arrives with the whole transaction already gone, so the inner
            // destructor finds no savepoint to roll back and must cope with that.
            EXPECT_THROW(AddGroup("bad"), QNDatabaseException);
        }
        // SQLite is back in autocommit here; without a refusal "second" would be stored at once,
        // although "first" is lost.
        EXPECT_THROW(AddGroup("second"), QNDatabaseException);
        EXPECT_THROW(outer.Commit(), QNDatabaseException);
    }
    EXPECT_EQ(StoredGroups(), "");
    // The refusal ends with the outer scope, and the connection is usable again.
    AddGroup("later");
    EXPECT_EQ(StoredGroups(), "later;");
}

TEST_F(DatabaseTransactionTest, HoldsTheDatabaseMutexForItsScope)
{
    // -1 means that the thread has not reported yet, which differs from both results.
    std::atomic<int> locked{-1};
    {
        DatabaseTransaction txn;
        // The probe needs a thread of its own: the thread that holds the mutex could not tell,
        // since a recursive mutex would let it in again and a plain one leaves try_lock undefined
        // there.
        std::thread other([&] {
            const bool got = Database::Mutex().try_lock();
            if (got)
                Database::Mutex().unlock();
            locked = got ? 1 : 0;
        });
        // Joined inside the scope, so the attempt is sure to happen while txn holds the mutex.
        other.join();
        EXPECT_EQ(locked, 0);
    }
    std::thread other([&] {
        const bool got = Database::Mutex().try_lock();
        if (got)
            Database::Mutex().unlock();
        locked = got ? 1 : 0;
    });
    other.join();
    EXPECT_EQ(locked, 1);
}

TEST_F(DatabaseTransactionTest, RefusesWithoutADatabaseOrAConnection)
{
    Database::Disconnect();
    // A constructor that throws gets no destructor call, so it must not leave the depth raised or
    // the mutex locked.
    EXPECT_THROW(DatabaseTransaction(), QNDatabaseException);
    EXPECT_EQ(DatabaseTransaction::Depth(), 0);
    database.reset();
    EXPECT_THROW(DatabaseTransaction(), QNDatabaseException);
    database = std::make_unique<SQLiteDatabase>(); // for the fixture's tear-down
}
