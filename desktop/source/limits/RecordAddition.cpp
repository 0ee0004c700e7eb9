#include "limits/RecordAddition.h"

#include "core/Image.h"
#include "model/records/Limit.h"
#include "model/records/Usage.h"
#include "database/DatabaseTransaction.h"

#include <algorithm>

namespace {

template <class RecordT>
std::vector<RecordT*> AddToImages(const std::vector<QN::Image*>& images, const RecordT& value,
                                  RecordT* (QN::Image::*add)(const RecordT&))
{
    if (std::none_of(images.begin(), images.end(), [](const QN::Image* image) { return image != nullptr; }))
        return {};
    // A rollback (a refused store, or the commit itself failing) takes the new records out of
    // their pictures again, without the catalogue: see DatabaseTransaction.
    std::vector<RecordT*> added;
    QN::DatabaseTransaction transaction;
    for (QN::Image* image : images)
        if (image)
            added.push_back((image->*add)(value));
    transaction.Commit();
    return added;
}

} // namespace

std::vector<QN::Limit*> AddLimitToImages(const std::vector<QN::Image*>& images, const QN::Limit& value)
{
    return AddToImages(images, value, &QN::Image::AddLimit);
}

std::vector<QN::Usage*> AddUsageToImages(const std::vector<QN::Image*>& images, const QN::Usage& value)
{
    return AddToImages(images, value, &QN::Image::AddUsage);
}
