// The worker behind the blocks' reads of a large selection: only the answer of the last load
// started is delivered, in the owner's thread; a replaced or cancelled load is told to stop.

#include "tray/QNSelectionLinkLoad.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

bool WaitForAnswer(const QNSelectionLinkLoad& load)
{
    const QDeadlineTimer deadline(60000);
    while (load.Loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !load.Loading();
}

TEST(SelectionLinkLoadTest, OnlyTheLastStartedLoadIsAnsweredAndTheOthersAreToldToStop)
{
    QObject owner;
    std::vector<int> answered;
    std::atomic<bool> release{false};
    std::atomic<bool> firstStopped{false};
    {
        QNSelectionLinkLoad load(&owner);
        // The first one finishes with an answer of its own after the second has started.
        load.Start([&](const std::atomic<bool>* stop) -> QNSelectionLinkLoad::Answer {
            while (!release)
                std::this_thread::yield();
            firstStopped = stop->load();
            return [&answered] { answered.push_back(1); };
        });
        load.Start([&](const std::atomic<bool>*) -> QNSelectionLinkLoad::Answer {
            return [&answered] { answered.push_back(2); };
        });
        EXPECT_TRUE(load.Loading());
        release = true;
        ASSERT_TRUE(WaitForAnswer(load));
        EXPECT_EQ(answered, std::vector<int>{2});
        EXPECT_TRUE(firstStopped);

        // Cancelled: no answer; the next load still gets its own.
        load.Start([&](const std::atomic<bool>*) -> QNSelectionLinkLoad::Answer {
            return [&answered] { answered.push_back(3); };
        });
        load.Cancel();
        EXPECT_FALSE(load.Loading());
        load.Start([&](const std::atomic<bool>*) -> QNSelectionLinkLoad::Answer {
            return [&answered] { answered.push_back(4); };
        });
        ASSERT_TRUE(WaitForAnswer(load));
        EXPECT_EQ(answered, (std::vector<int>{2, 4}));

        // Gone before its answer came: the worker is stopped and joined, nothing is answered.
        release = false;
        load.Start([&](const std::atomic<bool>* stop) -> QNSelectionLinkLoad::Answer {
            while (!*stop)
                std::this_thread::yield();
            return [&answered] { answered.push_back(5); };
        });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, (std::vector<int>{2, 4}));
}

} // namespace
