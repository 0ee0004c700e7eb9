/*
 * Holds a date and time as six separate parts, each of which may be Unknown, and converts, checks
 * and compares them. The display text drops unknown parts or shows stars, while the fixed text
 * keeps its width by writing nines. Parts are stored without a check that they form a real date,
 * so callers ask IsValid or IsCompleteDate afterwards. Day counts rest on the calendar functions
 * at the end, which take plain numbers. The clock source and its mutex are shared by the whole
 * process.
 */
#include "model/values/DateTime.h"

#include "model/values/NumberText.h"

#include <cstdio>
#include <mutex>

namespace {

// A local static is built on first use, so a DateTime made during the static initialisation of
// another source file can already read the clock.
std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

DateTime::ClockSource& Clock()
{
    static DateTime::ClockSource source;
    return source;
}

std::string TwoDigitsOrStars(int v)
{
    if (v == DateTime::Unknown)
        return "**";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Lenient read of one part: stored only when it converts and lies in range.
void ReadPart(const std::string& piece, int low, int high, int& part)
{
    try {
        const int v = QN::StringToInt(piece);
        if (v >= low && v <= high)
            part = v;
    } catch (const QN::BadCast&) {
    }
}

} // namespace

DateTime::DateTime()
    : m_year(Unknown), m_month(Unknown), m_day(Unknown), m_hour(Unknown), m_minute(Unknown),
      m_second(Unknown)
{
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second)
    : m_year(year), m_month(month), m_day(day), m_hour(hour), m_minute(minute), m_second(second)
{
}

// Any argument other than Now leaves all six parts unknown.
DateTime::DateTime(int what) : DateTime()
{
    if (what == Now)
        SetToNow();
}

DateTime::DateTime(const std::string& dateText, const std::string& timeText) : DateTime()
{
    ParseFixedDate(dateText);
    ParseFixedTime(timeText);
}

DateTime::~DateTime() = default;

// The text stops at the first unknown part after a known year: 2004 and May give "2004-05", and a
// day without a month is dropped. Without a year, May alone gives "****-05-**". With no part known
// the text is empty.
std::string DateTime::GetDateText() const
{
    char buf[64];
    if (m_year != Unknown && m_month != Unknown && m_day != Unknown) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", m_year, m_month, m_day);
        return buf;
    }
    if (m_year != Unknown && m_month != Unknown) {
        std::snprintf(buf, sizeof buf, "%04d-%02d", m_year, m_month);
        return buf;
    }
    if (m_year != Unknown) {
        std::snprintf(buf, sizeof buf, "%04d", m_year);
        return buf;
    }
    if (m_month == Unknown && m_day == Unknown)
        return std::string();
    return "****-" + TwoDigitsOrStars(m_month) + "-" + TwoDigitsOrStars(m_day);
}

std::string DateTime::GetDateValueText() const { return GetDateFixedText(); }

// A negative part becomes nines, so 2004 and May with a negative day give "2004-05-99".
std::string DateTime::GetDateFixedText() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", m_year < 0 ? 9999 : m_year,
                  m_month < 0 ? 99 : m_month, m_day < 0 ? 99 : m_day);
    return buf;
}

// Takes exactly ten characters and skips the separators at positions 4 and 7 unchecked. The parts
// are read independently: "2004-13-05" sets year and day but keeps the old month. Zero is accepted
// here, though IsDateValid rejects a zero month or day.
void DateTime::SetDateFromText(const std::string& text)
{
    if (text.size() != 10)
        return;
    ReadPart(text.substr(0, 4), 0, 5000, m_year);
    ReadPart(text.substr(5, 2), 0, 12, m_month);
    ReadPart(text.substr(8, 2), 0, 31, m_day);
}

void DateTime::SetDateFromFixedText(const std::string& text) { ParseFixedDate(text); }

// Stricter and looser than SetDateFromText: a conversion error goes to the caller, leaving the
// parts already read in place, but ranges are not tested and text after the tenth character is
// ignored. Shorter text changes nothing.
void DateTime::ParseFixedDate(const std::string& text)
{
    if (text.size() < 10)
        return;
    m_year = QN::StringToInt(text.substr(0, 4));
    m_month = QN::StringToInt(text.substr(5, 2));
    m_day = QN::StringToInt(text.substr(8, 2));
}

std::string DateTime::GetTimeText() const
{
    if (m_hour == Unknown && m_minute == Unknown && m_second == Unknown)
        return std::string();
    return TwoDigitsOrStars(m_hour) + ":" + TwoDigitsOrStars(m_minute) + ":" +
           TwoDigitsOrStars(m_second);
}

std::string DateTime::GetTimeValueText() const { return GetTimeFixedText(); }

// Has the same width for every time in range, with 99 for a negative part.
std::string DateTime::GetTimeFixedText() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", m_hour < 0 ? 99 : m_hour,
                  m_minute < 0 ? 99 : m_minute, m_second < 0 ? 99 : m_second);
    return buf;
}

// Works like SetDateFromText: exactly eight characters, and a part out of range keeps its old
// value.
void DateTime::SetTimeFromText(const std::string& text)
{
    if (text.size() != 8)
        return;
    ReadPart(text.substr(0, 2), 0, 23, m_hour);
    ReadPart(text.substr(3, 2), 0, 59, m_minute);
    ReadPart(text.substr(6, 2), 0, 59, m_second);
}

void DateTime::SetTimeFromFixedText(const std::string& text) { ParseFixedTime(text); }

void DateTime::ParseFixedTime(const std::string& text)
{
    if (text.size() < 8)
        return;
    m_hour = QN::StringToInt(text.substr(0, 2));
    m_minute = QN::StringToInt(text.substr(3, 2));
    m_second = QN::StringToInt(text.substr(6, 2));
}

// An empty source brings back the system clock.
void DateTime::SetClockSource(ClockSource source)
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    Clock() = std::move(source);
}

// The source runs while the mutex is held. It must not call SetClockSource or make a Now value
// itself, because std::mutex is not recursive and the thread would wait for itself.
void DateTime::SetToNow()
{
    std::tm local{};
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        if (Clock()) {
            local = Clock()();
        } else {
            const std::time_t now = std::time(nullptr);
            localtime_r(&now, &local);
        }
    }
    // std::tm counts years from 1900 and months from 0: 104 and 4 mean May 2004.
    m_year = local.tm_year + 1900;
    m_month = local.tm_mon + 1;
    m_day = local.tm_mday;
    m_hour = local.tm_hour;
    m_minute = local.tm_min;
    m_second = local.tm_sec;
}

bool DateTime::IsUnknown() const
{
    return m_year == Unknown && m_month == Unknown && m_day == Unknown && m_hour == Unknown &&
           m_minute == Unknown && m_second == Unknown;
}

// Parts may be missing only from the end: 14:30 without seconds passes, minutes without an hour
// fail. A wholly unknown time is valid.
bool DateTime::IsTimeValid() const
{
    if (m_hour == Unknown && (m_minute != Unknown || m_second != Unknown))
        return false;
    if (m_minute == Unknown && m_second != Unknown)
        return false;
    const bool hourOk = m_hour == Unknown || (m_hour >= 0 && m_hour <= 23);
    const bool minuteOk = m_minute == Unknown || (m_minute >= 0 && m_minute <= 59);
    const bool secondOk = m_second == Unknown || (m_second >= 0 && m_second <= 59);
    return hourOk && minuteOk && secondOk;
}

// Follows the same rule for year, month and day. The day is tested against the real length of its
// month, so 2003-02-29 fails.
bool DateTime::IsDateValid() const
{
    if (m_year == Unknown)
        return m_month == Unknown && m_day == Unknown;
    if (m_month == Unknown)
        return m_day == Unknown;
    if (m_month >= 1 && m_month <= 12) {
        if (m_day == Unknown)
            return true;
        return IsValidCalendarDate(m_day, m_month, m_year);
    }
    return false;
}

bool DateTime::IsValid() const { return IsTimeValid() && IsDateValid(); }

bool DateTime::IsCompleteDate() const
{
    return m_year != Unknown && m_month != Unknown && m_day != Unknown &&
           IsValidCalendarDate(m_day, m_month, m_year);
}

// The first differing part decides, from year down to second. An unknown part of this value,
// reached before any difference, ends the comparison with true; IsBefore answers false there.
bool DateTime::IsAfter(const DateTime& other) const
{
    const int mine[6] = {m_year, m_month, m_day, m_hour, m_minute, m_second};
    const int theirs[6] = {other.m_year, other.m_month, other.m_day,
                           other.m_hour, other.m_minute, other.m_second};
    for (int i = 0; i < 6; ++i) {
        if (mine[i] == Unknown)
            return true;
        if (mine[i] > theirs[i])
            return true;
        if (mine[i] < theirs[i])
            return false;
    }
    return false;
}

bool DateTime::IsBefore(const DateTime& other) const
{
    const int mine[6] = {m_year, m_month, m_day, m_hour, m_minute, m_second};
    const int theirs[6] = {other.m_year, other.m_month, other.m_day,
                           other.m_hour, other.m_minute, other.m_second};
    for (int i = 0; i < 6; ++i) {
        if (mine[i] == Unknown)
            return false;
        if (mine[i] < theirs[i])
            return true;
        if (mine[i] > theirs[i])
            return false;
    }
    return false;
}

// Counts calendar days; the time of day does not change the result. An incomplete date on either
// side gives 0, the same as equal dates.
int DateTime::DaysUntil(const DateTime& other) const
{
    if (!IsCompleteDate() || !other.IsCompleteDate())
        return 0;
    // The swapped call cannot swap again, since both comparisons are decided at the same part, so
    // the recursion is one level deep.
    if (other.IsBefore(*this))
        return -other.DaysUntil(*this);
    if (m_year == other.m_year)
        return DayOfYear(other.m_day, other.m_month, other.m_year) -
               DayOfYear(m_day, m_month, m_year);
    // Rest of the first year, then the full years between, then the days into the last. From
    // 2003-12-30 to 2004-01-02: 365 - 364 = 1, no year between, plus 2 gives 3.
    int days = DaysInYear(m_year) - DayOfYear(m_day, m_month, m_year);
    for (int y = m_year + 1; y < other.m_year; ++y)
        days += DaysInYear(y);
    return days + DayOfYear(other.m_day, other.m_month, other.m_year);
}

// 2000 is a leap year, 1900 is not.
bool DateTime::IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int DateTime::DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

int DateTime::DaysInMonth(int month, int year)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

// The month is checked before DaysInMonth is asked, which returns 0 for a month outside 1 to 12.
bool DateTime::IsValidCalendarDate(int day, int month, int year)
{
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > 5000)
        return false;
    return day <= DaysInMonth(month, year);
}

// 1 January is day 1; 1 March 2004 is 1 + 31 + 29 = 61. An impossible date gives 0, which no real
// date yields.
int DateTime::DayOfYear(int day, int month, int year)
{
    if (!IsValidCalendarDate(day, month, year))
        return 0;
    int total = day;
    for (int m = 1; m < month; ++m)
        total += DaysInMonth(m, year);
    return total;
}
