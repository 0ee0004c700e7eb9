#ifndef QN_DATABASE_SQLITE_SQLITEIMAGELINKBATCHENTITY_H
#define QN_DATABASE_SQLITE_SQLITEIMAGELINKBATCHENTITY_H

#include "database/ImageLinkBatchEntity.h"

namespace QN {

// The link tables QNGroupImageLink, QNAuthorImageLink and QNCompanyImageLink for many pictures
// at once: id lists of a few thousand per statement; a selection of a large part of the
// catalogue reads the whole link table once instead.
class SQLiteImageLinkBatchEntity : public ImageLinkBatchEntity {
public:
    // Ids per statement, and the number of pictures from which one pass over the whole link
    // table is cheaper than looking each picture up.
    static constexpr std::size_t IdsPerStatement = 2000;
    static constexpr std::size_t WholeTableFrom = 20000;
    // ... unless the table holds more than this many rows per picture asked for.
    static constexpr long WholeTableShare = 4;

    std::vector<Link> LinksOf(Kind kind, const std::vector<long>& imageIds,
                              const std::atomic<bool>* stop = nullptr) override;
    long LinkImages(Kind kind, long recordId, const std::vector<long>& imageIds) override;
    long UnlinkImages(Kind kind, long recordId, const std::vector<long>& imageIds) override;
    long UnlinkOthers(Kind kind, long keptRecordId, const std::vector<long>& imageIds) override;
};

} // namespace QN

using QN::SQLiteImageLinkBatchEntity;

#endif
