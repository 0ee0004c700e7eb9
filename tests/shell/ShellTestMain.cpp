// The shell suite needs one Qt application for the whole run and the one database object.

#include "database/sqlite/SQLiteDatabase.h"

#include "app/QNGuardedApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QNGuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    SQLiteDatabase database;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
