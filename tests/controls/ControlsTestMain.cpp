// The controls suite needs one Qt application for the whole run.

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qntest-controls"));
    QCoreApplication::setApplicationName(QStringLiteral("qntest-controls"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
