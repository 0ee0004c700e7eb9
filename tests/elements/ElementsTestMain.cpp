// The elements suite: one Qt application and the one database object for the whole suite; the application
// profile (QSettings) goes to a temporary folder.

#include "database/sqlite/SQLiteDatabase.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QNTest::TempDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settingsDir.Path().string()));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qncatalogue-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    SQLiteDatabase database;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
