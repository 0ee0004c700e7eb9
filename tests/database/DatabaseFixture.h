/*
 * Gives each test a catalogue file of its own and puts the global database state back afterwards.
 * The paths are stored before the reader that looks them up is installed, and connecting is left
 * to the test.
 */
#ifndef QN_TESTS_DATABASE_DATABASEFIXTURE_H
#define QN_TESTS_DATABASE_DATABASEFIXTURE_H

#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// A temporary folder with a catalogue made from the shipped schema, the database object and
// the three configured paths (catalogue.db, backup1.db, backup2.db in that folder).
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings["DatabasePath"] = (dir / "catalogue.db").string();
        settings["BackupPath1"] = (dir / "backup1.db").string();
        settings["BackupPath2"] = (dir / "backup2.db").string();
        QNTest::CreateCatalogue(DatabasePath());
        // The reader captures this and looks keys up with at(), so a key missing from settings
        // throws std::out_of_range.
        Database::SetSettingReader([this](const std::string& key) { return settings.at(key); });
        database = std::make_unique<SQLiteDatabase>();
    }

    void TearDown() override
    {
        // Disconnect comes first, while the database object still exists. The reader is cleared
        // last because it points into this fixture.
        Database::Disconnect();
        database.reset();
        Database::SetSettingReader({});
    }

    std::string DatabasePath() const { return settings.at("DatabasePath"); }
    std::string Backup1() const { return settings.at("BackupPath1"); }
    std::string Backup2() const { return settings.at("BackupPath2"); }

    // Declared first and so destroyed last, after the database object.
    QNTest::TempDir dir;
    std::map<std::string, std::string> settings;
    std::unique_ptr<SQLiteDatabase> database;
};

#endif
