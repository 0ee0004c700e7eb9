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
    PerceptualHash::WithTurns hashes;
    item.hasPerceptualHash = PerceptualImageHash::OfThumbnail(item.thumbnail, hashes);
    item.perceptualHash = hashes.hash;
    item.turnedHashes = hashes.turned;
}
