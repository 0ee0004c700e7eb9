// The whole suite works in a copy of the shipped profile: the XML stores load once per process
// from the working folder.

#include "../support/TestSupport.h"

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

class ProfileEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_profile = new QNTest::TempDir();
        QNTest::CopyShippedProfile(g_profile->Path());
        std::filesystem::current_path(g_profile->Path());
        // Registered before any store exists, so it runs after the stores are destroyed.
        std::atexit(RemoveProfile);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ProfileEnvironment);

} // namespace
