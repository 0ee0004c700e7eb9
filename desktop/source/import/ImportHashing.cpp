#include "import/ImportHashing.h"

#include "core/ContentHash.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "imaging/PerceptualImageHash.h"
#include "import/ImportItem.h"

void ImportHashing::Fill(ImportItem& item)
{
    const std::string& file = item.kind == ImportItem::Kind::Page ? item.workFile : item.source;
    try {
        item.contentHash = file.empty() ? std::string() : ContentHash::OfFile(file);
    } catch (const QNException& e) {
        QN::DebugOutput("Import: no content hash: " + e.GetMessage() + "\n");
        item.contentHash.clear();
    }
    // The picture's own file: a copy, a saved page or an overspill file holds the bytes just
    // hashed; a converted one is new bytes.
    item.fileHash = item.contentHash;
    if (item.placement == ImportItem::Placement::Convert) {
        try {
            item.fileHash = item.workFile.empty() ? std::string() : ContentHash::OfFile(item.workFile);
        } catch (const QNException& e) {
            QN::DebugOutput("Import: no content hash of the converted file: " + e.GetMessage() + "\n");
            item.fileHash.clear();
        }
    }
    PerceptualHash::WithTurns hashes;
    item.hasPerceptualHash = PerceptualImageHash::OfThumbnail(item.thumbnail, hashes);
    item.perceptualHash = hashes.hash;
    item.turnedHashes = hashes.turned;
}
