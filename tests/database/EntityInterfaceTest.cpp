/*
 * Checks how the record interfaces handle their own state: the defaults of a new object, what a
 * reset clears, and what an assignment copies. A global test environment first moves the process
 * into a temporary profile folder, which every test then shares. The tests build stubs whose
 * storage methods do nothing, then act on them through references to the base types, so no
 * database is opened.
 */
#include "database/CommentElementEntity.h"
#include "database/LimitEntity.h"
#include "database/PersonElementEntity.h"
#include "database/UsageEntity.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The records take their default options from the data-element definitions in the working
// folder: run in a copy of the shipped profile.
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
        // Runs at normal process exit, so the folder outlasts all tests; a killed process leaves
        // it behind.
        std::atexit(RemoveProfile);
    }
};

// The initializer runs before main, so the environment is registered before the tests start;
// googletest owns and deletes the object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ProfileEnvironment);

// Concrete stand-ins: the interfaces' own behaviour is what is tested here.
struct TestLimit : LimitEntity {
    void Save() override {}
    void Remove() override {}
    bool LoadForImage(long) override { return false; }
    bool Next() override { return false; }
};

struct TestUsage : UsageEntity {
    void Load(long) override {}
    void Save() override {}
    void Reload() override {}
    void Remove() override {}
    bool LoadForImage(long) override { return false; }
    bool Next() override { return false; }
};

// One template serves both element interfaces, since they need the same overrides before they can
// be instantiated.
template <class Interface> struct TestElement : Interface {
    void Save() override {}
    void Remove() override {}
    bool LoadForImage(long) override { return false; }
    bool Next() override { return false; }
};

} // namespace

TEST(EntityInterface, LimitResetAlsoDropsTheOwningPicture)
{
    TestLimit limit;
    EXPECT_EQ(limit.GetImageId(), -1);
    limit.SetLimitId(7);
    limit.SetImageId(5000000000L);
    // Clears the flag so that the next check sees only the effect of SetImageId.
    limit.SetDirty(false);
    limit.SetImageId(12);
    EXPECT_FALSE(limit.IsDirty()); // the owner is no field of the record
    LimitEntity& asEntity = limit;
    asEntity.Reset();
    EXPECT_EQ(limit.GetImageId(), -1);
    EXPECT_EQ(limit.GetLimitId(), -1);
    EXPECT_TRUE(limit.IsDirty());
}

TEST(EntityInterface, UsageAssignmentCopiesTheOwningPicture)
{
    TestUsage a, b;
    a.SetUsername("ann");
    a.SetImageId(42);
    // Assigning through the base reference runs UsageEntity's own operator, not the one generated
    // for TestUsage.
    UsageEntity& target = b;
    target = a;
    EXPECT_EQ(b.GetUsername(), "ann");
    EXPECT_EQ(b.GetImageId(), 42);
}

TEST(EntityInterface, ElementEntitiesStartEmptyAndAssignOnlyTheElement)
{
    TestElement<CommentElementEntity> a, b;
    EXPECT_EQ(a.GetImageId(), -1);
    EXPECT_EQ(a.GetElementId(), -1);
    EXPECT_TRUE(a.GetLanguages().empty());
    EXPECT_EQ(a.GetKind(), Element::CommentKind);
    a.SetElementId(3);
    a.SetImageId(9);
    // Differs from a's 9, so a copied owner would show up below.
    b.SetImageId(4);
    CommentElementEntity& target = b;
    target = a;
    EXPECT_EQ(b.GetElementId(), 3);
    EXPECT_EQ(b.GetImageId(), 4); // the caller copies the owner itself

    TestElement<PersonElementEntity> p;
    p.SetImageId(9);
    p.SetElementId(5);
    // Reset through Element must still clear the owner: 9 becomes -1, as does element id 5.
    Element& asElement = p;
    asElement.Reset();
    EXPECT_EQ(p.GetImageId(), -1);
    EXPECT_EQ(p.GetElementId(), -1);
}
