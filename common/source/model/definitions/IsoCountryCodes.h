#ifndef QN_MODEL_ISOCOUNTRYCODES_H
#define QN_MODEL_ISOCOUNTRYCODES_H

#include <string>

// The two- and three-letter country codes of ISO 3166-1: IPTC-IIM names a country by its
// three-letter code, XMP and the catalogue mostly by the two-letter one.
class IsoCountryCodes {
public:
    // The two-letter code (upper case) of a two- or three-letter code in any case; empty for
    // a code ISO 3166-1 does not have.
    static std::string Alpha2(const std::string& code);
    // The three-letter code of a two-letter one; empty when unknown.
    static std::string Alpha3(const std::string& alpha2);
};

#endif
