/*
 * Checks a date and time value whose six parts can each be unknown, and the strict text-to-number
 * reads at the end. Most tests run a table of values through the getters, so a new rule is usually
 * one more row. Two parsers are told apart: the fixed one stores what it reads and throws on text
 * that is no number, while the lenient one skips bad parts and keeps their old values. Neither
 * parser checks that the result is a real date; that is left to the validity calls. The clock is a
 * replaceable source shared by all values, so the test that sets it also puts it back.
 */
#include "model/values/DateTime.h"
#include "model/values/NumberText.h"

#include <gtest/gtest.h>

namespace {
const int U = DateTime::Unknown;
}

TEST(DateTime, DefaultAndUnknownAreAllUnknown)
{
    EXPECT_TRUE(DateTime().IsUnknown());
    EXPECT_TRUE(DateTime(DateTime::Unknown).IsUnknown());
    EXPECT_FALSE(DateTime(2001, U, U, U, U, U).IsUnknown());
}

TEST(DateTime, DisplayAndFixedTexts)
{
    // The display text stops at the first unknown part after a known year, so 2004 with day 17 but
    // no month shows just "2004". Without a year, unknown parts become asterisks, and a wholly
    // unknown date or time is empty. The fixed text keeps its width by writing nines for unknown
    // parts.
    struct Case {
        DateTime value;
        const char* date;
        const char* time;
        const char* fixedDate;
        const char* fixedTime;
    } cases[] = {
        {DateTime(2004, 2, 29, 14, 5, 9), "2004-02-29", "14:05:09", "2004-02-29", "14:05:09"},
        {DateTime(2004, 2, U, U, U, U), "2004-02", "", "2004-02-99", "99:99:99"},
        {DateTime(2004, U, 17, U, U, U), "2004", "", "2004-99-17", "99:99:99"},
        {DateTime(U, 5, U, 14, U, U), "****-05-**", "14:**:**", "9999-05-99", "14:99:99"},
        {DateTime(U, U, 3, U, 30, U), "****-**-03", "**:30:**", "9999-99-03", "99:30:99"},
        {DateTime(), "", "", "9999-99-99", "99:99:99"},
        {DateTime(7, 1, 2, 0, 0, 0), "0007-01-02", "00:00:00", "0007-01-02", "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.GetDateText(), c.date);
        EXPECT_EQ(c.value.GetTimeText(), c.time);
        EXPECT_EQ(c.value.GetDateFixedText(), c.fixedDate);
        EXPECT_EQ(c.value.GetTimeFixedText(), c.fixedTime);
        EXPECT_EQ(c.value.GetDateValueText(), c.fixedDate);
        EXPECT_EQ(c.value.GetTimeValueText(), c.fixedTime);
    }
}

TEST(DateTime, FixedParseStoresNinesAndPropagatesFailures)
{
    // The nines written for unknown parts are read back as plain numbers, not as Unknown. A wholly
    // unknown date sent through the fixed text therefore returns as month 99, which is not valid.
    DateTime d;
    d.SetDateFromFixedText("9999-99-99");
    d.SetTimeFromFixedText("99:99:99");
    EXPECT_EQ(d.GetYear(), 9999);
    EXPECT_EQ(d.GetMonth(), 99);
    EXPECT_EQ(d.GetSecond(), 99);
    EXPECT_FALSE(d.IsDateValid());

    DateTime e(2001, 1, 1, 1, 1, 1);
    e.SetDateFromFixedText("2001-01");  // too short: unchanged
    e.SetTimeFromFixedText("12:00");
    EXPECT_EQ(e.GetDateText(), "2001-01-01");
    EXPECT_EQ(e.GetTimeText(), "01:01:01");

    // Parts are stored one by one as they are read: 1999 is already in place when "xx" throws, and
    // the month and day are not reached.
    DateTime f;
    EXPECT_THROW(f.SetDateFromFixedText("1999-xx-01"), std::bad_cast);
    EXPECT_EQ(f.GetYear(), 1999);  // parts before the failure keep their values
    EXPECT_EQ(f.GetMonth(), U);

    DateTime g("2003-04-05", "06:07:08");
    EXPECT_EQ(g.GetDateText(), "2003-04-05");
    EXPECT_EQ(g.GetTimeText(), "06:07:08");
}

TEST(DateTime, LenientParse)
{
    struct Case {
        const char* text;
        int year, month, day;
    } dates[] = {
        {"2001-05-17", 2001, 5, 17},
        {"2001-xx-17", 2001, 9, 17},   // month keeps its old value
        {"2001-05-1", 1000, 9, 9},     // 9 characters: nothing changes
        {"5001-13-32", 1000, 9, 9},    // every part out of range
        {"0000-00-00", 0, 0, 0},       // zero is in range for the lenient parse
        {"  12-05-17", 12, 5, 17},
    };
    for (const auto& c : dates) {
        // Starts from 1000-09-09 so that a part left alone shows up as its old value, distinct
        // from anything in the texts.
        DateTime d(1000, 9, 9, U, U, U);
        d.SetDateFromText(c.text);
        EXPECT_EQ(d.GetYear(), c.year) << c.text;
        EXPECT_EQ(d.GetMonth(), c.month) << c.text;
        EXPECT_EQ(d.GetDay(), c.day) << c.text;
    }
    DateTime t(U, U, U, 1, 2, 3);
    // Each part is judged by itself: hour 24 and minute 60 are out of range and keep 1 and 2,
    // while second 59 is stored.
    t.SetTimeFromText("24:60:59");
    EXPECT_EQ(t.GetHour(), 1);
    EXPECT_EQ(t.GetMinute(), 2);
    EXPECT_EQ(t.GetSecond(), 59);
    // One character short of hh:mm:ss, so even the good hour 23 is not taken.
    t.SetTimeFromText("23:59:5");
    EXPECT_EQ(t.GetHour(), 1);
}

TEST(DateTime, Validity)
{
    // Parts must be known from the largest down: a month needs its year, a day its month, a minute
    // its hour. Wholly unknown counts as valid. The year's range matters once month and day are
    // given, so 5001-01-01 fails although 5001 alone passes. 1900 is no leap year, 2000 is.
    struct Case {
        DateTime value;
        bool date, time;
    } cases[] = {
        {DateTime(2000, 2, 29, U, U, U), true, true},
        {DateTime(2004, 2, 29, U, U, U), true, true},
        {DateTime(2003, 2, 29, U, U, U), false, true},
        {DateTime(1900, 2, 29, U, U, U), false, true},
        {DateTime(5001, 1, 1, U, U, U), false, true},
        {DateTime(0, 1, 1, U, U, U), false, true},
        {DateTime(5001, U, U, U, U, U), true, true},  // a lone year is not range-checked
        {DateTime(2001, U, 5, U, U, U), false, true},
        {DateTime(U, 5, U, U, U, U), false, true},
        {DateTime(2001, 13, U, U, U, U), false, true},
        {DateTime(2001, 4, 31, U, U, U), false, true},
        {DateTime(U, U, U, U, 5, U), true, false},
        {DateTime(U, U, U, 5, U, 7), true, false},
        {DateTime(U, U, U, 24, U, U), true, false},
        {DateTime(U, U, U, 23, 59, 59), true, true},
        {DateTime(U, U, U, 23, 60, U), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.IsDateValid(), c.date) << c.value.GetDateFixedText();
        EXPECT_EQ(c.value.IsTimeValid(), c.time) << c.value.GetTimeFixedText();
        EXPECT_EQ(c.value.IsValid(), c.date && c.time);
    }
    EXPECT_TRUE(DateTime(2004, 2, 29, U, U, U).IsCompleteDate());
    EXPECT_FALSE(DateTime(2004, 2, U, U, U, U).IsCompleteDate());
}

TEST(DateTime, CalendarHelpers)
{
    // DaysInMonth takes month then year, DayOfYear day, month, year. Impossible input gives 0
    // instead of throwing. 1 March 2003 is 31 + 28 + 1 = 60.
    EXPECT_EQ(DateTime::DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DateTime::DaysInMonth(13, 2000), 0);
    EXPECT_EQ(DateTime::DaysInYear(2004), 366);
    EXPECT_EQ(DateTime::DayOfYear(31, 12, 2004), 366);
    EXPECT_EQ(DateTime::DayOfYear(1, 3, 2003), 60);
    EXPECT_EQ(DateTime::DayOfYear(30, 2, 2003), 0);
}

TEST(DateTime, Comparisons)
{
    // The later day carries the earlier hour, so the date has to decide before the time is looked
    // at.
    const DateTime a(2001, 5, 3, 10, 0, 0);
    const DateTime b(2001, 5, 4, 9, 0, 0);
    EXPECT_TRUE(b.IsAfter(a));
    EXPECT_FALSE(a.IsAfter(b));
    EXPECT_TRUE(a.IsBefore(b));
    EXPECT_FALSE(b.IsBefore(a));
    EXPECT_FALSE(a.IsAfter(a));
    EXPECT_FALSE(a.IsBefore(a));
    // The two sides are not symmetric: an unknown year in the value asked makes it later even than
    // 9999, whereas an unknown part in the argument compares as a low number.
    const DateTime noYear(U, 1, 1, 0, 0, 0);
    EXPECT_TRUE(noYear.IsAfter(a));
    EXPECT_TRUE(noYear.IsAfter(DateTime(9999, 12, 31, 0, 0, 0)));
    EXPECT_FALSE(noYear.IsBefore(a));
    // The other value's unknown part counts as the number -2.
    EXPECT_TRUE(a.IsAfter(DateTime(2001, U, 1, 0, 0, 0)));
}

TEST(DateTime, DaysUntil)
{
    // The count is signed, and an incomplete or impossible date on either side gives 0. From
    // 2004-01-01 to 2005-01-01 is 366 because 2004 is a leap year.
    struct Case {
        DateTime from, to;
        int days;
    } cases[] = {
        {DateTime(2003, 12, 31, U, U, U), DateTime(2004, 1, 1, U, U, U), 1},
        {DateTime(2004, 1, 1, U, U, U), DateTime(2003, 12, 31, U, U, U), -1},
        {DateTime(2004, 1, 1, U, U, U), DateTime(2005, 1, 1, U, U, U), 366},
        {DateTime(2001, 3, 1, U, U, U), DateTime(2001, 3, 15, U, U, U), 14},
        {DateTime(2000, 1, 1, U, U, U), DateTime(2003, 1, 1, U, U, U), 366 + 365 + 365},
        {DateTime(2004, 1, U, U, U, U), DateTime(2005, 1, 1, U, U, U), 0},
        {DateTime(2004, 1, 1, U, U, U), DateTime(2005, 2, 30, U, U, U), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.from.DaysUntil(c.to), c.days) << c.from.GetDateText() << " " << c.to.GetDateText();
}

TEST(DateTime, NowComesFromTheClockSeam)
{
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
    DateTime::SetClockSource([] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 11;
        t.tm_mday = 18;
        t.tm_hour = 9;
        t.tm_min = 30;
        t.tm_sec = 5;
        return t;
    });
    const DateTime now(DateTime::Now);
    // The time was taken when the value was built, so the source can be reset before the checks.
    // With a null source, Now still yields a complete date.
    DateTime::SetClockSource(nullptr);
    EXPECT_EQ(now.GetDateText(), "2026-12-18");
    EXPECT_EQ(now.GetTimeText(), "09:30:05");
    EXPECT_TRUE(DateTime(DateTime::Now).IsCompleteDate());
}

TEST(NumberText, StrictReads)
{
    EXPECT_EQ(QN::StringToInt(" 12"), 12);
    EXPECT_EQ(QN::StringToInt("12 "), 12);
    EXPECT_EQ(QN::StringToInt("-7"), -7);
    // Blanks around a number are accepted, but not a blank alone, a sign without digits or
    // trailing characters. 2147483648 is one above the largest 32-bit int.
    for (const char* bad : {"12a", "", " ", "1.5", "+", "2147483648"})
        EXPECT_THROW(QN::StringToInt(bad), QN::BadCast) << bad;
    // Too large for an int, so this needs a 64-bit long.
    EXPECT_EQ(QN::StringToLong("4000000000"), 4000000000L);
    EXPECT_THROW(QN::StringToShort("40000"), QN::BadCast);
    // A negative text is refused rather than wrapped round to a large unsigned number.
    EXPECT_THROW(QN::StringToUnsigned("-1"), QN::BadCast);
    EXPECT_DOUBLE_EQ(QN::StringToDouble(" 48.5 "), 48.5);
    EXPECT_DOUBLE_EQ(QN::StringToDouble("-0.25"), -0.25);
    EXPECT_THROW(QN::StringToDouble("48,5"), QN::BadCast);
    try {
        QN::StringToInt("x");
    } catch (const std::bad_cast& e) {
        EXPECT_STREQ(e.what(), "bad cast");
    }
}
