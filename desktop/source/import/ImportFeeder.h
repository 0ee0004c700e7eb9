#ifndef QN_IMPORT_IMPORTFEEDER_H
#define QN_IMPORT_IMPORTFEEDER_H

#include <memory>

struct ImportItem;

// Hands an import run its items in list order, on the thread that runs it. An item is made
// only when the run has room for it, so that a list of any length keeps memory flat.
class ImportFeeder {
public:
    virtual ~ImportFeeder() = default;
    // The next item, or null after the last. May ask the user (a name for a scanned page).
    virtual std::unique_ptr<ImportItem> Next() = 0;

protected:
    ImportFeeder() = default;
    ImportFeeder(const ImportFeeder&) = default;
    ImportFeeder& operator=(const ImportFeeder&) = default;
};

#endif
