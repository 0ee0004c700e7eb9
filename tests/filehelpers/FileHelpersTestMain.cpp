// One Qt application for the whole run, working in a copy of the shipped profile: the XML
// stores load once per process from the working folder.

#include "support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

QNTest::TempDir* g_profile = nullptr;

void RemoveProfile()
{
    delete g_profile;
    g_profile = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_profile = new QNTest::TempDir();
    QNTest::CopyShippedProfile(g_profile->Path());
    std::filesystem::current_path(g_profile->Path());
    // Registered before any store exists, so it runs after the stores are destroyed.
    std::atexit(RemoveProfile);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
