#ifndef QN_DATABASE_DATABASETRANSACTION_H
#define QN_DATABASE_DATABASETRANSACTION_H

#include "database/Database.h"

#include <functional>

namespace QN {

// One unit of catalogue work. Holds the database mutex for its scope; opens a SAVEPOINT, so
// scopes nest (an inner scope commits into the outer one; only the outermost reaches disk).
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
