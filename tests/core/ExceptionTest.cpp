/*
 * Checks that an exception keeps its code, source file, line and message from the throw to the
 * handler, whether built by the macro, from plain strings, or copied and thrown again. ThrowCore
 * raises it, OverwriteOn130 swallows or rethrows it, and the tests read the fields through the
 * QNException base. The name stripping behind the file field is tested by itself.
 */
#include "model/exceptions/QNException.h"

#include <gtest/gtest.h>

namespace {

// The recorded file and line are those of this line, not of the caller.
void ThrowCore(int code) { QN_THROW_CORE(code, "Search already exists"); }

// A handler that decides on 130 and rethrows everything else as a copy.
void OverwriteOn130(int code, bool& asked)
{
    try {
        ThrowCore(code);
    } catch (QNCoreException& e) {
        if (e.GetCode() == 130) {
            asked = true;
            return;
        }
        throw QNCoreException(e);
    }
}

} // namespace

TEST(Exception, CarriesCodeFileLineAndMessage)
{
    try {
        QN_THROW_CORE(64, "Database not connected");
    } catch (const QNException& e) {
        EXPECT_EQ(e.GetCode(), 64);
        EXPECT_EQ(e.GetSourceFile(), "tests/core/ExceptionTest");
        // The throw stands four lines up, so keep that gap when adding lines between.
        EXPECT_EQ(e.GetLine(), __LINE__ - 4);
        EXPECT_EQ(e.GetMessage(), "Database not connected");
    }
}

TEST(Exception, BareExceptionFromStrings)
{
    QNException e(1, std::string("common/source/core/Xerces/XercesLabelFile"), 7,
                  std::string("Unknown exception!"));
    EXPECT_EQ(e.GetCode(), 1);
    EXPECT_EQ(e.GetSourceFile(), "common/source/core/Xerces/XercesLabelFile");
    EXPECT_EQ(e.GetLine(), 7);
}

TEST(Exception, RethrownCopyKeepsAllFields)
{
    bool asked = false;
    OverwriteOn130(130, asked);
    EXPECT_TRUE(asked);
    asked = false;
    try {
        // 54 is not 130, so the exception arrives as the copy and asked stays false.
        OverwriteOn130(54, asked);
        FAIL() << "no exception";
    } catch (const QNException& e) {
        EXPECT_FALSE(asked);
        EXPECT_EQ(e.GetCode(), 54);
        EXPECT_EQ(e.GetSourceFile(), "tests/core/ExceptionTest");
        EXPECT_EQ(e.GetMessage(), "Search already exists");
        EXPECT_GT(e.GetLine(), 0);
    }
}

TEST(Exception, SourceNameStripsFolderAndExtension)
{
    EXPECT_EQ(QN::SourceName("common/source/core/Image.cpp"), "common/source/core/Image");
    // The dot belongs to the folder, so nothing may be cut.
    EXPECT_EQ(QN::SourceName("a.b/c"), "a.b/c");
}
