#include "text/NumberConversion.h"

#include "model/values/NumberText.h"

#include <locale>
#include <sstream>

namespace {

// Writes the value with the stream's defaults, reads it back as one word and checks that
// nothing but blanks follows.
template <typename T> std::string StreamText(T value)
{
    std::stringstream stream;
    stream.imbue(std::locale::classic());
    std::string word;
    if (!(stream << value) || !(stream >> word))
        throw QN::BadCast();
    stream >> std::ws;
    if (!stream.eof())
        throw QN::BadCast();
    return word;
}

} // namespace

std::string IntToString(int value) { return StreamText(value); }

std::string DoubleToString(double value) { return StreamText(value); }

int StringToInt(const std::string& text) { return QN::StringToInt(text); }
