/*
 * Converts text to numbers and back with the standard character conversions, which ignore the
 * locale. The integer reads share one path: ReadInteger parses into 64 bits, then Narrow checks
 * the range of the target type. StringToDouble scans for itself but treats surrounding blanks and
 * leftover characters alike.
 */
#include "model/values/NumberText.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <limits>

namespace QN {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a signed 64-bit integer that fills the text apart from surrounding blanks.
long long ReadInteger(const std::string& text, bool allowSign)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        if (!allowSign && *p == '-')
            throw BadCast();
        negative = (*p == '-');
        ++p;
    }
    // Empty or blank text, a lone sign and a second sign all stop here: "+-5" fails at the '-'.
    if (p == end || *p < '0' || *p > '9')
        throw BadCast();
    unsigned long long magnitude = 0;
    auto res = std::from_chars(p, end, magnitude);
    if (res.ec != std::errc())
        throw BadCast();
    p = res.ptr;
    while (p < end && IsBlank(*p))
        ++p;
    if (p != end)
        throw BadCast();
    if (negative) {
        // The magnitude of LLONG_MIN is one more than LLONG_MAX, so it is returned by name:
        // negating it as a signed value would overflow.
        if (magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1ULL)
            throw BadCast();
        return magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1ULL
                   ? LLONG_MIN
                   : -static_cast<long long>(magnitude);
    }
    if (magnitude > static_cast<unsigned long long>(LLONG_MAX))
        throw BadCast();
    return static_cast<long long>(magnitude);
}

template <typename T> T Narrow(long long v)
{
    // "70000" gets through ReadInteger but fails here for a 16-bit short.
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max()))
        throw BadCast();
    return static_cast<T>(v);
}

} // namespace

int StringToInt(const std::string& text) { return Narrow<int>(ReadInteger(text, true)); }
long StringToLong(const std::string& text) { return Narrow<long>(ReadInteger(text, true)); }
short StringToShort(const std::string& text) { return Narrow<short>(ReadInteger(text, true)); }
unsigned StringToUnsigned(const std::string& text)
{
    return Narrow<unsigned>(ReadInteger(text, true));
}

double StringToDouble(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && IsBlank(*p))
        ++p;
    // from_chars takes a leading minus but no plus, so the plus is stepped over by hand.
    if (p < end && *p == '+')
        ++p;
    if (p == end)
        throw BadCast();
    double value = 0;
    auto res = std::from_chars(p, end, value, std::chars_format::general);
    if (res.ec != std::errc())
        throw BadCast();
    p = res.ptr;
    while (p < end && IsBlank(*p))
        ++p;
    if (p != end)
        throw BadCast();
    return value;
}

std::string IntToText(long value)
{
    // A 64-bit long needs at most 20 characters, sign included, so the conversion cannot run out
    // of room.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace QN
