#ifndef QN_DATABASE_IMAGEENTITY_H
#define QN_DATABASE_IMAGEENTITY_H

#include "model/records/ImageRecord.h"
#include "database/LifeToken.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace QN {

// Persistence of an image record (table QNImage) and the catalogue's picture statistics.
class ImageEntity : public ImageRecord, public LifeToken {
public:
    // Accepted pictures of one creation month; unknown parts stay 9999 and 99 as stored.
    struct MonthCount {
        int year;
        int month;
        unsigned count;
    };

    ~ImageEntity() override = default;

    // Sets the flag in the record and writes that one column at once; the record stays dirty.
    void SetCataloguingComplete(bool value) override = 0;
    virtual void Load(long id) = 0;
    virtual void Save() = 0;
    virtual void Reload() = 0;
    virtual void Remove() = 0;
    virtual bool LoadAll() = 0;
    virtual bool LoadByStatus(int status) = 0;
    virtual bool Next() = 0;
    // The stored pictures among the ids, each in an entity of its own (the caller owns them),
    // read in one statement: lists of many pictures load in batches. Ids with no row are left
    // out; the order is not the ids' order.
    virtual std::vector<std::unique_ptr<ImageEntity>> LoadMany(const std::vector<long>& ids) = 0;
    virtual int CountByCreationDate(int year, int month) = 0;
    // With a stop flag (a count on a worker), as GetCountsPerMonth.
    virtual int CountByStatus(int status, const std::atomic<bool>* stop = nullptr) = 0;
    // Whether any picture has the status: stops at the first one found.
    virtual bool AnyWithStatus(int status) = 0;
    // With a stop flag (a count on a worker) the statement runs on a connection of its own,
    // without the database mutex, where one can be opened, and fails once the flag is true.
    virtual std::vector<MonthCount> GetCountsPerMonth(const std::atomic<bool>* stop = nullptr) = 0;
    virtual int CountAll(const std::atomic<bool>* stop = nullptr) = 0;
    virtual double SumFileSize(int status, bool inRepository, bool onOtherStorages) = 0;
    virtual std::vector<long> GetIdsByStatus(int status) = 0;
    // The first ids of GetIdsByStatus, at most limit of them, in the same order.
    virtual std::vector<long> GetFirstIdsByStatus(int status, int limit)
    {
        std::vector<long> ids = GetIdsByStatus(status);
        if (limit >= 0 && ids.size() > static_cast<std::size_t>(limit))
            ids.resize(static_cast<std::size_t>(limit));
        return ids;
    }
};

} // namespace QN

using QN::ImageEntity;

#endif
