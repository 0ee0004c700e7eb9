#ifndef QN_DATABASE_COLUMNTEXT_H
#define QN_DATABASE_COLUMNTEXT_H

#include <string>

// Conversions between column texts and values, used by every row callback. A number must fill
// the text apart from blanks before and after it and fit the target type; otherwise the read
// throws QN::BadCast ("bad cast", a std::bad_cast).
namespace QN {

long TextToLong(const std::string& text);   // ids
int TextToInt(const std::string& text);     // counts, plain integers, option codes
short TextToShort(const std::string& text); // country and language codes
unsigned TextToUnsigned(const std::string& text); // file sizes, per-group counts
double TextToDouble(const std::string& text);     // reals

// Flags: "Y" for true, "N" for false; only the exact text "Y" reads as true.
const char* BoolToYesNo(bool value);
bool YesNoToBool(const std::string& text);

} // namespace QN

#endif
