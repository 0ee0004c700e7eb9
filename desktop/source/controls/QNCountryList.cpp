/*
 * Collects the country pointers of the XercesDataElementManager singleton into a new vector,
 * leaving out null entries, and sorts that vector, so the manager's own order is not touched.
 */
#include "controls/QNCountryList.h"

#include "model/definitions/CountryDefinition.h"
#include "xml/XercesDataElementManager.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>

std::vector<QN::CountryDefinition*> QNCountryList::ByName()
{
    std::vector<QN::CountryDefinition*> countries;
    for (QN::CountryDefinition* country : XercesDataElementManager::Instance().Countries())
        if (country)
            countries.push_back(country);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(countries.begin(), countries.end(),
                     [&collator](const QN::CountryDefinition* a, const QN::CountryDefinition* b) {
                         const bool aNotSet = a->GetDBCode() == 0;
                         const bool bNotSet = b->GetDBCode() == 0;
                         // If just one of the two has code 0 it goes first whatever its name;
                         // otherwise the names decide. Names that compare equal keep the manager's
                         // order, because the sort is stable.
                         if (aNotSet != bNotSet)
                             return aNotSet;
                         return collator.compare(QString::fromStdString(a->GetLabelText()),
                                                 QString::fromStdString(b->GetLabelText())) < 0;
                     });
    return countries;
}
