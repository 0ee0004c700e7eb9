// Value-to-text conversions of the windows.

#include "model/values/NumberText.h"
#include "text/NumberConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <locale>
#include <string>
#include <typeinfo>

TEST(NumberConversion, IntegersAndRealsAsText)
{
    EXPECT_EQ(IntToString(-15), "-15");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(INT_MAX), "2147483647");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");

    // DoubleToString keeps six significant digits: 1234567 has seven and rounds to 1.23457e+06,
    // while 100000 still fits without an exponent. Trailing zeros go, so 3.0 becomes "3".
    const struct {
        double value;
        const char* text;
    } reals[] = {
        {0.5, "0.5"}, {-2.25, "-2.25"}, {100000.0, "100000"}, {1234567.0, "1.23457e+06"},
        {0.00001, "1e-05"}, {3.0, "3"},
    };
    for (const auto& r : reals)
        EXPECT_EQ(DoubleToString(r.value), r.text) << r.value;
}

namespace {

// A decimal comma and thousands groups, as many environments write numbers.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one character of value 3, not the digit '3': groups of three, so a stream
    // using this locale would write 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(NumberConversion, TextsIgnoreTheEnvironmentsNumberFormat)
{
    // The new locale owns the facet, so nothing deletes it here. The call returns the previous
    // global locale, kept for the restore below.
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    EXPECT_EQ(DoubleToString(0.5), "0.5");
    EXPECT_EQ(IntToString(1234567), "1234567");
    EXPECT_EQ(StringToInt("1234"), 1234);
    // The global locale belongs to the whole process: left in place, it would reach the tests that
    // run after this one.
    std::locale::global(old);
}

TEST(NumberConversion, StringToIntIsStrict)
{
    EXPECT_EQ(StringToInt(" 42 "), 42);
    EXPECT_EQ(StringToInt("-7"), -7);
    EXPECT_EQ(StringToInt("007"), 7);
    for (const char* bad : {"", " ", "42a", "abc", "4 2", "4.2", "99999999999", "--1"}) {
        try {
            StringToInt(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const std::bad_cast& e) {
            EXPECT_STREQ(e.what(), "bad cast") << bad;
        }
    }
}
