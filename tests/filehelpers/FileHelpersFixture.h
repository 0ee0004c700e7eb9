#ifndef QN_TESTS_FILEHELPERS_FILEHELPERSFIXTURE_H
#define QN_TESTS_FILEHELPERS_FILEHELPERSFIXTURE_H

// A fresh catalogue from the shipped schema, a temporary repository named by "RepositoryPath",
// a fresh image manager, and pictures written with QImage. The folder dialog and message
// boxes are answered by the test (nothing is asked unless a test says so).

#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "support/TestSupport.h"
#include "system/QNFolderChooser.h"
#include "system/QNPrompt.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace FileHelpersTest {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest()
        : m_chooser([this](QWidget*, const QString& title) {
              titles.push_back(title);
              if (folders.empty())
                  return QString();
              const QString folder = QString::fromStdString(folders.front());
              folders.pop_front();
              return folder;
          }),
          m_prompt([this](const QNPrompt::Request& request) {
              prompts.push_back(request);
              return QMessageBox::Ok;
          })
    {
    }

    void SetUp() override
    {
        const std::string path = (m_dir / "catalogue.db").string();
        QNTest::CreateCatalogue(path);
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

    static void Exec(const std::string& sql) { SQLiteStatement::RunText(QN_SQL_SITE(16), sql); }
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

    static EnumerationOption* Jpeg()
    {
        return XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1);
    }

    // A stored overspill storage on the folder (not created).
    static Storage* AddStorage(const fs::path& folder, const std::string& volume)
    {
        Storage* storage = Manager().NewStorage();
        storage->SetPath(folder.generic_string());
        storage->SetVolumeName(volume);
        Manager().SaveStorageIfDirty(storage);
        return storage;
    }

    // A stored JPEG picture on the storage (the repository by default) with that overspill
    // file name.
    static Image* InsertImage(Storage* storage = nullptr, const std::string& overspillName = "",
                              int status = 1)
    {
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(Jpeg());
        image->GetRecord()->SetStatusLabel(status);
        image->GetRecord()->SetOverspillFileName(overspillName);
        image->SetStorage(storage ? storage : Manager().GetStorageById(1));
        return Manager().InsertNewImage(image);
    }

    static void WritePicture(const fs::path& path, int width, int height)
    {
        fs::create_directories(path.parent_path());
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "JPG"));
    }

    static std::string StorageIdInCatalogue(const Image* image)
    {
        return Value("SELECT storageId FROM QNImage WHERE imageId = " +
                     std::to_string(image->GetImageId()));
    }

    const fs::path& Dir() const { return m_dir.Path(); }
    const fs::path& Repository() const { return m_repository; }

    // What the folder dialog answers, in order (an exhausted list cancels), and what it and
    // the message boxes were asked.
    std::deque<std::string> folders;
    std::vector<QString> titles;
    std::vector<QNPrompt::Request> prompts;

private:
    QNTest::TempDir m_dir;
    fs::path m_repository;
    std::unique_ptr<SQLiteDatabase> m_database;
    QNFolderChooser::ScopedHandler m_chooser;
    QNPrompt::ScopedHandler m_prompt;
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

} // namespace FileHelpersTest

#endif
