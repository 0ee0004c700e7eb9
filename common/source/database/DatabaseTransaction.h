#ifndef QN_DATABASE_DATABASETRANSACTION_H
#define QN_DATABASE_DATABASETRANSACTION_H

#include "database/Database.h"

#include <functional>

namespace QN {
class LifeToken;
}

namespace QN {

// One unit of catalogue work. Holds the database mutex for its scope; opens a SAVEPOINT, so
// scopes nest (an inner scope commits into the outer one; only the outermost reaches disk).
//
// What the work changes in memory (ids, stored and dirty flags, new or removed children and
// storages) is registered as an undo action: when the scope, or one that encloses it, rolls
// back (also when the outermost commit fails), the actions run latest first and memory is
// put back as the rows are. Undo actions never reach the catalogue; they are dropped once
// the outermost scope has committed.
class DatabaseTransaction {
public:
    // On Database::Instance(); QNDatabaseException when there is none or the SAVEPOINT fails.
    DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;
    // Not committed: ROLLBACK TO + RELEASE; never throws.
    ~DatabaseTransaction();
    // RELEASE; on failure rolls back and throws. A second call does nothing.
    void Commit();
    // Runs `action` once the outermost scope has committed (files to delete after the rows
    // are gone); dropped when any enclosing scope rolls back. Exceptions of `action` are
    // caught and logged to the debug sink.
    void AfterCommit(std::function<void()> action);
    // Runs `undo` when this scope or an enclosing one rolls back, after the rows have gone
    // back. Exceptions of `undo` are caught and logged to the debug sink.
    void OnRollBack(std::function<void()> undo);

    // OnRollBack on the innermost scope open now; nothing when none is open (the change is
    // final at once). Safe from any thread: one that holds no scope waits for the database
    // mutex, and by then no scope of another thread is open.
    static void UndoOnRollBack(std::function<void()> undo);
    // The same, skipped when the owner has been destroyed by the time it would run.
    static void UndoOnRollBack(const LifeToken& owner, std::function<void()> undo);

    // How many scopes are open now (0 outside any). Callers hold the database mutex.
    static int Depth();

private:
    void RollBack() noexcept;

    DatabaseLock m_lock;
    Database* m_database;
    int m_level; // 1 for the outermost scope
    bool m_done;
};

} // namespace QN

using QN::DatabaseTransaction;

#endif
