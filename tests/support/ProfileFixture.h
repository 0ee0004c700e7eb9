#ifndef QN_TESTS_SUPPORT_PROFILEFIXTURE_H
#define QN_TESTS_SUPPORT_PROFILEFIXTURE_H

// The working profile of window tests: a temporary copy of the shipped profile with an empty
// catalogue and a repository folder as the working folder; the stores load from it on first
// use; the prompt seam records every box's text in `prompts` and answers with Answer().

#include "core/ImageManager.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "support/TestSupport.h"
#include "system/QNPrompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace QNTest {

// The process-wide stores load again from the working folder on their next use.
inline void ResetProfileStores()
{
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

// Runs SQL on a catalogue file with the sqlite3 shell and returns what it printed, one line
// per row, without the last line break.
inline std::string RunSql(const std::filesystem::path& catalogue, const std::string& sql)
{
    const std::string cmd = "sqlite3 '" + catalogue.string() + "' \"" + sql + "\"";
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

class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyShippedProfile(m_dir.Path());
        CreateCatalogue(m_dir / "catalogue.db");
        std::filesystem::create_directory(m_dir / "repository");
        m_cwd = std::make_unique<ScopedCwd>(m_dir.Path());
        ResetProfileStores();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            return Answer(r);
        });
    }

    void TearDown() override
    {
        if (Database::IsConnected()) {
            ImageManager::ResetInstance();
            Database::Disconnect();
        }
        m_prompt.reset();
        ResetProfileStores();
        m_cwd.reset();
    }

    // The button a box gets.
    virtual QMessageBox::StandardButton Answer(const QNPrompt::Request& request) = 0;

    // Connects the catalogue (after the test's own SQL) and builds the image manager afresh.
    void ConnectCatalogue()
    {
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
    }

    // Runs SQL on the catalogue file (see RunSql).
    std::string Sql(const std::string& sql) const { return RunSql(m_dir / "catalogue.db", sql); }

    std::filesystem::path File(const std::string& name) const { return m_dir / name; }

    std::vector<std::string> prompts;

private:
    TempDir m_dir;
    std::unique_ptr<ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
};

} // namespace QNTest

#endif
