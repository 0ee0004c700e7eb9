// The fuzz targets' scratch folder (fuzz/FuzzSupport.h): new and empty for every process,
// whatever an earlier process left, and the folders of processes that are gone are removed.

#define QN_FUZZ_SOURCE_ROOT "."
#include "../../fuzz/FuzzSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

TEST(FuzzScratchFolder, IsFreshAndSweepsAbandonedFolders)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path();
    // A process that has ended: its id names no process now.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const fs::path abandoned = base / ("qnfuzz-" + std::to_string(child) + "-test01");
    // What a dead run of this very process id would have left under the old naming.
    const fs::path samePid = base / ("qnfuzz-" + std::to_string(::getpid()));
    for (const fs::path& p : {abandoned, samePid}) {
        fs::create_directories(p);
        QNFuzz::WriteBytes(p / "picture", std::string("old"));
    }
    // A folder of a live process (this one's parent) stays.
    const fs::path live = base / ("qnfuzz-" + std::to_string(::getppid()) + "-test02");
    fs::create_directories(live);

    // A process that ends normally leaves nothing behind.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t user = ::fork();
    ASSERT_GE(user, 0);
    if (user == 0) {
        const std::string path = QNFuzz::ScratchFolder().string();
        QNFuzz::WriteBytes(QNFuzz::ScratchFolder() / "picture", std::string("input"));
        if (::write(pipeEnds[1], path.data(), path.size()) < 0)
            ::_exit(1);
        std::exit(0);
    }
    ::close(pipeEnds[1]);
    std::string childFolder;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        childFolder.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(user, &status, 0), user);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(childFolder.empty());
    EXPECT_FALSE(fs::exists(childFolder));

    const fs::path scratch = QNFuzz::ScratchFolder();
    EXPECT_TRUE(fs::is_directory(scratch));
    EXPECT_TRUE(fs::is_empty(scratch));
    EXPECT_NE(scratch, samePid);
    EXPECT_EQ(scratch.filename().string().rfind("qnfuzz-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(live));

    std::error_code ec;
    fs::remove_all(samePid, ec);
    fs::remove_all(live, ec);
}
