// File times in local time; the creation time where the file system records one.

#include "support/TestSupport.h"
#include "files/ImageFileHelpers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Turns a local calendar time into seconds since the epoch, so that the expected parts hold in
// whatever time zone the test runs. Years count from 1900 and months from 0 in std::tm, hence the
// two subtractions.
std::time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

void ExpectParts(const DateTime& t, int year, int month, int day, int hour, int minute, int second)
{
    EXPECT_EQ(t.GetYear(), year);
    EXPECT_EQ(t.GetMonth(), month);
    EXPECT_EQ(t.GetDay(), day);
    EXPECT_EQ(t.GetHour(), hour);
    EXPECT_EQ(t.GetMinute(), minute);
    EXPECT_EQ(t.GetSecond(), second);
}

TEST(FileTimes, ModificationAndCreation)
{
    QNTest::TempDir dir;
    const std::string path = (dir / "picture.jpg").string();
    QNTest::WriteFile(path, "bytes");
    // The first entry is the access time and the second the modification time.
    const struct timespec times[2] = {{LocalSeconds(2001, 2, 3, 4, 5, 6), 0},
                                      {LocalSeconds(2001, 2, 3, 4, 5, 6), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    ExpectParts(FileModificationTime(path), 2001, 2, 3, 4, 5, 6);

    const DateTime created = FileCreationTime(path);
    struct statx status {};
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &status), 0);
    // The kernel sets this bit only if the file system supplied a birth time. Without it, the
    // creation time is expected to equal the modification time set above.
    if (status.stx_mask & STATX_BTIME) {
        // The file was made just now, long after its modification time was set back.
        std::time_t birth = status.stx_btime.tv_sec;
        std::tm local{};
        ASSERT_TRUE(localtime_r(&birth, &local));
        ExpectParts(created, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec);
        EXPECT_GT(created.GetYear(), 2001);
    } else {
        ExpectParts(created, 2001, 2, 3, 4, 5, 6);
    }
}

// The clock is fixed so that "now" can be compared to the second. A path to no file and an empty
// path must both give it; tm_mon 6 is July, so month 7 is expected.
TEST(FileTimes, MissingFileGivesTheCurrentTime)
{
    std::tm now{};
    now.tm_year = 2024 - 1900;
    now.tm_mon = 6;
    now.tm_mday = 15;
    now.tm_hour = 12;
    now.tm_min = 30;
    now.tm_sec = 45;
    DateTime::SetClockSource([now] { return now; });
    QNTest::TempDir dir;
    for (const std::string& path : {(dir / "missing.jpg").string(), std::string()}) {
        ExpectParts(FileModificationTime(path), 2024, 7, 15, 12, 30, 45);
        ExpectParts(FileCreationTime(path), 2024, 7, 15, 12, 30, 45);
    }
    // The clock source is shared by the whole process; left in place, it would hand later tests
    // the fixed time.
    DateTime::SetClockSource({});
}

} // namespace
