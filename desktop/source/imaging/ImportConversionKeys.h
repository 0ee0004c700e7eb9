#ifndef QN_IMAGING_IMPORTCONVERSIONKEYS_H
#define QN_IMAGING_IMPORTCONVERSIONKEYS_H

#include <string>
#include <vector>

// The conversion settings of the formats read over outside libraries: for each, the
// configuration key that says whether an imported file is kept ("Not set") or converted to
// PNG or JPEG, the label of its row on the File format page, and the format values
// ("MetadataTechnicalFormat" XML values) it applies to. Every camera RAW format shares one.
class ImportConversionKeys {
public:
    struct Entry {
        const char* key;
        const char* labelKey;
        std::vector<std::string> formats;
    };

    static const std::vector<Entry>& All();
    // The key for a format value, or an empty text for a format without one of these settings.
    static std::string KeyOf(const std::string& formatValue);
};

#endif
