#include "database/DatabaseTransaction.h"

#include "model/exceptions/DebugSink.h"
#include "database/LifeToken.h"
#include "database/QNDatabaseException.h"

#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QN {

namespace {

// The open scopes, innermost last, each with the actions waiting for the outermost commit
// and the undo actions of its work (and of the inner scopes that committed into it), in the
// order they were registered. Only the thread that holds the database mutex touches it, and
// every open scope holds it.
struct Level {
    std::vector<std::function<void()>> afterCommit;
    std::vector<std::function<void()>> undo;
};

std::vector<Level>& Levels()
{
    static std::vector<Level>* levels = new std::vector<Level>; // outlives every static
    return *levels;
}

std::string SavepointName(int level) { return "qn_txn_" + std::to_string(level); }

void RunAfterCommit(std::vector<std::function<void()>>& actions)
{
    for (auto& action : actions) {
        try {
            action();
        } catch (const QNException& e) {
            DebugOutput("After commit: " + e.GetMessage());
        } catch (const std::exception& e) {
            DebugOutput(std::string("After commit: ") + e.what());
        } catch (...) {
            DebugOutput("After commit: unknown exception");
        }
    }
}

// Latest first; one that fails is logged and the others still run.
void RunUndo(std::vector<std::function<void()>>& actions) noexcept
{
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        try {
            (*it)();
        } catch (const QNException& e) {
            DebugOutput("Undo after rollback: " + e.GetMessage());
        } catch (const std::exception& e) {
            DebugOutput(std::string("Undo after rollback: ") + e.what());
        } catch (...) {
            DebugOutput("Undo after rollback: unknown exception");
        }
    }
}

} // namespace

DatabaseTransaction::DatabaseTransaction()
    : m_database(Database::Instance()), m_level(0), m_done(false)
{
    if (!m_database)
        QN_THROW_DB(DatabaseCode::StatementFailed, "No database object exists");
    const int level = static_cast<int>(Levels().size()) + 1;
    m_database->Savepoint(SavepointName(level));
    Levels().emplace_back();
    m_level = level;
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (!m_done)
        RollBack();
}

int DatabaseTransaction::Depth()
{
    DatabaseLock lock;
    return static_cast<int>(Levels().size());
}

void DatabaseTransaction::RollBack() noexcept
{
    m_done = true;
    // Scopes end innermost first; an outer scope that ends early takes the inner ones along
    // with their undo actions (the latest of all).
    std::vector<std::function<void()>> undo;
    if (static_cast<int>(Levels().size()) >= m_level) {
        try {
            for (size_t i = static_cast<size_t>(m_level - 1); i < Levels().size(); ++i) {
                std::vector<std::function<void()>>& level = Levels()[i].undo;
                undo.insert(undo.end(), std::make_move_iterator(level.begin()),
                            std::make_move_iterator(level.end()));
            }
        } catch (...) {
            DebugOutput("Rollback: no memory for the undo actions");
        }
        Levels().resize(static_cast<size_t>(m_level - 1));
    }
    try {
        m_database->RollbackToSavepoint(SavepointName(m_level), m_level == 1);
    } catch (const QNException& e) {
        DebugOutput("Rollback failed: " + e.GetMessage());
    } catch (...) {
        DebugOutput("Rollback failed: unknown exception");
    }
    // Memory goes back once the rows have.
    RunUndo(undo);
}

void DatabaseTransaction::Commit()
{
    if (m_done)
        return;
    if (static_cast<int>(Levels().size()) != m_level) {
        RollBack();
        QN_THROW_DB(DatabaseCode::StatementFailed,
                    "Transaction committed while an inner one is still open");
    }
    try {
        m_database->ReleaseSavepoint(SavepointName(m_level));
    } catch (...) {
        RollBack();
        throw;
    }
    m_done = true;
    std::vector<std::function<void()>> actions = std::move(Levels().back().afterCommit);
    std::vector<std::function<void()>> undo = std::move(Levels().back().undo);
    Levels().pop_back();
    if (m_level > 1) {
        // Committed into the outer scope: its rollback still takes this work back.
        auto& outer = Levels().back().afterCommit;
        for (auto& action : actions)
            outer.push_back(std::move(action));
        auto& outerUndo = Levels().back().undo;
        for (auto& action : undo)
            outerUndo.push_back(std::move(action));
        return;
    }
    undo.clear();
    RunAfterCommit(actions);
}

void DatabaseTransaction::AfterCommit(std::function<void()> action)
{
    if (!action)
        return;
    if (m_done || static_cast<int>(Levels().size()) < m_level)
        QN_THROW_DB(DatabaseCode::StatementFailed, "Transaction is no longer open");
    Levels()[static_cast<size_t>(m_level - 1)].afterCommit.push_back(std::move(action));
}

void DatabaseTransaction::OnRollBack(std::function<void()> undo)
{
    if (!undo)
        return;
    if (m_done || static_cast<int>(Levels().size()) < m_level)
        QN_THROW_DB(DatabaseCode::StatementFailed, "Transaction is no longer open");
    Levels()[static_cast<size_t>(m_level - 1)].undo.push_back(std::move(undo));
}

void DatabaseTransaction::UndoOnRollBack(std::function<void()> undo)
{
    if (!undo)
        return;
    DatabaseLock lock;
    if (!Levels().empty())
        Levels().back().undo.push_back(std::move(undo));
}

void DatabaseTransaction::UndoOnRollBack(const LifeToken& owner, std::function<void()> undo)
{
    if (!undo)
        return;
    DatabaseLock lock;
    if (Levels().empty())
        return;
    std::weak_ptr<const void> alive = owner.Watch();
    Levels().back().undo.push_back([alive, undo = std::move(undo)] {
        if (!alive.expired())
            undo();
    });
}

} // namespace QN
