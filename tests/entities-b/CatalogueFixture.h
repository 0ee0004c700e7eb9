#ifndef QN_TESTS_ENTITIES_B_CATALOGUEFIXTURE_H
#define QN_TESTS_ENTITIES_B_CATALOGUEFIXTURE_H

// A fresh catalogue per test, made from the shipped schema and connected through the database
// object, with the process working in a copy of the shipped profile (the entities look codes
// up in its data-element definitions). Helpers run SQL straight on the catalogue to arrange
// rows and to see what the entities wrote.

#include "xml/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EntitiesTest {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = (m_dir / "catalogue.db").string();
        QNTest::CreateCatalogue(m_path);
        Database::SetSettingReader([this](const std::string& key) {
            return key == "DatabasePath" ? m_path : (m_dir / (key + ".db")).string();
        });
        m_database = std::make_unique<SQLiteDatabase>();
        ASSERT_TRUE(Database::Connect());
    }

    void TearDown() override
    {
        Database::Disconnect();
        m_database.reset();
        Database::SetSettingReader({});
    }

    // Starts again on an empty catalogue (for tables of cases that each spoil theirs).
    void FreshCatalogue()
    {
        Database::Disconnect();
        std::filesystem::remove(m_path);
        QNTest::CreateCatalogue(m_path);
        ASSERT_TRUE(Database::Connect());
    }

    static XercesDataElementManager& Elements() { return XercesDataElementManager::Instance(); }

    // Runs SQL on the catalogue as it stands.
    static void Exec(const std::string& sql)
    {
        SQLiteStatement::RunText(QN_SQL_SITE(QN::DatabaseCode::StatementFailed), sql);
    }

    // The rows of a query, each a vector of column texts ("NULL" for a null value).
    static std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        SQLiteStatement::RunText(QN_SQL_SITE(QN::DatabaseCode::StatementFailed), sql,
                                 [&rows](const SQLiteRow& row) {
                                     std::vector<std::string> r;
                                     for (int i = 0; i < row.Size(); ++i)
                                         r.push_back(row.IsNull(i) ? "NULL" : row.Text(i));
                                     rows.push_back(r);
                                 });
        return rows;
    }

    // The single value of a query.
    static std::string Value(const std::string& sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? std::string("<no row>") : rows[0][0];
    }

    static int CountRows(const std::string& table, const std::string& where = "")
    {
        return std::stoi(
            Value("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)));
    }

    // A picture row with the given status; answers its id.
    static long AddImage(int status)
    {
        Exec("INSERT INTO QNImage (imageId, statusLabel) VALUES (NULL, " +
             std::to_string(status) + ")");
        return SQLiteStatement::LastInsertRowId();
    }

private:
    QNTest::TempDir m_dir;
    std::string m_path;
    std::unique_ptr<SQLiteDatabase> m_database;
};

// Runs what and answers the database failure it raised; fails the test when none came.
inline QNDatabaseException CatchDatabaseFailure(const std::function<void()>& what)
{
    try {
        what();
    } catch (const QNDatabaseException& e) {
        return e;
    }
    ADD_FAILURE() << "no database failure";
    return QNDatabaseException(0, "", 0, "");
}

} // namespace EntitiesTest

#endif
