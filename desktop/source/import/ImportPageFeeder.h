#ifndef QN_IMPORT_IMPORTPAGEFEEDER_H
#define QN_IMPORT_IMPORTPAGEFEEDER_H

#include "import/ImportFeeder.h"
#include "import/ImportSettings.h"

#include <QString>

#include <memory>
#include <vector>

class QWidget;
class RasterImage;

// The items of a scanner import: one per page, in order. With enterFileNames the user is
// asked for each page's name as its item is made (the name entered last is offered next and
// kept in lastName).
class ImportPageFeeder : public ImportFeeder {
public:
    // firstIndex: the number (from 0) of the first page, for the prompts and messages.
    ImportPageFeeder(std::vector<const RasterImage*> pages, int firstIndex, const ImportSettings& settings,
                     bool enterFileNames, QString& lastName, QWidget* owner);

    std::unique_ptr<ImportItem> Next() override;

    static QString PageName(int index);

private:
    std::vector<const RasterImage*> m_pages;
    std::size_t m_next = 0;
    int m_firstIndex;
    ImportSettings m_settings;
    bool m_enterFileNames;
    QString& m_lastName;
    QWidget* m_owner;
};

#endif
