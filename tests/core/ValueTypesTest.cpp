/*
 * Checks small value types and the replaceable debug sink. Rectangles keep their corners as given,
 * so sizes can be negative. The buffer tests compare data pointers as well as bytes, to tell a
 * reused block from a new one and a deep copy from a shared one.
 */
#include "model/values/ByteBuffer.h"
#include "model/exceptions/DebugSink.h"
#include "model/values/Rectangle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Rectangle, SignedSizes)
{
    EXPECT_EQ(Rectangle().GetWidth(), 0);
    EXPECT_EQ(Rectangle().GetHeight(), 0);
    // The second corner lies before the first: 5 - 10 = -5 and 8 - 20 = -12.
    const Rectangle r(10, 20, 5, 8);
    EXPECT_EQ(r.GetWidth(), -5);
    EXPECT_EQ(r.GetHeight(), -12);
    EXPECT_EQ(r.GetX1(), 10);
    EXPECT_EQ(r.GetY2(), 8);
    const Point p(3, 4);
    EXPECT_EQ(Point(p).GetY(), 4);
}

TEST(ByteBuffer, GrowsOnlyWhenLonger)
{
    std::vector<unsigned char> bytes(100);
    // Each byte equals its index, so a copy from offset 50 starts with 50.
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<unsigned char>(i);

    ByteBuffer b;
    b.Assign(nullptr, 0);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetData(), nullptr);

    b.Assign(bytes.data(), 100);
    const unsigned char* block = b.GetData();
    b.Assign(bytes.data() + 50, 40);
    EXPECT_EQ(b.GetSize(), 40);
    EXPECT_EQ(b.GetData(), block);
    EXPECT_EQ(b.GetData()[0], 50);
    // Longer than the current 40 bytes but within the 100 first stored.
    b.Assign(bytes.data(), 60);
    EXPECT_EQ(b.GetSize(), 60);
    EXPECT_EQ(0, std::memcmp(b.GetData(), bytes.data(), 60));
}

TEST(ByteBuffer, CopiesAreDeepAndSelfAssignmentIsSafe)
{
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    ByteBuffer a;
    a.Assign(bytes, 5);
    ByteBuffer b(a);
    EXPECT_NE(a.GetData(), b.GetData());
    ByteBuffer& alias = a;
    // Source and target are one object, so freeing the old block before copying would lose the
    // bytes.
    a = alias;
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a.GetData()[4], 5);
    // The ranges overlap: 2, 3, 4 move one place to the front.
    a.Assign(a.GetData() + 1, 3);  // source inside the own block
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetData()[0], 2);
    EXPECT_EQ(a.GetData()[2], 4);
    {
        // c is destroyed at the end of this block; b must still own its bytes afterwards.
        ByteBuffer c;
        c = b;
        EXPECT_EQ(c.GetData()[0], 1);
    }
    EXPECT_EQ(b.GetData()[0], 1);
    ByteBuffer moved(std::move(b));
    EXPECT_EQ(moved.GetSize(), 5);
    EXPECT_EQ(b.GetSize(), 0);
}

TEST(DebugSink, ReplaceableInTests)
{
    std::vector<std::string> lines;
    auto old = QN::SetDebugSink([&](const std::string& s) { lines.push_back(s); });
    QN::DebugOutput("SELECT 1");
    // The sink refers to the local lines, so it is replaced before the assertion below can leave
    // the test.
    QN::SetDebugSink(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SELECT 1");
}
