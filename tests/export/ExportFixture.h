#ifndef QN_TESTS_EXPORT_EXPORTFIXTURE_H
#define QN_TESTS_EXPORT_EXPORTFIXTURE_H

// The import's temporary profile with pictures brought into the catalogue by the import
// engine (real entries: format, depth, prior file name, repository file) and an empty
// folder "out" to export into.

#include "import/ImportFixture.h"

#include "archive/QNZipArchive.h"
#include "database/sqlite/SQLiteStatement.h"
#include "imaging/ImageFileReader.h"
#include "import/QNImportEngine.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace QNExportTest {

namespace fs = std::filesystem;

class ExportFixture : public QNImportTest::ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        fs::create_directories(File("out"));
    }

    // A picture file made and imported; its catalogue entry.
    Image* Catalogued(const std::string& name, int w = 64, int h = 48)
    {
        QNImportEngine engine;
        const std::string path = Picture(name, w, h);
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        return tray->added.empty() ? nullptr : Manager().GetImageById(tray->added.back());
    }

    std::string Out(const std::string& name = {}) const
    {
        return name.empty() ? File("out").string() : File("out/" + name).string();
    }
    std::set<std::string> OutFiles() const { return FilesIn("out"); }

    static std::string Id(const Image* image) { return std::to_string(image->GetImageId()); }

    static QSize SizeOf(const std::string& path)
    {
        return QImage(QString::fromStdString(path)).size();
    }

    // Statements on the program's own connection (triggers that make one statement fail).
    static void Exec(const std::string& sql) { SQLiteStatement::RunText(QN_SQL_SITE(16), sql); }
    // The first column of the first row, as text ("<no row>" when none comes).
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

    // The entry names of an archive, in order.
    static std::vector<std::string> Entries(const std::string& path)
    {
        std::vector<std::string> names;
        QNZipArchive zip(path);
        if (!zip.OpenForReading())
            return names;
        if (zip.GoToFirstEntry())
            do {
                QNZipEntryInfo info;
                if (zip.GetCurrentEntryInfo(info))
                    names.push_back(info.name);
            } while (zip.GoToNextEntry());
        zip.Close();
        return names;
    }
};

} // namespace QNExportTest

#endif
