#ifndef QN_TESTS_BROWSE_BROWSEFIXTURE_H
#define QN_TESTS_BROWSE_BROWSEFIXTURE_H

// A temporary copy of the shipped profile with a small catalogue as the working folder; the
// stores load from it on first use; the prompt seam records every box.
//
// The catalogue (accepted pictures unless said otherwise; creation dates as stored):
//   1-4  2003-05-01 .. 2003-05-04          5  2003, month not set (20039999)
//   6    2003-12-31                        7  2004-01-10, catalogued
//   8    2004-01-20, catalogued            9  creation date not set (99999999)
//   10   2003-05-20, new (status 0), not counted by the date panel
// Groups: 1 Alpha (pictures 1, 2), 2 beta (picture 2), 3 Zoo (none).

#include "core/ImageManager.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "core/Xerces/XercesUserFile.h"
#include "database/Database.h"
#include "support/TestSupport.h"
#include "controls/QNPrompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace QNBrowseTest {

namespace fs = std::filesystem;

inline void ResetStores()
{
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

inline std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }

class BrowseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        QNTest::CreateCatalogue(m_dir / "catalogue.db");
        fs::create_directory(m_dir / "repository");
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        });
    }

    void TearDown() override
    {
        if (Database::IsConnected()) {
            ImageManager::ResetInstance();
            Database::Disconnect();
        }
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
    }

    // The catalogue of the header comment.
    void FillCatalogue()
    {
        Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate, cataloguingComplete) VALUES "
            "(1, 1, 2, 20030501, 'N'), (2, 1, 2, 20030502, 'N'), (3, 1, 2, 20030503, 'N'), "
            "(4, 1, 2, 20030504, 'N'), (5, 1, 2, 20039999, 'N'), (6, 1, 2, 20031231, 'N'), "
            "(7, 1, 2, 20040110, 'Y'), (8, 1, 2, 20040120, 'Y'), (9, 1, 2, 99999999, 'N'), "
            "(10, 0, 2, 20030520, 'N');"
            "INSERT INTO QNGroup (groupId, name) VALUES (1, 'Alpha'), (2, 'beta'), (3, 'Zoo');"
            "INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (1, 2), (2, 2);");
    }

    // Connects the catalogue (after the test's own SQL) and builds the image manager afresh.
    void ConnectCatalogue()
    {
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
    }

    // Runs SQL on the catalogue file with the sqlite3 shell and returns what it printed.
    std::string Sql(const std::string& sql) const
    {
        const std::string cmd = "sqlite3 '" + (m_dir / "catalogue.db").string() + "' \"" + sql + "\"";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    fs::path File(const std::string& name) const { return m_dir / name; }

    std::vector<std::string> prompts;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
};

} // namespace QNBrowseTest

#endif
