#ifndef QN_TESTS_CONTROLS_CONTROLSFIXTURE_H
#define QN_TESTS_CONTROLS_CONTROLSFIXTURE_H

// A temporary profile folder (the shipped XML files) that is the working folder while a test
// runs, with the label and configuration stores loaded afresh from it; the settings of the
// program go to a file in that folder; message boxes and URLs are answered by the test.

#include "model/values/DateTime.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "support/TestSupport.h"
#include "system/QNPrompt.h"
#include "system/QNUrlOpener.h"

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace QNControlsTest {

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        XercesConfigurationFile::ResetInstance();
        XercesLabelFile::ResetInstance();
        const QString settingsDir = QString::fromStdString((m_dir / "settings").string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir + "-system");
        DateTime::SetClockSource([] {
            std::tm t{};
            t.tm_year = 2025 - 1900;
            t.tm_mon = 5;
            t.tm_mday = 15;
            t.tm_hour = 9;
            t.tm_min = 30;
            t.tm_sec = 45;
            return t;
        });
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            return QMessageBox::Ok;
        });
        m_urls = std::make_unique<QNUrlOpener::ScopedHandler>([this](const QUrl& url) {
            urls.push_back(url);
            if (onUrl)
                onUrl();
            return true;
        });
    }

    void TearDown() override
    {
        m_urls.reset();
        m_prompt.reset();
        DateTime::SetClockSource({});
        XercesConfigurationFile::ResetInstance();
        XercesLabelFile::ResetInstance();
        m_cwd.reset();
    }

    std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }

    // The settings file of this test, read afresh.
    QString Stored(const QString& key)
    {
        QSettings settings;
        return settings.value(key).toString();
    }
    void Store(const QString& key, const QString& value)
    {
        QSettings settings;
        settings.setValue(key, value);
    }

    std::vector<std::string> prompts;
    std::vector<QUrl> urls;
    std::function<void()> onUrl;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
    std::unique_ptr<QNUrlOpener::ScopedHandler> m_urls;
};

} // namespace QNControlsTest

#endif
