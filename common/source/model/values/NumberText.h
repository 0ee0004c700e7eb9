#ifndef QN_CORE_NUMBERTEXT_H
#define QN_CORE_NUMBERTEXT_H

#include <string>
#include <typeinfo>

namespace QN {

// The conversion failure of every strict text-to-number read ("bad cast").
class BadCast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "bad cast"; }
};

// Strict decimal reads in the C locale: optional leading blanks, an optional sign, digits
// (a decimal point and fraction for reals), then nothing but blanks. Anything else, or a
// value outside the target type, throws BadCast.
int StringToInt(const std::string& text);
long StringToLong(const std::string& text);
short StringToShort(const std::string& text);
unsigned StringToUnsigned(const std::string& text);
double StringToDouble(const std::string& text);

// Locale-independent formatting.
std::string IntToText(long value);

} // namespace QN

#endif
