// Moving a file to a new name without ever replacing what bears that name: on this machine's
// own file system, on the last step alone (a new file created exclusively and copied into),
// and on a real exFAT volume, which has neither the refusing rename nor hard links.

#include "support/ExfatVolume.h"
#include "support/TestSupport.h"
#include "files/NoReplaceMove.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Bytes()
{
    std::string bytes;
    // Larger than one block of the copy, and not one byte repeated.
    for (long i = 0; i < 1'300'000; ++i)
        bytes.push_back(static_cast<char>((i * 7919) % 251));
    return bytes;
}

// Every way of moving, in a folder: to a free name, and to a taken one (refused, both kept).
void CheckMoves(const fs::path& folder, const std::function<int(const std::string&, const std::string&)>& move)
{
    const std::string bytes = Bytes();
    QNTest::WriteFile(folder / "work.png", bytes);
    struct stat before {};
    ASSERT_EQ(::stat((folder / "work.png").c_str(), &before), 0);
    EXPECT_EQ(move((folder / "work.png").string(), (folder / "image1.png").string()), 0);
    EXPECT_FALSE(fs::exists(folder / "work.png"));
    EXPECT_TRUE(QNTest::ReadFile(folder / "image1.png") == bytes);
    struct stat after {};
    ASSERT_EQ(::stat((folder / "image1.png").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec); // the file keeps its date

    QNTest::WriteFile(folder / "work.png", "the new one");
    EXPECT_EQ(move((folder / "work.png").string(), (folder / "image1.png").string()), EEXIST);
    EXPECT_EQ(QNTest::ReadFile(folder / "work.png"), "the new one");
    EXPECT_TRUE(QNTest::ReadFile(folder / "image1.png") == bytes);

    // A source that is not there leaves nothing at the new name.
    EXPECT_EQ(move((folder / "gone.png").string(), (folder / "image2.png").string()), ENOENT);
    EXPECT_FALSE(fs::exists(folder / "image2.png"));
}

TEST(NoReplaceMove, MovesWithoutReplacingOnThisFileSystem)
{
    QNTest::TempDir dir;
    CheckMoves(dir.Path(), NoReplaceMove::Move);
}

TEST(NoReplaceMove, TheExclusiveCopyMovesWithoutReplacing)
{
    QNTest::TempDir dir;
    CheckMoves(dir.Path(), NoReplaceMove::CopyExclusively);
}

TEST(NoReplaceMove, MovesWithoutReplacingOnARealExfatVolume)
{
    QNTest::ExfatVolume volume;
    if (!volume.Mounted())
        GTEST_SKIP() << "no exFAT volume here: " << volume.SkipReason();
    CheckMoves(volume.Path(), NoReplaceMove::Move);
}

} // namespace
