// The main of the window suites: one guarded Qt application on the offscreen platform, the
// artwork compiled into the program and the one database object for the whole suite; the
// application profile (QSettings) goes to a temporary folder. Two choices, made by
// qn_add_window_suite through compile definitions: QN_TEST_WORKING_PROFILE runs the suite in a
// copy of the shipped profile (the XML stores load once per process from the working folder);
// QN_TEST_WATCHDOG_SECONDS ends the run when one test takes longer than that, naming it;
// QN_TEST_SCREEN_WIDTH and _HEIGHT give the offscreen platform one screen of that size.

#include "app/QNGuardedApplication.h"
#include "controls/QNArtwork.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "support/TestSupport.h"
#include "support/TestWatchdog.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

#ifdef QN_TEST_WORKING_PROFILE
QNTest::TempDir* g_profile = nullptr;

void RemoveProfile()
{
    delete g_profile;
    g_profile = nullptr;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QNTest::TempDir settingsDir;
#ifdef QN_TEST_SCREEN_WIDTH
    // The offscreen platform reads its screens from a configuration file named in its options.
    if (std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
        const std::filesystem::path config = settingsDir.Path() / "screen.json";
        QNTest::WriteFile(config, "{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": " +
                                      std::to_string(QN_TEST_SCREEN_WIDTH) + ", \"height\": " +
                                      std::to_string(QN_TEST_SCREEN_HEIGHT) +
                                      ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    }
#endif
    const QString settingsPath = QString::fromStdString(settingsDir.Path().string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsPath);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsPath);
    QNGuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qncatalogue-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    QNArtwork::Register();
    SQLiteDatabase database;
#ifdef QN_TEST_WORKING_PROFILE
    g_profile = new QNTest::TempDir();
    QNTest::CopyShippedProfile(g_profile->Path());
    std::filesystem::current_path(g_profile->Path());
    // Registered before any store exists, so it runs after the stores are destroyed.
    std::atexit(RemoveProfile);
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QN_TEST_WATCHDOG_SECONDS
    auto* watchdog = new QNTest::Watchdog(std::chrono::seconds(QN_TEST_WATCHDOG_SECONDS));
    ::testing::UnitTest::GetInstance()->listeners().Append(watchdog);
    const int result = RUN_ALL_TESTS();
    delete ::testing::UnitTest::GetInstance()->listeners().Release(watchdog);
    return result;
#else
    return RUN_ALL_TESTS();
#endif
}
