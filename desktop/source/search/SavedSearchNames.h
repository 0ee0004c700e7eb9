#ifndef QN_SEARCH_SAVEDSEARCHNAMES_H
#define QN_SEARCH_SAVEDSEARCHNAMES_H

#include <QStringList>

// The names of the saved searches in the order their lists show them: case ignored, in the
// order of the user's locale (QLocale()), so that "Äpfel" stands among the a's in English and
// after "Zoo" in Swedish; names equal but for case in the locale's case order.
QStringList SavedSearchNames();

#endif
