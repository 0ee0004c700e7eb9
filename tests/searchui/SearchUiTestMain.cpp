// One Qt application (offscreen) and the one database object for the whole run.

#include "database/sqlite/SQLiteDatabase.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    SQLiteDatabase database;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
