#ifndef QN_MODEL_COUNTRYNAMES_H
#define QN_MODEL_COUNTRYNAMES_H

#include <string>

namespace QN {

class CountryDefinition;
class DataElementManager;

// The names by which a text may name a country of the catalogue's list, the one table that
// the import (a creator's or licensor's country) and the export (a location's last part)
// both read: its label; its name, short name ("UK") and variant ("Czech Republic") in each of
// the catalogue's content languages, in English and in the country's own main language
// ("España", "Spanien", "Spain", "Česko"); and the few official names files often carry
// ("United States of America"); compared without regard to case. A name two countries share
// names neither. The table is made once for each set of active languages and shared by all
// threads.
class CountryNames {
public:
    // The country of the list that the text names by one of these names or by its two- or
    // three-letter code, or null.
    static CountryDefinition* Find(const std::string& text, DataElementManager& elements);
    // The same by its names alone (a short part of a text, "JP", may be something else).
    static CountryDefinition* ByName(const std::string& text, DataElementManager& elements);
};

} // namespace QN

#endif
