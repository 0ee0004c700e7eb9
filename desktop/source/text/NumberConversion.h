#ifndef QN_UI_NUMBERCONVERSION_H
#define QN_UI_NUMBERCONVERSION_H

#include <string>

// Value-to-text conversions of the windows, in the C locale whatever the environment says.
// A failure throws QN::BadCast (a std::bad_cast whose text is "bad cast").

// The decimal text, with a minus sign for negatives: -15 gives "-15".
std::string IntToString(int value);

// What a standard stream writes with its default settings: six significant digits, fixed or
// exponent notation, whichever is shorter (0.5 gives "0.5", 1234567.0 gives "1.23457e+06").
// Use it for display only; the text of a real value that must read back exactly is not this.
std::string DoubleToString(double value);

// Optional blanks, an optional sign, digits, optional blanks; anything else, an empty text or a
// value beyond int throws QN::BadCast. " 42 " gives 42, "42a" throws.
int StringToInt(const std::string& text);

#endif
