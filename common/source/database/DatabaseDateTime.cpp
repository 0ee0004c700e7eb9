/*
 * Converts between a DateTime and the fixed-width digit text of the catalogue's date and time
 * columns. Reading pads and checks the text, cuts it at fixed positions and maps the markers 9999
 * and 99 to unknown parts; writing puts the markers back.
 */
#include "database/DatabaseDateTime.h"

#include "model/values/NumberText.h"

#include <cstdio>

namespace {

// The digits of a fixed text, left-padded with zeros to width; anything else is a bad cast.
std::string PaddedDigits(const std::string& text, std::size_t width)
{
    if (text.empty() || text.size() > width)
        throw QN::BadCast();
    for (char c : text) {
        if (c < '0' || c > '9')
            throw QN::BadCast();
    }
    // The subtraction cannot wrap, as longer text was refused above; "90507" at width 6 becomes
    // "090507", read as 09:05:07.
    return std::string(width - text.size(), '0') + text;
}

int UnknownIf(int value, int marker) { return value == marker ? DateTime::Unknown : value; }

} // namespace

namespace QN {

// These plain numbers give the same text as unknown parts, so reading that text back yields
// unknown parts.
DatabaseDateTime::DatabaseDateTime() : DateTime(9999, 99, 99, 99, 99, 99) {}

DatabaseDateTime::DatabaseDateTime(const DateTime& other) : DateTime(other) {}

DatabaseDateTime::~DatabaseDateTime() = default;

void DatabaseDateTime::SetDateFromFixedText(const std::string& text)
{
    // Throws before any setter runs, so malformed text leaves the date unchanged.
    const std::string digits = PaddedDigits(text, 8);
    const int year = QN::StringToInt(digits.substr(0, 4));
    const int month = QN::StringToInt(digits.substr(4, 2));
    const int day = QN::StringToInt(digits.substr(6, 2));
    SetYear(UnknownIf(year, 9999));
    SetMonth(UnknownIf(month, 99));
    SetDay(UnknownIf(day, 99));
}

void DatabaseDateTime::SetTimeFromFixedText(const std::string& text)
{
    const std::string digits = PaddedDigits(text, 6);
    const int hour = QN::StringToInt(digits.substr(0, 2));
    const int minute = QN::StringToInt(digits.substr(2, 2));
    const int second = QN::StringToInt(digits.substr(4, 2));
    SetHour(UnknownIf(hour, 99));
    SetMinute(UnknownIf(minute, 99));
    SetSecond(UnknownIf(second, 99));
}

std::string DatabaseDateTime::GetDatabaseDateText() const
{
    char buf[64];
    // Zero padding keeps each part where the reader cuts: year 5, month 3, day 12 gives 00050312.
    std::snprintf(buf, sizeof buf, "%.4d%.2d%.2d", GetYear() == Unknown ? 9999 : GetYear(),
                  GetMonth() == Unknown ? 99 : GetMonth(), GetDay() == Unknown ? 99 : GetDay());
    return buf;
}

std::string DatabaseDateTime::GetDatabaseTimeText() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d%.2d%.2d", GetHour() == Unknown ? 99 : GetHour(),
                  GetMinute() == Unknown ? 99 : GetMinute(),
                  GetSecond() == Unknown ? 99 : GetSecond());
    return buf;
}

} // namespace QN
