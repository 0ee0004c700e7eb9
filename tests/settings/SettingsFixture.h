#ifndef QN_TESTS_SETTINGS_SETTINGSFIXTURE_H
#define QN_TESTS_SETTINGS_SETTINGSFIXTURE_H

// A temporary copy of the shipped profile with an empty catalogue as the working folder; the
// stores load from it on first use (so a test may edit the files before it touches them); the
// prompt seam records every box and answers it; the sheet's hooks are counted.

#include "core/ImageManager.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "support/ProfileFixture.h"
#include "support/TestSupport.h"
#include "system/QNPrompt.h"
#include "settings/QNSettingsSheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace QNSettingsTest {

namespace fs = std::filesystem;

inline void ResetStores()
{
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

inline std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        QNTest::CreateCatalogue(m_dir / "catalogue.db");
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            captions.push_back(r.caption.toStdString());
            return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        });
        QNSettingsSheet::Hooks& hooks = QNSettingsSheet::GetHooks();
        hooks.rebuildMetadataTree = [this] { ++treeRebuilds; };
        hooks.refreshTemplateWindow = [this] { ++templateRefreshes; };
        hooks.reapplyFonts = [this] { ++fontReapplies; };
    }

    void TearDown() override
    {
        QNSettingsSheet::GetHooks() = QNSettingsSheet::Hooks{};
        if (Database::IsConnected()) {
            ImageManager::ResetInstance();
            Database::Disconnect();
        }
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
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
        return QNTest::RunSql(m_dir / "catalogue.db", sql);
    }

    fs::path File(const std::string& name) const { return m_dir / name; }
    std::string Read(const std::string& name) const { return QNTest::ReadFile(File(name)); }
    // Replaces the first occurrence of what in a profile file (before the store loads it).
    void Edit(const std::string& name, const std::string& what, const std::string& with) const
    {
        std::string text = Read(name);
        const auto at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what << " not in " << name;
        text.replace(at, what.size(), with);
        QNTest::WriteFile(File(name), text);
    }

    std::vector<std::string> prompts;
    std::vector<std::string> captions;
    int treeRebuilds = 0;
    int templateRefreshes = 0;
    int fontReapplies = 0;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
};

} // namespace QNSettingsTest

#endif
