/*
 * Pins down how column texts turn into numbers, flags and dates, and back. The numeric cases go
 * through one helper that turns a thrown cast error into a plain yes or no, so tables and single
 * checks can state accepted and refused texts alike. The date cases drive DatabaseDateTime both
 * ways: parts to fixed-width texts, and those texts, full or shortened by lost zeros, back to
 * parts. A refused text has to leave the object as it was.
 */
#include "model/values/NumberText.h"
#include "database/ColumnText.h"
#include "database/DatabaseDateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

// value is compared only when converts is true; the 0 in the refused rows is a filler.
struct ConversionCase {
    const char* text;
    bool converts;
    long value;
};

// Runs read on text and reports whether it converted; a failure must be "bad cast".
template <typename T>
bool Converts(const std::function<T(const std::string&)>& read, const std::string& text, T& out)
{
    // Only std::bad_cast counts as a refusal. Another exception type escapes and fails the test,
    // and out keeps its old value when read throws. Callers have to name T, since it cannot be
    // deduced from a plain function passed as a std::function.
    try {
        out = read(text);
        return true;
    } catch (const std::bad_cast& e) {
        EXPECT_STREQ(e.what(), "bad cast") << text;
        return false;
    }
}

} // namespace

TEST(ColumnText, IntegerReadsAllowBlanksAroundTheNumberOnly)
{
    const ConversionCase cases[] = {
        {"12", true, 12},   {" 12", true, 12},  {"12 ", true, 12}, {"  -7  ", true, -7},
        {"0", true, 0},     {"12a", false, 0},  {"", false, 0},    {" ", false, 0},
        {"1.5", false, 0},  {"1 2", false, 0},  {"a12", false, 0}, {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        // Fresh variables for each row, so a result left by an earlier row cannot make a later one
        // pass.
        int i = 0;
        long l = 0;
        short s = 0;
        EXPECT_EQ(Converts<int>(QN::TextToInt, c.text, i), c.converts) << c.text;
        EXPECT_EQ(Converts<long>(QN::TextToLong, c.text, l), c.converts) << c.text;
        EXPECT_EQ(Converts<short>(QN::TextToShort, c.text, s), c.converts) << c.text;
        if (c.converts) {
            EXPECT_EQ(i, c.value);
            EXPECT_EQ(l, c.value);
            EXPECT_EQ(s, c.value);
        }
    }
}

TEST(ColumnText, RangeOfEachTargetType)
{
    short s = 0;
    int i = 0;
    long l = 0;
    unsigned u = 0;
    // Both sides of the limit are tried: 32767 is the largest 16-bit value and 32768 the first
    // that must be refused, not wrapped to -32768.
    EXPECT_TRUE(Converts<short>(QN::TextToShort, "32767", s));
    EXPECT_FALSE(Converts<short>(QN::TextToShort, "32768", s));
    EXPECT_FALSE(Converts<short>(QN::TextToShort, "-40000", s));
    EXPECT_FALSE(Converts<int>(QN::TextToInt, "2147483648", i));
    // Ids are 64 bits: beyond the 32-bit range they still read.
    EXPECT_TRUE(Converts<long>(QN::TextToLong, "5000000000", l));
    // The literal and the read both need a 64-bit long; 5000000000 is above 4294967295, so a
    // detour through 32 bits would show here.
    EXPECT_EQ(l, 5000000000L);
    EXPECT_FALSE(Converts<long>(QN::TextToLong, "99999999999999999999", l));
    EXPECT_TRUE(Converts<unsigned>(QN::TextToUnsigned, "4294967295", u));
    EXPECT_EQ(u, 4294967295u);
    // The C function strtoul takes "-1" and wraps it to its largest value, so an unsigned read has
    // to refuse the sign itself.
    EXPECT_FALSE(Converts<unsigned>(QN::TextToUnsigned, "-1", u));
    EXPECT_FALSE(Converts<unsigned>(QN::TextToUnsigned, "4294967296", u));
}

TEST(ColumnText, RealReads)
{
    double d = 0;
    EXPECT_TRUE(Converts<double>(QN::TextToDouble, "0.500000", d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_TRUE(Converts<double>(QN::TextToDouble, " -12.25 ", d));
    EXPECT_DOUBLE_EQ(d, -12.25);
    EXPECT_TRUE(Converts<double>(QN::TextToDouble, "3", d));
    EXPECT_DOUBLE_EQ(d, 3.0);
    EXPECT_FALSE(Converts<double>(QN::TextToDouble, "", d));
    EXPECT_FALSE(Converts<double>(QN::TextToDouble, "1.5x", d));
    // The decimal sign is the point; a comma is trailing rubbish and must not end the number
    // quietly at 1.
    EXPECT_FALSE(Converts<double>(QN::TextToDouble, "1,5", d));
}

TEST(ColumnText, FlagsAreExactlyY)
{
    EXPECT_STREQ(QN::BoolToYesNo(true), "Y");
    EXPECT_STREQ(QN::BoolToYesNo(false), "N");
    EXPECT_TRUE(QN::YesNoToBool("Y"));
    // Unlike the number reads, a flag tolerates no blanks and no other case, and an unexpected
    // text gives false instead of an exception.
    for (const char* text : {"N", "y", "YES", "Y ", " Y", "", "1", "true"})
        EXPECT_FALSE(QN::YesNoToBool(text)) << text;
}

// A default object holds real numbers, 9999 and 99, and not DateTime::Unknown, although both
// states produce the same texts.
TEST(DatabaseDateTime, DefaultIsAllNinesAsPlainNumbers)
{
    const DatabaseDateTime d;
    EXPECT_EQ(d.GetYear(), 9999);
    EXPECT_EQ(d.GetMonth(), 99);
    EXPECT_EQ(d.GetSecond(), 99);
    EXPECT_EQ(d.GetDatabaseDateText(), "99999999");
    EXPECT_EQ(d.GetDatabaseTimeText(), "999999");
}

TEST(DatabaseDateTime, TextsOfKnownAndUnknownParts)
{
    struct Case {
        DateTime value;
        const char* date;
        const char* time;
    };
    // An unknown part is written as nines over its full width and the known parts stay: unknown
    // year, 10, 13 gives "99991013", and 12, unknown minute, 59 gives "129959". Year 812 is padded
    // to "0812" so that the parts keep their positions.
    const Case cases[] = {
        {DateTime(DateTime::Unknown), "99999999", "999999"},
        {DateTime(2004, 10, 13, 9, 5, 0), "20041013", "090500"},
        {DateTime(DateTime::Unknown, 10, 13, 12, DateTime::Unknown, 59), "99991013", "129959"},
        {DateTime(2004, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown,
                  DateTime::Unknown, DateTime::Unknown),
         "20049999", "999999"},
        {DateTime(812, 1, 2, 0, 0, 0), "08120102", "000000"},
    };
    for (const auto& c : cases) {
        const DatabaseDateTime d(c.value);
        EXPECT_EQ(d.GetDatabaseDateText(), c.date);
        EXPECT_EQ(d.GetDatabaseTimeText(), c.time);
        // Reading the texts back gives the parts again, unknown ones included.
        DatabaseDateTime back;
        back.SetDateFromFixedText(c.date);
        back.SetTimeFromFixedText(c.time);
        EXPECT_EQ(back.GetYear(), c.value.GetYear()) << c.date;
        EXPECT_EQ(back.GetMonth(), c.value.GetMonth()) << c.date;
        EXPECT_EQ(back.GetDay(), c.value.GetDay()) << c.date;
        EXPECT_EQ(back.GetHour(), c.value.GetHour()) << c.time;
        EXPECT_EQ(back.GetMinute(), c.value.GetMinute()) << c.time;
        EXPECT_EQ(back.GetSecond(), c.value.GetSecond()) << c.time;
    }
}

TEST(DatabaseDateTime, ParsesTheFixedTexts)
{
    DatabaseDateTime d;
    d.SetDateFromFixedText("20041013");
    EXPECT_EQ(d.GetYear(), 2004);
    EXPECT_EQ(d.GetMonth(), 10);
    EXPECT_EQ(d.GetDay(), 13);
    // Only the date changed: the time keeps the default's plain 99.
    EXPECT_EQ(d.GetHour(), 99);

    // Reading nines is not the same as the default state: each part made of nines becomes Unknown.
    // The unary plus hands EXPECT_EQ a plain value, because the macro binds its arguments by
    // reference.
    d.SetDateFromFixedText("99999999");
    EXPECT_EQ(d.GetYear(), +DateTime::Unknown);
    EXPECT_EQ(d.GetMonth(), +DateTime::Unknown);
    EXPECT_EQ(d.GetDay(), +DateTime::Unknown);

    // The parts are judged one by one, so 99 in the middle makes only the minute unknown.
    d.SetTimeFromFixedText("129959");
    EXPECT_EQ(d.GetHour(), 12);
    EXPECT_EQ(d.GetMinute(), +DateTime::Unknown);
    EXPECT_EQ(d.GetSecond(), 59);
}

TEST(DatabaseDateTime, NumericColumnTextsLoseLeadingZeros)
{
    // An INTEGER column gives 093000 back as 93000 and 08120102 as 8120102.
    DatabaseDateTime d;
    // Short texts are split from the right: 93000 gives second 00, minute 30 and hour 9. Splitting
    // from the left would read hour 93.
    d.SetTimeFromFixedText("93000");
    EXPECT_EQ(d.GetHour(), 9);
    EXPECT_EQ(d.GetMinute(), 30);
    EXPECT_EQ(d.GetSecond(), 0);
    d.SetTimeFromFixedText("0");
    EXPECT_EQ(d.GetHour(), 0);
    EXPECT_EQ(d.GetSecond(), 0);
    // The last four digits are month and day, 01 and 02, and what remains in front, 812, is the
    // year.
    d.SetDateFromFixedText("8120102");
    EXPECT_EQ(d.GetYear(), 812);
    EXPECT_EQ(d.GetMonth(), 1);
    EXPECT_EQ(d.GetDay(), 2);
}

TEST(DatabaseDateTime, MalformedTextsFailWithBadCast)
{
    // The texts with a leading blank or minus are eight characters long, so a length check alone
    // would let them through, and so would an integer read that allows blanks and a sign. Here
    // each character has to be a digit.
    for (const char* text : {"", "2004-10-13", "200410131", "2004101a", " 2004101", "-2004101"}) {
        DatabaseDateTime d;
        try {
            d.SetDateFromFixedText(text);
            // Reached only when no exception came; the try block is written out so that the
            // message can be checked too.
            ADD_FAILURE() << "date accepted: " << text;
        } catch (const std::bad_cast& e) {
            EXPECT_STREQ(e.what(), "bad cast");
        }
        // A failed read changes nothing.
        EXPECT_EQ(d.GetDatabaseDateText(), "99999999");
    }
    // Six digits is the limit for a time, so the seven of "1200001" are refused, not cut.
    for (const char* text : {"", "12:00:00", "1200001", "12a000"}) {
        DatabaseDateTime d;
        EXPECT_THROW(d.SetTimeFromFixedText(text), QN::BadCast) << text;
        EXPECT_EQ(d.GetDatabaseTimeText(), "999999");
    }
}
