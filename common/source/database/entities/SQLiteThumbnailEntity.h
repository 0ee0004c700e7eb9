#ifndef QN_DATABASE_SQLITE_SQLITETHUMBNAILENTITY_H
#define QN_DATABASE_SQLITE_SQLITETHUMBNAILENTITY_H

#include "database/ThumbnailEntity.h"

namespace QN {

// Thumbnails in table QNThumbnail, one row per picture, as the text of BlobText.h.
//   Store: code 16 when counting the rows fails, 18 when the update or insert fails or the
//          picture has more than one row ("More than one thumbnail entry for an image").
//   Load:  code 19 when the select fails or the stored text is no valid encoding (the buffer
//          then holds that text), 30 "Thumbnail not in database." when there is no row.
//   Remove: code 28 when the delete fails; no row is no failure.
class SQLiteThumbnailEntity : public ThumbnailEntity {
public:
    SQLiteThumbnailEntity();
    ~SQLiteThumbnailEntity() override;

    void Store(const ByteBuffer& bytes, long imageId) override;
    void Load(ByteBuffer& bytes, long imageId) override;
    void Remove(long imageId) override;
    // Code 16 when the select fails.
    std::vector<long> GetImageIdsWithout(int status, const std::atomic<bool>* stop = nullptr) override;
};

} // namespace QN

using QN::SQLiteThumbnailEntity;

#endif
