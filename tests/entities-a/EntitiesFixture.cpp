/*
 * Before the tests run, copies the shipped profile to a temporary folder and makes that the
 * working folder. An exit handler leaves the folder before deleting it, so that it lasts until the
 * process ends.
 */
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

QNTest::TempDir* g_profile = nullptr;

void RemoveProfile()
{
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    delete g_profile;
    g_profile = nullptr;
}

class ProfileEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_profile = new QNTest::TempDir();
        QNTest::CopyShippedProfile(g_profile->Path());
        std::filesystem::current_path(g_profile->Path());
        std::atexit(RemoveProfile);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ProfileEnvironment);

} // namespace
