/*
 * Holds the fixed table that ties import formats to their conversion settings, and finds a
 * setting's key by searching that table for a format value.
 */
#include "imaging/ImportConversionKeys.h"

#include <algorithm>

const std::vector<ImportConversionKeys::Entry>& ImportConversionKeys::All()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference.
    static const std::vector<Entry> entries = {
        {"ConvertHEIF", "UISettingsHEIFConversion", {"image/heic"}},
        {"ConvertAVIF", "UISettingsAVIFConversion", {"image/avif"}},
        {"ConvertWebP", "UISettingsWebPConversion", {"image/webp"}},
        {"ConvertJXL", "UISettingsJXLConversion", {"image/jxl"}},
        {"ConvertGIF", "UISettingsGIFConversion", {"image/gif"}},
        {"ConvertRAW", "UISettingsRAWConversion",
         {"image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef", "image/x-sony-arw", "image/x-adobe-dng",
          "image/x-olympus-orf", "image/x-panasonic-rw2", "image/x-fuji-raf", "image/x-pentax-pef"}},
    };
    return entries;
}

std::string ImportConversionKeys::KeyOf(const std::string& formatValue)
{
    // The comparison is exact, including case; the first entry listing the value wins.
    for (const Entry& e : All())
        if (std::find(e.formats.begin(), e.formats.end(), formatValue) != e.formats.end())
            return e.key;
    return std::string();
}
