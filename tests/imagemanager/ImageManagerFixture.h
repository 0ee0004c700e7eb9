#ifndef QN_TESTS_IMAGEMANAGER_IMAGEMANAGERFIXTURE_H
#define QN_TESTS_IMAGEMANAGER_IMAGEMANAGERFIXTURE_H

// Each test gets a fresh catalogue made from the shipped schema, a temporary repository folder
// named by "RepositoryPath" and a fresh image manager (built on first use, dropped afterwards).
// Helpers run SQL straight on the catalogue to arrange rows and to see what was written.

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ImageManagerTest {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = (m_dir / "catalogue.db").string();
        QNTest::CreateCatalogue(m_path);
        const std::string path = m_path;
        const fs::path dir = m_dir.Path();
        Database::SetSettingReader([path, dir](const std::string& key) {
            return key == "DatabasePath" ? path : (dir / (key + ".db")).string();
        });
        m_database = std::make_unique<SQLiteDatabase>();
        ASSERT_TRUE(Database::Connect());
        m_repository = m_dir / "repository";
        fs::create_directory(m_repository);
        XercesConfigurationFile::Instance().SetString("RepositoryPath", m_repository.string());
        ImageManager::ResetInstance();
    }

    void TearDown() override
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        m_database.reset();
        Database::SetSettingReader({});
    }

    static ImageManager& Manager() { return ImageManager::Instance(); }
    static XercesDataElementManager& Elements() { return XercesDataElementManager::Instance(); }

    static EnumerationOption* Option(const char* field, int code)
    {
        EnumerationOption* option = Elements().OptionByCode(field, code);
        EXPECT_EQ(option->GetDBCode(), code) << field;
        return option;
    }
    static EnumerationOption* Format(int code) { return Option("MetadataTechnicalFormat", code); }
    static LanguageDefinition* Language(const char* locale)
    {
        return Elements().LanguageByLocale(locale);
    }

    static void Exec(const std::string& sql)
    {
        SQLiteStatement::RunText(QN_SQL_SITE(16), sql);
    }
    // The first column of the first row ("<no row>" when none comes).
    static std::string Value(const std::string& sql)
    {
        std::string value = "<no row>";
        bool first = true;
        SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const SQLiteRow& row) {
            if (first)
                value = row.IsNull(0) ? "<null>" : row.Text(0);
            first = false;
        });
        return value;
    }
    static int CountRows(const std::string& table, const std::string& where = "")
    {
        return std::stoi(
            Value("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)));
    }
    // A picture row written by hand; answers its id.
    static long AddImageRow(int status, int format = 1, long storage = 1,
                            const std::string& overspillName = "")
    {
        Exec("INSERT INTO QNImage (imageId, statusLabel, formatId, storageId, overspillFileName) "
             "VALUES (NULL, " + std::to_string(status) + ", " + std::to_string(format) + ", " +
             std::to_string(storage) + ", '" + overspillName + "')");
        return SQLiteStatement::LastInsertRowId();
    }

    // A new picture in the given format on the given storage (the repository by default),
    // inserted through the manager.
    Image* InsertImage(int format = 1, Storage* storage = nullptr, int status = 1)
    {
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(Format(format));
        image->GetRecord()->SetStatusLabel(status);
        image->SetStorage(storage ? storage : Manager().GetStorageById(1));
        return Manager().InsertNewImage(image);
    }

    // A stored overspill storage on the folder (created).
    Storage* AddStorage(const fs::path& folder, const std::string& volume)
    {
        fs::create_directories(folder);
        Storage* storage = Manager().NewStorage();
        storage->SetPath(folder.string());
        storage->SetVolumeName(volume);
        Manager().SaveStorageIfDirty(storage);
        return storage;
    }

    const fs::path& Dir() const { return m_dir.Path(); }
    const fs::path& Repository() const { return m_repository; }

private:
    QNTest::TempDir m_dir;
    std::string m_path;
    fs::path m_repository;
    std::unique_ptr<SQLiteDatabase> m_database;
};

// Runs what and answers the code of the QNException it raised (0 when none came).
inline int CodeOf(const std::function<void()>& what)
{
    try {
        what();
    } catch (const QNException& e) {
        return e.GetCode();
    }
    return 0;
}

} // namespace ImageManagerTest

#endif
