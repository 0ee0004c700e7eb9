/*
 * Reads column texts as numbers through the NumberText parsers, one per target type, and turns
 * flags into column texts and back.
 */
#include "database/ColumnText.h"

#include "model/values/NumberText.h"

namespace QN {

long TextToLong(const std::string& text) { return StringToLong(text); }
int TextToInt(const std::string& text) { return StringToInt(text); }
short TextToShort(const std::string& text) { return StringToShort(text); }
unsigned TextToUnsigned(const std::string& text) { return StringToUnsigned(text); }
double TextToDouble(const std::string& text) { return StringToDouble(text); }

const char* BoolToYesNo(bool value) { return value ? "Y" : "N"; }
// "y" or "Y " reads as false.
bool YesNoToBool(const std::string& text) { return text == "Y"; }

} // namespace QN
