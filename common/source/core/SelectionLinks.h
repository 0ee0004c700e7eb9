#ifndef QN_CORE_SELECTIONLINKS_H
#define QN_CORE_SELECTIONLINKS_H

#include "database/ImageLinkBatchEntity.h"

#include <atomic>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace QN {

class Group;
class Image;

// The links of many pictures at once (a selection of thousands): read with a few statements
// from the catalogue, which always holds what the pictures hold (links are written at the
// moment they change), and written in one transaction. Pictures whose lists are in memory
// already change through their own link calls, the others only in the catalogue: they read
// their lists from there on first use. Null entries and pictures that are not stored have no
// links and get none.
class SelectionLinks {
public:
    using Kind = ImageLinkBatchEntity::Kind;

    // For each record of the kind (by id) the number of the pictures linked to it.
    static std::unordered_map<long, std::size_t> CountLinks(Kind kind, const std::vector<Image*>& images);
    // For each picture, in the order given, the ids of its linked records of the kind, in the
    // order of the catalogue's rows.
    static std::vector<std::vector<long>> LinkedIds(Kind kind, const std::vector<Image*>& images);
    // The same for pictures given by their ids (below 1: not stored), for a worker that must
    // not touch the pictures themselves. With a stop flag the rows are read on a connection of
    // their own (the catalogue's mutex stays free) and the read fails once the flag is true.
    static std::unordered_map<long, std::size_t> CountLinks(Kind kind, const std::vector<long>& imageIds,
                                                            const std::atomic<bool>* stop);
    static std::vector<std::vector<long>> LinkedIds(Kind kind, const std::vector<long>& imageIds,
                                                    const std::atomic<bool>* stop);
    // The ids of the pictures, in order (-1 for a null entry).
    static std::vector<long> IdsOf(const std::vector<Image*>& images);
    // Links every picture to the group (linked) or takes every picture out of it; all or
    // nothing (a failure passes on and rolls back every row and list). The number of pictures
    // that could not get the link (not stored, or the group not one of the catalogue's).
    static std::size_t SetGroup(Group* group, const std::vector<Image*>& images, bool linked);
    // For pictures whose lists are not in memory (the caller links the others one by one):
    // each is linked to the record of the kind with that id and to no other record of the kind
    // (recordId below 1: to none). All or nothing; the number of pictures that could not get
    // the link (not stored, or lists in memory: those are left to the caller).
    static std::size_t ReplaceLinks(Kind kind, long recordId, const std::vector<Image*>& images);
};

} // namespace QN

using QN::SelectionLinks;

#endif
