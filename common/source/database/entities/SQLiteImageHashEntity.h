#ifndef QN_DATABASE_SQLITE_SQLITEIMAGEHASHENTITY_H
#define QN_DATABASE_SQLITE_SQLITEIMAGEHASHENTITY_H

#include "database/ImageHashEntity.h"
#include "database/sqlite/SQLiteRow.h"

#include <functional>
#include <string>

namespace QN {

// The pictures' hashes in table QNImageHash. The perceptual hash is stored as the signed
// 64-bit integer of the same bits; perceptualKnown ("Y"/"N") says whether it is one. The turned
// hashes (turned90Hash, turned180Hash, turned270Hash) are stored the same way, NULL when not
// known. An empty content hash is none; fileHash is NULL where the row was stored before it
// was kept.
class SQLiteImageHashEntity : public ImageHashEntity {
public:
    SQLiteImageHashEntity();
    ~SQLiteImageHashEntity() override;

    bool EnsureTable() override;
    void Store(const ImageHashes& hashes) override;
    bool StoreIfUnchanged(const ImageHashes& hashes, const ImageFileFacts& facts) override;
    bool Load(long imageId, ImageHashes& hashes) override;
    void Remove(long imageId) override;
    std::vector<ContentHashMatch> FindByContent(const std::string& contentHash) override;
    std::vector<StoredPerceptualHash> LoadPerceptualHashes(long afterId, int limit) override;
    std::vector<StoredPerceptualHash> PerceptualWithoutTurns(long afterId, int limit) override;
    long CountWithoutTurns() override;
    bool StoreTurnedHashes(const StoredPerceptualHash& hashes) override;
    std::vector<ImageFileFacts> FilesWithout(long afterId, int limit) override;
    long CountWithout() override;
    long RemoveOrphans() override;
    std::vector<StoredFileFacts> LoadFileFacts(long afterId, int limit) override;
    bool NewestImport(long& date, long& time) override;
    void SetStopFlag(const std::atomic<bool>* stop) override { m_stop = stop; }

    // Orphan rows are dropped this many at a time, each slice in a short write of its own.
    static constexpr int OrphanSlice = 500;

private:
    // A read that the stop flag can end (see SetStopFlag).
    void StoppableQuery(int line, const std::function<void(const SQLiteRow&)>& onRow, const std::string& sql);

    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace QN

using QN::SQLiteImageHashEntity;

#endif
