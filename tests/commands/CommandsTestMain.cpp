// The command suite needs one Qt application for the whole run, the one database object and
// the artwork compiled into the program.

#include "database/sqlite/SQLiteDatabase.h"
#include "app/QNApplication.h"
#include "app/QNGuardedApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QNGuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    QNApplication::InitResources();
    SQLiteDatabase database;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
