/*
 * Translates between numeric format codes and their text values through one table, in which Jfif
 * has no row of its own.
 */
#include "imaging/FileFormatCodes.h"

namespace {

struct CodeName {
    int code;
    const char* value;
};

const CodeName kValues[] = {
    {FileFormatCodes::Png, "image/png"},   {FileFormatCodes::Jpeg, "image/jpeg"},
    {FileFormatCodes::Bmp, "image/bmp"},   {FileFormatCodes::Tiff, "image/tiff"},
    {FileFormatCodes::Wmf, "wmf"},
};

} // namespace

bool FileFormatCodes::IsKnown(int code)
{
    return code == Bmp || code == Jfif || code == Wmf || code == Png || code == Tiff ||
           code == Jpeg;
}

int FileFormatCodes::FromFormatValue(const std::string& value)
{
    // The match is exact and case-sensitive: "image/PNG" gives -1.
    for (const CodeName& c : kValues)
        if (value == c.value)
            return c.code;
    return -1;
}

std::string FileFormatCodes::FormatValue(int code)
{
    // Jfif shares Jpeg's value, so the way back is not exact: 10 gives "image/jpeg", which
    // FromFormatValue reads as 101.
    if (code == Jfif)
        code = Jpeg;
    for (const CodeName& c : kValues)
        if (code == c.code)
            return c.value;
    return std::string();
}
