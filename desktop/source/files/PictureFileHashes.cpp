#include "files/PictureFileHashes.h"

#include "core/ContentHash.h"
#include "core/ImageManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "imaging/PerceptualImageHash.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "model/values/ByteBuffer.h"

#include <memory>
#include <utility>

namespace {

std::function<void(PictureFileHashes::Step)>& StepHook()
{
    static std::function<void(PictureFileHashes::Step)> hook;
    return hook;
}

void Reached(PictureFileHashes::Step step)
{
    if (StepHook())
        StepHook()(step);
}

} // namespace

std::string PictureFileHashes::OfFile(const std::string& file, const std::string& what)
{
    try {
        return file.empty() ? std::string() : ContentHash::OfFile(file);
    } catch (const QNException& e) {
        QN::DebugOutput(what + ": " + e.GetMessage() + "\n");
        return std::string();
    }
}

void PictureFileHashes::SetLook(ImageHashes& row, const ByteBuffer& thumbnail)
{
    PerceptualHash::WithTurns hashes;
    row.hasPerceptualHash = PerceptualImageHash::OfThumbnail(thumbnail, hashes);
    row.perceptualHash = row.hasPerceptualHash ? hashes.hash : 0;
    row.hasTurnedHashes = row.hasPerceptualHash;
    row.turnedHashes = row.hasPerceptualHash ? hashes.turned : std::array<std::uint64_t, 3>{};
}

void PictureFileHashes::BeforeReplace(long imageId, const std::string& file, const std::string& replacement)
{
    // The files are read outside the catalogue's lock.
    const std::string replacing = ContentHash::OfFile(replacement);
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    ImageHashes row;
    const std::string first =
        entity->Load(imageId, row) ? std::string() : OfFile(file, "Picture " + std::to_string(imageId) + ": no content hash");
    {
        DatabaseTransaction transaction;
        if (!entity->Load(imageId, row)) {
            // As the catalogue's background hashing would have made it from the file in place.
            row = ImageHashes{};
            row.imageId = imageId;
            row.contentHash = first;
        }
        row.fileHash = replacing;
        entity->Store(row);
        transaction.Commit();
    }
    Reached(Step::ReplacementNoted);
}

void PictureFileHashes::Renew(long imageId, const std::string& file, const ByteBuffer& thumbnail,
                              const std::function<void()>& alongside)
{
    Reached(Step::Renewing);
    ImageHashes made;
    made.fileHash = OfFile(file, "Picture " + std::to_string(imageId) + ": no content hash of its new file");
    SetLook(made, thumbnail);

    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    DatabaseTransaction transaction;
    ImageHashes row;
    if (!entity->Load(imageId, row)) {
        // As the catalogue's background hashing would make it, from the file in place.
        row = ImageHashes{};
        row.imageId = imageId;
        row.contentHash = made.fileHash;
    }
    // A file that could not be read again keeps what was known of it.
    if (!made.fileHash.empty())
        row.fileHash = made.fileHash;
    row.hasPerceptualHash = made.hasPerceptualHash;
    row.perceptualHash = made.perceptualHash;
    row.hasTurnedHashes = made.hasTurnedHashes;
    row.turnedHashes = made.turnedHashes;
    entity->Store(row);
    ImageManager::Instance().StoreThumbnail(thumbnail, imageId);
    if (alongside)
        alongside();
    transaction.Commit();
}

void PictureFileHashes::SetStepHook(std::function<void(Step)> hook) { StepHook() = std::move(hook); }
