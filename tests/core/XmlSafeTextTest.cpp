// What a text becomes on its way into XML: each character XML cannot carry mended on its own
// (a soft line break and a page break become line breaks, other controls and U+FFFE/U+FFFF
// go, bytes that are not UTF-8 become U+FFFD), said once per kind; the rest stays as it is.

#include "model/values/XmlSafeText.h"

#include <gtest/gtest.h>

#include <string>

using QN::XmlSafeText;

TEST(XmlSafeText, EachCharacterXmlCannotCarryIsMendedAndSaid)
{
    const struct {
        const char* what;
        std::string text;
        std::string mended;
        std::string changes;
        std::string problem;
    } cases[] = {
        {"a whole text", "Tab\tline\ncarriage\r Ünïcödé \xF0\x9F\x93\xB7", "Tab\tline\ncarriage\r Ünïcödé \xF0\x9F\x93\xB7", "",
         ""},
        {"a soft line break", "Line one\vLine two", "Line one\nLine two", "U+000B became a line break",
         "character U+000B at byte 8"},
        {"a page break", "Page\fnext", "Page\nnext", "U+000C became a line break", "character U+000C at byte 4"},
        {"controls, twice and of two kinds", std::string("a\x01" "b\x01" "c\x1F", 6), "abc", "U+0001 was dropped, U+001F was dropped",
         "character U+0001 at byte 1"},
        {"a nul", std::string("a\0b", 3), "ab", "U+0000 was dropped", "character U+0000 at byte 1"},
        {"U+FFFE and U+FFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBF", "xy", "U+FFFE was dropped, U+FFFF was dropped",
         "character U+FFFE at byte 1"},
        {"a lone continuation byte", "ab\x80", "ab\xEF\xBF\xBD", "bytes that are not UTF-8 became U+FFFD",
         "malformed UTF-8 at byte 2"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "bytes that are not UTF-8 became U+FFFD",
         "malformed UTF-8 at byte 0"},
        {"a cut sequence", "end \xE2\x82", "end \xEF\xBF\xBD\xEF\xBF\xBD", "bytes that are not UTF-8 became U+FFFD",
         "malformed UTF-8 at byte 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const XmlSafeText::Mended mended = XmlSafeText::Mend(c.text);
        EXPECT_EQ(mended.text, c.mended);
        EXPECT_EQ(mended.changes, c.changes);
        EXPECT_EQ(XmlSafeText::Problem(c.text), c.problem);
        // What is mended goes as it is.
        EXPECT_EQ(XmlSafeText::Problem(mended.text), "");
        EXPECT_EQ(XmlSafeText::Mend(mended.text).changes, "");
    }
}
