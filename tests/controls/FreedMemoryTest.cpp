// Freed memory goes back to the system once after large work, on the window's thread, when
// the window has been quiet for a moment: however many calls came, from whatever thread.

#include "system/QNFreedMemory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <thread>

namespace {

TEST(FreedMemoryTest, LargeWorkReleasesOnceWhenTheWindowIsQuiet)
{
    const int before = QNFreedMemory::Releases();
    // Small work releases nothing.
    QNFreedMemory::ReleaseSoonAfter(QNFreedMemory::LargeWork - 1);
    QTest::qWait(2 * QNFreedMemory::QuietMs);
    EXPECT_EQ(QNFreedMemory::Releases(), before);

    // Several calls in a row, one of them from a worker, make one release, after the quiet.
    QNFreedMemory::ReleaseSoonAfter(QNFreedMemory::LargeWork);
    std::thread worker([] { QNFreedMemory::ReleaseSoon(); });
    worker.join();
    QNFreedMemory::ReleaseSoon();
    QCoreApplication::processEvents();
    EXPECT_EQ(QNFreedMemory::Releases(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QNFreedMemory::Releases() > before; }, 10 * QNFreedMemory::QuietMs));
    QTest::qWait(2 * QNFreedMemory::QuietMs);
    EXPECT_EQ(QNFreedMemory::Releases(), before + 1);
}

} // namespace
