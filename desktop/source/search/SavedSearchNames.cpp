/*
 * Reads the names of the stored searches and sorts them with two locale collators, the second
 * deciding where the first finds no difference.
 */
#include "search/SavedSearchNames.h"

#include "xml/XercesSearchFile.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

QStringList SavedSearchNames()
{
    QStringList names;
    for (const std::string& name : XercesSearchFile::Instance().GetSearchNames())
        names.append(QString::fromStdString(name));

    QCollator folded{QLocale()};
    folded.setCaseSensitivity(Qt::CaseInsensitive);
    QCollator exact{QLocale()};
    exact.setCaseSensitivity(Qt::CaseSensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        if (const int c = folded.compare(a, b))
            return c < 0;
        if (const int c = exact.compare(a, b))
            return c < 0;
        // Code unit order decides between different names that both collators call equal, so the
        // result doesn't depend on the input order.
        return a < b;
    });
    return names;
}
