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
    for (const Image* image : images)
        ids.push_back(image ? image->GetImageId() : -1);
    return ids;
}

std::unordered_map<long, std::size_t> SelectionLinks::CountLinks(Kind kind, const std::vector<Image*>& images)
{
    return CountLinks(kind, IdsOf(images), nullptr);
}

std::unordered_map<long, std::size_t> SelectionLinks::CountLinks(Kind kind, const std::vector<long>& imageIds,
                                                                 const std::atomic<bool>* stop)
{
    // A picture listed twice counts twice, as it would one by one.
    std::unordered_map<long, std::size_t> times;
    for (long id : imageIds)
        if (id > 0)
            ++times[id];
    std::unordered_map<long, std::size_t> counts;
    long previousImage = -1;
    std::vector<long> seen; // the records of one picture counted already (a doubled row counts once)
    for (const ImageLinkBatchEntity::Link& link : ReadLinks(kind, imageIds, stop)) {
        if (link.first != previousImage) {
            previousImage = link.first;
            seen.clear();
        }
        if (std::find(seen.begin(), seen.end(), link.second) != seen.end())
            continue;
        seen.push_back(link.second);
        counts[link.second] += times[link.first];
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
    std::unordered_map<long, std::vector<long>> byImage;
    for (const ImageLinkBatchEntity::Link& link : ReadLinks(kind, imageIds, stop))
        byImage[link.first].push_back(link.second);
    std::vector<std::vector<long>> result;
    result.reserve(imageIds.size());
    for (long id : imageIds) {
        auto found = id > 0 ? byImage.find(id) : byImage.end();
        result.push_back(found != byImage.end() ? found->second : std::vector<long>());
    }
    return result;
}

std::size_t SelectionLinks::SetGroup(Group* group, const std::vector<Image*>& images, bool linked)
{
    auto* entity = dynamic_cast<GroupEntity*>(group);
    std::size_t refused = 0;
    if (!entity || !entity->IsStored()) {
        if (linked)
            for (const Image* image : images)
                refused += image ? 1 : 0;
        return refused;
    }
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
        if (!image->HasDetails()) {
            inCatalogueOnly.push_back(image->GetImageId());
            continue;
        }
        // The list in memory follows the row (and goes back with it on a rollback).
        const std::vector<Group*> groups = image->GetGroups();
        const bool member = std::find(groups.begin(), groups.end(), group) != groups.end();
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
        if (image->GetImageId() < 1 || image->HasDetails())
            ++refused;
        else
            ids.push_back(image->GetImageId());
    }
    if (ids.empty())
        return refused;
    DatabaseLock catalogue;
    DatabaseTransaction transaction;
    std::unique_ptr<ImageLinkBatchEntity> links(Database::CreateImageLinkBatchEntity());
    // The new link first: when it cannot be stored the old links stay.
    if (recordId > 0)
        links->LinkImages(kind, recordId, ids);
    links->UnlinkOthers(kind, recordId, ids);
    transaction.Commit();
    return refused;
}

} // namespace QN
