#ifndef QN_EXPORT_COUNTRYNAMES_H
#define QN_EXPORT_COUNTRYNAMES_H

#include <string>

namespace QN {
class CountryDefinition;
class DataElementManager;
} // namespace QN

// The names by which a text may name a country of the catalogue's list: its label, and its
// name in each of the catalogue's content languages and in the country's own main language
// ("España", "Spanien", "Spain"), compared without regard to case. The names are made once
// for each set of active languages and shared by all threads.
class CountryNames {
public:
    // The country of the list that the text names, or null.
    static const QN::CountryDefinition* Find(const std::string& text, QN::DataElementManager& elements);
    // Whether the text names this country: one of its names, or its two- or three-letter code.
    static bool Names(const std::string& text, const QN::CountryDefinition& country,
                      QN::DataElementManager& elements);
};

#endif
