#ifndef QN_IMPORT_IMPORTPREPARATION_H
#define QN_IMPORT_IMPORTPREPARATION_H

#include "imaging/ThumbnailMaker.h"

#include <functional>
#include <memory>
#include <string>

class QNZipArchive;
struct ImportItem;

// The part of a picture's import that a worker thread does: it reads the picture's header and
// comments and its file times, makes its new file in the import's work folder (a copy, a
// conversion, a scanned page written out; an overspill picture's preview), decodes it to
// thumbnail size and encodes the thumbnail. It touches neither the catalogue nor the settings
// nor any window. A failure is the item's reason, and nothing of the item is left in the work
// folder; the source file is never changed.
//
// One object per worker thread: it keeps that thread's own handle on the archive whose entries
// it extracts, moving forward through the archive as the run hands out its entries in order.
class ImportPreparation {
public:
    ImportPreparation();
    ~ImportPreparation();
    ImportPreparation(const ImportPreparation&) = delete;
    ImportPreparation& operator=(const ImportPreparation&) = delete;

    // Prepares the item; cancelled is looked at between the steps (a run that stopped).
    void Prepare(ImportItem& item, const std::function<bool()>& cancelled);

    // The decode of a picture file to its thumbnail, ThumbnailMaker::FromFile unless a test
    // installs another (it is called on worker threads). An empty function restores it.
    using ThumbnailDecoder = std::function<ThumbnailMaker::Thumbnail(const std::string& path)>;
    static void SetThumbnailDecoder(ThumbnailDecoder decoder);

private:
    void Extract(ImportItem& item);
    // The sidecar of the picture just extracted, when it follows it in the archive.
    void ExtractSidecar(ImportItem& item);
    void PrepareFile(ImportItem& item, const std::function<bool()>& cancelled);
    void PreparePage(ImportItem& item);

    std::unique_ptr<QNZipArchive> m_archive;
    long m_entry = -1; // the entry under the archive's cursor
};

#endif
