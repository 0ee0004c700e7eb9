#ifndef QN_CORE_DATETIME_H
#define QN_CORE_DATETIME_H

#include <ctime>
#include <functional>
#include <string>

// A date and time of which every part may be unknown (-2): catalogue data is often known only
// in part. Two text forms: the display form shows unknown parts as stars, the fixed form
// writes them as nines.
class DateTime {
public:
    static constexpr int Unknown = -2;
    static constexpr int Now = -3;

    DateTime();
    DateTime(int year, int month, int day, int hour, int minute, int second);
    DateTime(const DateTime& other) = default;
    // Unknown: all parts unknown; Now: the local clock.
    explicit DateTime(int what);
    // Base fixed parsers of both texts (used by the saved-search reader).
    DateTime(const std::string& dateText, const std::string& timeText);
    DateTime& operator=(const DateTime& other) = default;
    virtual ~DateTime();

    virtual std::string GetDateText() const;
    virtual std::string GetDateValueText() const;
    virtual std::string GetDateFixedText() const;
    virtual void SetDateFromText(const std::string& text);
    virtual void SetDateFromFixedText(const std::string& text);
    virtual std::string GetTimeText() const;
    virtual std::string GetTimeValueText() const;
    virtual std::string GetTimeFixedText() const;
    virtual void SetTimeFromText(const std::string& text);
    virtual void SetTimeFromFixedText(const std::string& text);

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }
    void SetYear(int v) { m_year = v; }
    void SetMonth(int v) { m_month = v; }
    void SetDay(int v) { m_day = v; }
    void SetHour(int v) { m_hour = v; }
    void SetMinute(int v) { m_minute = v; }
    void SetSecond(int v) { m_second = v; }

    void SetToNow();
    bool IsUnknown() const;
    bool IsTimeValid() const;
    bool IsDateValid() const;
    bool IsValid() const;
    bool IsCompleteDate() const;
    bool IsAfter(const DateTime& other) const;
    bool IsBefore(const DateTime& other) const;
    int DaysUntil(const DateTime& other) const;

    static bool IsLeapYear(int year);
    static int DaysInYear(int year);
    static int DaysInMonth(int month, int year);
    static bool IsValidCalendarDate(int day, int month, int year);
    static int DayOfYear(int day, int month, int year);

    // The local clock behind SetToNow; tests install a fixed broken-down local time.
    // An empty function restores the system clock.
    using ClockSource = std::function<std::tm()>;
    static void SetClockSource(ClockSource source);

protected:
    // The base fixed parsers, callable by derived classes that override the virtual ones.
    void ParseFixedDate(const std::string& text);
    void ParseFixedTime(const std::string& text);

private:
    int m_year;
    int m_month;
    int m_day;
    int m_hour;
    int m_minute;
    int m_second;
};

#endif
