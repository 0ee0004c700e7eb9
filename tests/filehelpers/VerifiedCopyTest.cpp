// The checked copy that re-import and export share: nothing lying at a temporary name or at
// the target is written through, and a failed copy leaves nothing behind.

#include "support/TestSupport.h"
#include "files/QNVerifiedCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class VerifiedCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Dir() / "to");
        // Larger than one chunk of the copy, and not one byte repeated.
        for (long i = 0; i < 1'500'000; ++i)
            bytes.push_back(static_cast<char>((i * 7919) % 251));
        QNTest::WriteFile(Source(), bytes);
    }

    const fs::path& Dir() const { return m_dir.Path(); }
    fs::path Source() const { return Dir() / "source.jpg"; }
    fs::path Target() const { return Dir() / "to" / "image7.jpg"; }

    bool Copy(QNVerifiedCopy::TargetPolicy policy, const fs::path& source, std::string& reason)
    {
        return QNVerifiedCopy::Copy(source.string(), Target().string(), ".copying", policy, reason);
    }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir() / "to"))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string bytes;

private:
    QNTest::TempDir m_dir;
};

TEST_F(VerifiedCopy, CopiesWholeAndLeavesNoTemporaryFile)
{
    for (auto policy : {QNVerifiedCopy::KeepExisting, QNVerifiedCopy::ReplaceExisting}) {
        fs::remove(Target());
        std::string reason = "stale";
        ASSERT_TRUE(Copy(policy, Source(), reason)) << reason;
        EXPECT_TRUE(reason.empty());
        EXPECT_TRUE(QNTest::ReadFile(Target()) == bytes);
        EXPECT_EQ(Names(), std::set<std::string>{"image7.jpg"});
    }
    // An empty file is a file too.
    QNTest::WriteFile(Dir() / "empty.jpg", "");
    fs::remove(Target());
    std::string reason;
    ASSERT_TRUE(Copy(QNVerifiedCopy::KeepExisting, Dir() / "empty.jpg", reason)) << reason;
    EXPECT_EQ(fs::file_size(Target()), 0u);
}

TEST_F(VerifiedCopy, WhatLiesAtATemporaryNameIsNeitherWrittenThroughNorReplaced)
{
    // A link to a file outside, a link that points nowhere (following it would create the
    // file it names), a folder and a plain file, at the first four temporary names.
    QNTest::WriteFile(Dir() / "outside.txt", "keep");
    fs::create_symlink(Dir() / "outside.txt", Target().string() + ".copying");
    fs::create_symlink(Dir() / "created-through-link.txt", Target().string() + ".copying1");
    fs::create_directory(Target().string() + ".copying2");
    QNTest::WriteFile(Target().string() + ".copying3", "someone's");

    std::string reason;
    ASSERT_TRUE(Copy(QNVerifiedCopy::KeepExisting, Source(), reason)) << reason;
    EXPECT_TRUE(QNTest::ReadFile(Target()) == bytes);
    EXPECT_EQ(QNTest::ReadFile(Dir() / "outside.txt"), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Dir() / "created-through-link.txt")));
    EXPECT_TRUE(fs::is_symlink(Target().string() + ".copying"));
    EXPECT_TRUE(fs::is_symlink(Target().string() + ".copying1"));
    EXPECT_TRUE(fs::is_directory(Target().string() + ".copying2"));
    EXPECT_EQ(QNTest::ReadFile(Target().string() + ".copying3"), "someone's");
    EXPECT_FALSE(fs::exists(Target().string() + ".copying4"));
}

TEST_F(VerifiedCopy, TargetThatExists)
{
    // Kept: the file stays as it was and so does a link's destination.
    QNTest::WriteFile(Target(), "another picture");
    std::string reason;
    EXPECT_FALSE(Copy(QNVerifiedCopy::KeepExisting, Source(), reason));
    EXPECT_NE(reason.find("exists"), std::string::npos) << reason;
    EXPECT_EQ(QNTest::ReadFile(Target()), "another picture");
    EXPECT_EQ(Names(), std::set<std::string>{"image7.jpg"});

    // Replaced: a link is replaced by the file, what it pointed at is untouched.
    fs::remove(Target());
    QNTest::WriteFile(Dir() / "outside.txt", "keep");
    fs::create_symlink(Dir() / "outside.txt", Target());
    ASSERT_TRUE(Copy(QNVerifiedCopy::ReplaceExisting, Source(), reason)) << reason;
    EXPECT_FALSE(fs::is_symlink(Target()));
    EXPECT_TRUE(QNTest::ReadFile(Target()) == bytes);
    EXPECT_EQ(QNTest::ReadFile(Dir() / "outside.txt"), "keep");

    // A folder at the target is never replaced.
    fs::remove(Target());
    fs::create_directory(Target());
    EXPECT_FALSE(Copy(QNVerifiedCopy::ReplaceExisting, Source(), reason));
    EXPECT_TRUE(fs::is_directory(Target()));
    EXPECT_EQ(Names(), std::set<std::string>{"image7.jpg"});
}

TEST_F(VerifiedCopy, FailuresLeaveNothingBehind)
{
    fs::create_directory(Dir() / "folder.jpg");
    struct Case {
        const char* what;
        fs::path source;
        fs::path target;
    } cases[] = {
        {"missing source", Dir() / "missing.jpg", Target()},
        {"source is a folder", Dir() / "folder.jpg", Target()},
        {"no target folder", Source(), Dir() / "nowhere" / "image7.jpg"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(QNVerifiedCopy::Copy(c.source.string(), c.target.string(), ".copying",
                                          QNVerifiedCopy::ReplaceExisting, reason))
            << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_TRUE(Names().empty()) << c.what;
    }
    EXPECT_FALSE(fs::exists(Dir() / "nowhere"));
    EXPECT_TRUE(QNTest::ReadFile(Source()) == bytes);
}

} // namespace
