#ifndef QN_UI_QNCOUNTRYLIST_H
#define QN_UI_QNCOUNTRYLIST_H

#include <vector>

namespace QN {
class CountryDefinition;
}

// The countries as the lists show them: the not-set entry (code 0) first, then the others
// in the alphabetical order of their names in the language of the labels, not in the order
// of their codes.
class QNCountryList {
public:
    static std::vector<QN::CountryDefinition*> ByName();
};

#endif
