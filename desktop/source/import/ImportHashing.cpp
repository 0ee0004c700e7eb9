#include "import/ImportHashing.h"

#include "files/PictureFileHashes.h"
#include "import/ImportItem.h"

void ImportHashing::Fill(ImportItem& item)
{
    const std::string& file = item.kind == ImportItem::Kind::Page ? item.workFile : item.source;
    item.hashes.contentHash = PictureFileHashes::OfFile(file, "Import: no content hash");
    // The picture's own file: a copy, a saved page or an overspill file holds the bytes just
    // hashed; a converted one is new bytes.
    item.hashes.fileHash = item.hashes.contentHash;
    if (item.placement == ImportItem::Placement::Convert)
        item.hashes.fileHash = PictureFileHashes::OfFile(item.workFile, "Import: no content hash of the converted file");
    PictureFileHashes::SetLook(item.hashes, item.thumbnail);
}
