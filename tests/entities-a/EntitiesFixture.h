#ifndef QN_TESTS_ENTITIESA_ENTITIESFIXTURE_H
#define QN_TESTS_ENTITIESA_ENTITIESFIXTURE_H

// A connected catalogue made from the shipped schema in a temporary folder. The records take
// their definitions from the data-element manager, which loads once per process from the
// working folder: the environment (EntitiesFixture.cpp) runs the whole suite in a copy of the
// shipped profile.

#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace EntitiesTest {

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = (m_dir / "catalogue.db").string();
        QNTest::CreateCatalogue(m_path);
        const std::string path = m_path;
        Database::SetSettingReader([path](const std::string& key) {
            return key == "DatabasePath" ? path : std::string();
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

    static XercesDataElementManager& Manager() { return XercesDataElementManager::Instance(); }

    // Raw SQL on the open catalogue, for arranging fixtures and looking at what was written.
    static void Sql(const std::string& sql)
    {
        SQLiteStatement::RunText(QN_SQL_SITE(16), sql);
    }
    // The first column of the first row as text ("<none>" when no row comes).
    static std::string Value(const std::string& sql)
    {
        std::string value = "<none>";
        bool first = true;
        SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const SQLiteRow& row) {
            if (first)
                value = row.IsNull(0) ? "<null>" : row.Text(0);
            first = false;
        });
        return value;
    }
    // Every row of a query, columns joined by "|", rows by ";".
    static std::string Rows(const std::string& sql)
    {
        std::string all;
        SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const SQLiteRow& row) {
            if (!all.empty())
                all += ";";
            for (int c = 0; c < row.Size(); ++c)
                all += (c ? "|" : "") + row.Text(c);
        });
        return all;
    }

    QNTest::TempDir m_dir;
    std::string m_path;
    std::unique_ptr<SQLiteDatabase> m_database;
};

// Runs what and expects a QNDatabaseException with that code, source file and line.
inline void ExpectDatabaseFailure(const std::function<void()>& what, int code,
                                  const std::string& sourceFile, int line,
                                  const std::string& message = std::string())
{
    try {
        what();
        ADD_FAILURE() << "no exception; expected code " << code << " at line " << line;
    } catch (const QNException& e) {
        EXPECT_EQ(e.GetCode(), code) << e.GetMessage();
        EXPECT_EQ(e.GetSourceFile(), sourceFile);
        EXPECT_EQ(e.GetLine(), line) << e.GetMessage();
        if (!message.empty())
            EXPECT_EQ(e.GetMessage(), message);
        else
            EXPECT_FALSE(e.GetMessage().empty());
    }
}

} // namespace EntitiesTest

#endif
