// A stop bound to a thread's decodes (the import's Cancel) ends them where they wait too: a
// charge waiting for the decode budget gives up with Cancelled instead of waiting on.

#include "picture/DecodeBudget.h"
#include "picture/DecodeCharge.h"
#include "picture/DecodeDeadline.h"
#include "picture/QNImagingException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(DecodeStop, AChargeWaitingForTheBudgetEndsAtTheStop)
{
    DecodeBudget& budget = DecodeBudget::Instance();
    budget.SetLimit(64 << 20);
    int code = 0;
    double waited = 0;
    {
        const DecodeCharge held(48 << 20, "the picture in hand");
        std::thread other([&] {
            std::atomic<bool> stop{false};
            const DecodeDeadline::StopScope scope([&stop] { return stop.load(); });
            std::thread cancel([&stop] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                stop = true;
            });
            const auto started = std::chrono::steady_clock::now();
            try {
                const DecodeCharge waiting(32 << 20, "the next picture");
            } catch (const QNImagingException& e) {
                code = e.GetCode();
            }
            waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            cancel.join();
        });
        other.join();
    }
    budget.SetLimit(0);
    EXPECT_EQ(code, QNImagingException::Cancelled);
    EXPECT_LT(waited, 1.2);
    EXPECT_EQ(budget.InUse(), 0);
    // Without a stop the thread's clock alone decides, and no scope means none.
    EXPECT_FALSE(DecodeDeadline::Stopped());
    EXPECT_FALSE(DecodeDeadline::Passed());
}
