#ifndef QN_DATABASE_IMAGELINKBATCHENTITY_H
#define QN_DATABASE_IMAGELINKBATCHENTITY_H

#include <atomic>
#include <utility>
#include <vector>

namespace QN {

// The link rows between pictures and groups, authors or companies, read and written for many
// pictures at once: a selection of thousands costs a few statements, not several per picture.
// Only the rows change; the pictures' lists in memory are the caller's business.
class ImageLinkBatchEntity {
public:
    enum class Kind { Group, Author, Company };
    // (picture id, record id) of one link row.
    using Link = std::pair<long, long>;

    virtual ~ImageLinkBatchEntity() = default;

    // The link rows of the kind whose picture is one of imageIds (repeated ids count once),
    // ordered by picture, then by the rows' order in the table. With a stop flag (a worker's
    // read) the rows are read on a connection of their own, so that the catalogue's mutex stays
    // free, and the read fails once the flag is true.
    virtual std::vector<Link> LinksOf(Kind kind, const std::vector<long>& imageIds,
                                      const std::atomic<bool>* stop = nullptr) = 0;
    // A link row to the record for each of the pictures that has none yet (ids below 1 are
    // skipped); the number of rows written. All or none: one transaction.
    virtual long LinkImages(Kind kind, long recordId, const std::vector<long>& imageIds) = 0;
    // Deletes the record's link rows of those pictures; the number of rows deleted. All or none.
    virtual long UnlinkImages(Kind kind, long recordId, const std::vector<long>& imageIds) = 0;
    // Deletes the link rows of those pictures to every record of the kind but keptRecordId
    // (below 1: to every record); the number of rows deleted. All or none.
    virtual long UnlinkOthers(Kind kind, long keptRecordId, const std::vector<long>& imageIds) = 0;
};

} // namespace QN

using QN::ImageLinkBatchEntity;

#endif
