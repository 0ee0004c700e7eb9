/*
 * Reads and writes the links between many pictures and their records in batches. The reading side
 * turns pictures into ids, fetches rows of picture id and record id through ReadLinks, and then
 * counts them by record or sorts them out by picture; both rely on the rows being ordered by
 * picture. The writing side holds the catalogue lock and one transaction around its changes, and
 * answers how many pictures were refused.
 */
#include "core/SelectionLinks.h"

#include "core/Image.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/GroupEntity.h"
#include "model/records/Group.h"

#include <algorithm>
#include <memory>

namespace QN {

namespace {

std::vector<ImageLinkBatchEntity::Link> ReadLinks(SelectionLinks::Kind kind, const std::vector<long>& imageIds,
                                                  const std::atomic<bool>* stop)
{
    std::vector<long> ids;
    ids.reserve(imageIds.size());
    for (long id : imageIds)
        if (id > 0)
            ids.push_back(id);
    // With no stored picture there is nothing to ask the catalogue, so no entity is made.
    if (ids.empty())
        return {};
    std::unique_ptr<ImageLinkBatchEntity> links(Database::CreateImageLinkBatchEntity());
    return links->LinksOf(kind, ids, stop);
}

} // namespace

std::vector<long> SelectionLinks::IdsOf(const std::vector<Image*>& images)
{
    std::vector<long> ids;
    ids.reserve(images.size());
    // A null entry gets -1 instead of being left out, so that place i of the ids still belongs to
    // picture i; LinkedIds needs this to answer in the order given.
    for (const Image* image : images)
        ids.push_back(image ? image->GetImageId() : -1);
    return ids;
}

std::unordered_map<long, std::size_t> SelectionLinks::CountLinks(Kind kind, const std::vector<Image*>& images)
{
    return CountLinks(kind, IdsOf(images), nullptr);
}

// With the ids 7, 3, 7 and the rows (3, 10), (7, 10), (7, 11), picture 3 is listed once and
// picture 7 twice, so record 10 counts 1 + 2 = 3 and record 11 counts 2.
std::unordered_map<long, std::size_t> SelectionLinks::CountLinks(Kind kind, const std::vector<long>& imageIds,
                                                                 const std::atomic<bool>* stop)
{
    // A picture listed twice counts twice, as it would one by one. The rows come ordered by
    // picture, so the times each is listed are taken from the sorted ids as they go.
    std::vector<long> sorted;
    sorted.reserve(imageIds.size());
    for (long id : imageIds)
        if (id > 0)
            sorted.push_back(id);
    std::sort(sorted.begin(), sorted.end());
    std::unordered_map<long, std::size_t> counts;
    // No row matches -1, since just ids above 0 are asked for, so the first row starts a new
    // picture.
    long previousImage = -1;
    std::size_t times = 0;
    std::size_t at = 0;
    std::vector<long> seen; // the records of one picture counted already (a doubled row counts once)
    for (const ImageLinkBatchEntity::Link& link : ReadLinks(kind, imageIds, stop)) {
        if (link.first != previousImage) {
            previousImage = link.first;
            seen.clear();
            // Passes over pictures without rows. The place only moves forward, which works because
            // the ids and the rows both ascend.
            while (at < sorted.size() && sorted[at] < link.first)
                ++at;
            std::size_t end = at;
            while (end < sorted.size() && sorted[end] == link.first)
                ++end;
            times = end - at;
        }
        if (std::find(seen.begin(), seen.end(), link.second) != seen.end())
            continue;
        seen.push_back(link.second);
        counts[link.second] += times;
    }
    return counts;
}

std::vector<std::vector<long>> SelectionLinks::LinkedIds(Kind kind, const std::vector<Image*>& images)
{
    return LinkedIds(kind, IdsOf(images), nullptr);
}

std::vector<std::vector<long>> SelectionLinks::LinkedIds(Kind kind, const std::vector<long>& imageIds,
                                                         const std::atomic<bool>* stop)
{
    // The rows come ordered by picture: each picture's are found by a binary search, without a
    // table of every picture beside them (a million pictures' lists are read at once).
    const std::vector<ImageLinkBatchEntity::Link> links = ReadLinks(kind, imageIds, stop);
    // equal_range compares a row with an id and an id with a row, hence the two overloads.
    struct ByImage {
        bool operator()(const ImageLinkBatchEntity::Link& link, long id) const { return link.first < id; }
        bool operator()(long id, const ImageLinkBatchEntity::Link& link) const { return id < link.first; }
    };
    // One list for each id given: pictures that are not stored or have no links keep an empty one,
    // and a picture given twice gets its list twice.
    std::vector<std::vector<long>> result(imageIds.size());
    for (std::size_t i = 0; i < imageIds.size(); ++i) {
        if (imageIds[i] <= 0)
            continue;
        const auto [begin, end] = std::equal_range(links.begin(), links.end(), imageIds[i], ByImage());
        result[i].reserve(static_cast<std::size_t>(end - begin));
        for (auto link = begin; link != end; ++link)
            result[i].push_back(link->second);
    }
    return result;
}

std::size_t SelectionLinks::SetGroup(Group* group, const std::vector<Image*>& images, bool linked)
{
    // The cast gives null for a null group too. Linking to such a group refuses every picture that
    // is not null (4 of 5 entries when one is null); unlinking from it has nothing to do and
    // answers 0.
    auto* entity = dynamic_cast<GroupEntity*>(group);
    std::size_t refused = 0;
    if (!entity || !entity->IsStored()) {
        if (linked)
            for (const Image* image : images)
                refused += image ? 1 : 0;
        return refused;
    }
    // The lock is declared first and so released last: the transaction ends, by commit or
    // rollback, while the lock is still held.
    DatabaseLock catalogue;
    DatabaseTransaction transaction;
    std::vector<long> inCatalogueOnly;
    for (Image* image : images) {
        if (!image)
            continue;
        if (image->GetImageId() < 1) {
            refused += linked ? 1 : 0;
            continue;
        }
        // Lists not yet in memory are not loaded for this; their rows are written together after
        // the loop, in the same transaction.
        if (!image->HasDetails()) {
            inCatalogueOnly.push_back(image->GetImageId());
            continue;
        }
        // The list in memory follows the row (and goes back with it on a rollback).
        const std::vector<Group*> groups = image->GetGroups();
        const bool member = std::find(groups.begin(), groups.end(), group) != groups.end();
        // A picture already in the group is skipped and does not count as refused.
        if (linked && !member) {
            if (!image->AddGroup(group))
                ++refused;
        } else if (!linked && member) {
            image->RemoveGroup(group);
        }
    }
    std::unique_ptr<ImageLinkBatchEntity> links(Database::CreateImageLinkBatchEntity());
    if (linked)
        links->LinkImages(Kind::Group, entity->GetGroupId(), inCatalogueOnly);
    else
        links->UnlinkImages(Kind::Group, entity->GetGroupId(), inCatalogueOnly);
    transaction.Commit();
    return refused;
}

std::size_t SelectionLinks::ReplaceLinks(Kind kind, long recordId, const std::vector<Image*>& images)
{
    std::size_t refused = 0;
    std::vector<long> ids;
    for (const Image* image : images) {
        if (!image)
            continue;
        // For a stored picture without details, one with details and a null entry the answer is 1:
        // the second is refused and the null is ignored.
        if (image->GetImageId() < 1 || image->HasDetails())
            ++refused;
        else
            ids.push_back(image->GetImageId());
    }
    // Nothing is left to write, so neither the lock nor a transaction is taken.
    if (ids.empty())
        return refused;
    DatabaseLock catalogue;
    DatabaseTransaction transaction;
    std::unique_ptr<ImageLinkBatchEntity> links(Database::CreateImageLinkBatchEntity());
    // The new link first: when it cannot be stored the old links stay.
    if (recordId > 0)
        links->LinkImages(kind, recordId, ids);
    // Without a record to keep (recordId below 1) this takes away all links of the kind from these
    // pictures.
    links->UnlinkOthers(kind, recordId, ids);
    transaction.Commit();
    return refused;
}

} // namespace QN
