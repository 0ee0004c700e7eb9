#ifndef QN_UI_RECENTCOUNTRIES_H
#define QN_UI_RECENTCOUNTRIES_H

#include <vector>

namespace QN {
class CountryDefinition;
}
using QN::CountryDefinition;
class QComboBox;

// The up to five countries last chosen as country of creation, most recent first, kept in the
// configuration keys "RecentCountry1" to "RecentCountry5" (ISO codes; empty keys skipped). A
// code that names no country gives the data-element manager's fallback country.
std::vector<CountryDefinition*> LoadRecentCountries();
// Puts the country in front of the stored list (at most five, no duplicates; all five keys are
// written). Nothing for null or the not-set country (DBCode 0).
void RememberRecentCountry(CountryDefinition* country);
// Inserts the recent countries from position on (item data: the country), then, when there was
// at least one, an empty item standing for the not-set country (null data with noItemData).
void InsertRecentCountries(QComboBox* combo, int position, bool noItemData);

#endif
