// A deleted picture's file that cannot be removed stays in the leftover note through the run's
// end, and a later start removes it once it can.

#include "ShellFixture.h"
#include "support/UnremovableFile.h"

#include "core/RemovalNote.h"

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

class KeptRemovalTest : public ShellFixture {};

TEST_F(KeptRemovalTest, AFileThatCouldNotBeRemovedIsTriedAgainAtTheNextStart)
{
    fs::create_directories(File("repository"));
    ASSERT_TRUE(Start());
    const std::string deleted = File("repository/image9.jpg").string();
    Write("repository/image9.jpg", "picture");
    const std::string gone = File("repository/image8.jpg").string();
    Write("repository/image8.jpg", "picture");
    {
        QNTest::UnremovableFile stays(deleted);
        if (!stays.Usable())
            GTEST_SKIP() << "no way here to make a file that cannot be removed";
        RemovalNote::Note(deleted);
        RemovalNote::Note(gone);
        RemovalNote::Remove(deleted);
        RemovalNote::Remove(gone);
        RemovalNote::Settled();
        const auto failures = RemovalNote::TakeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, deleted);
        EXPECT_FALSE(failures[0].second.empty());
        EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "R\t" + deleted + "\n");
        // The exit empties the note of everything else, not of this.
        Exit();
        EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "R\t" + deleted + "\n");
        // Still not removable at the next start: kept again.
        ASSERT_TRUE(Restart());
        EXPECT_TRUE(fs::exists(deleted));
        EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "R\t" + deleted + "\n");
        Exit();
    }
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(fs::exists(deleted));
    EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "");
}

} // namespace
