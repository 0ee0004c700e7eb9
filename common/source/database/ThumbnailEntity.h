#ifndef QN_DATABASE_THUMBNAILENTITY_H
#define QN_DATABASE_THUMBNAILENTITY_H

#include "model/values/ByteBuffer.h"

#include <atomic>
#include <vector>

namespace QN {

// Storage of the thumbnail bytes of pictures (table QNThumbnail), one row per picture.
class ThumbnailEntity {
public:
    virtual ~ThumbnailEntity() = default;

    virtual void Store(const ByteBuffer& bytes, long imageId) = 0;
    // Fills bytes, which the caller passes empty; code 30 when the picture has none.
    virtual void Load(ByteBuffer& bytes, long imageId) = 0;
    virtual void Remove(long imageId) = 0;
    // The ids of the pictures of that status that have no thumbnail row, ascending. With a
    // stop flag (a background job's) the read of every picture runs beside the catalogue's
    // connection where it can, and fails within a moment once the flag is true.
    virtual std::vector<long> GetImageIdsWithout(int status, const std::atomic<bool>* stop = nullptr) = 0;
};

} // namespace QN

using QN::ThumbnailEntity;

#endif
