#ifndef QN_TESTS_FIRSTRUN_FIRSTRUNFIXTURE_H
#define QN_TESTS_FIRSTRUN_FIRSTRUNFIXTURE_H

// A temporary copy of the shipped profile as the working folder, with the stores loaded
// afresh from it and every message box answered (and recorded) by the test.

#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "support/TestSupport.h"
#include "system/QNFolderChooser.h"
#include "system/QNPrompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QNFirstRunTest {

inline void ResetStores()
{
    QN::XercesConfigurationFile::ResetInstance();
    QN::XercesLabelFile::ResetInstance();
    QN::XercesDataElementManager::ResetInstance();
}

class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            captions.push_back(r.caption.toStdString());
            return QMessageBox::Ok;
        });
        m_folders = std::make_unique<QNFolderChooser::ScopedHandler>([this](QWidget*, const QString& title) {
            folderTitles.push_back(title.toStdString());
            return chosenFolder;
        });
    }

    void TearDown() override
    {
        m_folders.reset();
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
    }

    // Replaces the first occurrence of a text in a profile file (before the stores read it).
    void Edit(const std::string& file, const std::string& from, const std::string& to)
    {
        std::string text = QNTest::ReadFile(m_dir / file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        QNTest::WriteFile(m_dir / file, text);
        ResetStores();
    }

    std::string Label(const char* key) { return QN::XercesLabelFile::Instance().GetLabel(key); }

    const std::filesystem::path& Dir() const { return m_dir.Path(); }

    std::vector<std::string> prompts;
    std::vector<std::string> captions;
    std::vector<std::string> folderTitles;
    QString chosenFolder;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
    std::unique_ptr<QNFolderChooser::ScopedHandler> m_folders;
};

} // namespace QNFirstRunTest

#endif
