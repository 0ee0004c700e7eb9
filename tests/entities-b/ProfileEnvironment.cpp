// The process works in a copy of the shipped profile for the whole run: the data-element
// manager loads from the working folder once per process.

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
        QNTest::ShippedProfileDir();
        g_profile = new QNTest::TempDir();
        QNTest::CopyShippedProfile(g_profile->Path());
        std::filesystem::current_path(g_profile->Path());
        // Registered before any store exists, so it runs after the stores are destroyed.
        std::atexit(RemoveProfile);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ProfileEnvironment);

} // namespace
