#ifndef QN_TESTS_SHELL_SHELLFIXTURE_H
#define QN_TESTS_SHELL_SHELLFIXTURE_H

// A temporary profile folder (the shipped files and an empty catalogue) that is the working
// folder while the test runs, with the process-wide stores loaded afresh from it, the prompt,
// URL and first-run seams answered by the test, and a fixed clock.

#include "model/values/DateTime.h"
#include "model/exceptions/DebugSink.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "core/ImageManager.h"
#include "database/Database.h"
#include "support/TestSupport.h"
#include "app/QNApplication.h"
#include "system/QNPrompt.h"
#include "app/QNSplashWnd.h"
#include "system/QNUrlOpener.h"

#if __has_include("xml/XercesElementFile.h")
#include "xml/XercesElementFile.h"
#define QN_TEST_HAVE_ELEMENT_FILE 1
#endif

#include <QApplication>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace QNShellTest {

namespace fs = std::filesystem;

inline void ResetStores()
{
    // The image manager keeps pictures whose records point into the data elements read by
    // the run that loaded them: it goes with the stores, as it goes with the process.
    QN::ImageManager::ResetInstance();
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
#ifdef QN_TEST_HAVE_ELEMENT_FILE
    XercesElementFile::ResetInstance();
#endif
}

inline std::tm LocalTime(int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return t;
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        // The shipped profile starts with the first-run wizard; the tests that want it turn
        // it on again.
        {
            const std::filesystem::path config = m_dir / "QNConfiguration.xml";
            std::string text = QNTest::ReadFile(config);
            const std::string on = "<FirstRun>true</FirstRun>";
            if (const size_t at = text.find(on); at != std::string::npos)
                text.replace(at, on.size(), "<FirstRun>false</FirstRun>");
            QNTest::WriteFile(config, text);
        }
        QNTest::CreateCatalogue(m_dir / "catalogue.db");
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        DateTime::SetClockSource([] { return LocalTime(2025, 6, 15); });
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            if (onPrompt)
                onPrompt(r);
            if (answers.empty())
                return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        });
        m_urls = std::make_unique<QNUrlOpener::ScopedHandler>([this](const QUrl& url) {
            urls.push_back(url);
            if (onUrl)
                onUrl();
            return true;
        });
        m_oldSink = QN::SetDebugSink([this](const std::string& line) { debug.push_back(line); });
        QNApplication::SetFirstRunWizardRunner({});
    }

    void TearDown() override
    {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        if (QNSplashWnd* s = QNSplashWnd::Current())
            delete s;
        QNSplashWnd::SetEnabled(false);
        if (Database::IsConnected())
            Database::Disconnect();
        QN::SetDebugSink(m_oldSink);
        DateTime::SetClockSource({});
        QNApplication::SetFirstRunWizardRunner({});
        m_urls.reset();
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
    }

    // Starts the program in the profile; true when the start-up succeeded.
    bool Start()
    {
        app = std::make_unique<QNApplication>();
        if (!app->InitInstance())
            return false;
        AwaitRepositoryLook();
        return true;
    }

    // The looks at the repository's files that a start runs behind the window end (and what
    // they offer is asked) before the test goes on, as the user waits for the status bar.
    void AwaitRepositoryLook()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (app && app->IsLookingAtRepository() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Shuts down and drops the application object (the stores stay loaded until Restart).
    void Exit()
    {
        if (!app)
            return;
        app->ExitInstance();
        app.reset();
    }

    // A second start in the same profile: the stores are read again from the files.
    bool Restart()
    {
        Exit();
        ResetStores();
        prompts.clear();
        urls.clear();
        debug.clear();
        return Start();
    }

    fs::path File(const std::string& name) const { return m_dir / name; }
    std::string Read(const std::string& name) const { return QNTest::ReadFile(File(name)); }
    void Write(const std::string& name, const std::string& text) const
    {
        QNTest::WriteFile(File(name), text);
    }
    // Replaces the first occurrence of what in a profile file (the test fails when missing).
    void Edit(const std::string& name, const std::string& what, const std::string& with) const
    {
        std::string text = Read(name);
        const auto at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what << " not in " << name;
        text.replace(at, what.size(), with);
        Write(name, text);
    }

    int DebugLines(const std::string& text) const
    {
        int n = 0;
        for (const auto& l : debug)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    std::unique_ptr<QNApplication> app;
    std::vector<std::string> prompts;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<QUrl> urls;
    std::function<void()> onUrl;
    // Called with every prompt before it is answered.
    std::function<void(const QNPrompt::Request&)> onPrompt;
    std::vector<std::string> debug;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
    std::unique_ptr<QNUrlOpener::ScopedHandler> m_urls;
    QN::DebugSinkFunction m_oldSink;
};

} // namespace QNShellTest

#endif
