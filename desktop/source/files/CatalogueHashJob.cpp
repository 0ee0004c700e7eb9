#include "files/CatalogueHashJob.h"

#include "core/BackgroundPriority.h"
#include "core/ContentHash.h"
#include "core/ImageManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/ImageHashEntity.h"
#include "database/ThumbnailEntity.h"
#include "model/values/ByteBuffer.h"
#include "model/exceptions/DebugSink.h"
#include "model/definitions/EnumerationOption.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesDataElementManager.h"
#include "files/PictureFileHashes.h"
#include "imaging/PerceptualImageHash.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The picture's file, as ImageManager::GetImageFilePath finds it, without loading the picture.
std::string FileOf(const ImageFileFacts& facts, const std::string& repository)
{
    if (facts.storageId == 1) {
        const EnumerationOption* format = XercesDataElementManager::Instance().OptionByCode(
            "MetadataTechnicalFormat", static_cast<int>(facts.formatCode));
        return Join(repository,
                    ImageManager::RepositoryFileName(facts.imageId, format ? format->GetExtension() : std::string()));
    }
    const Storage* storage = ImageManager::Instance().GetStorageById(facts.storageId);
    if (!storage || !ImageManager::IsPlainFileName(facts.overspillFileName))
        return std::string();
    return Join(storage->GetPath(), facts.overspillFileName);
}

} // namespace

CatalogueHashJob::CatalogueHashJob(std::string repository, Progress progress)
    : m_repository(std::move(repository)), m_progress(std::move(progress))
{
}

CatalogueHashJob::~CatalogueHashJob() { Stop(); }

void CatalogueHashJob::Start()
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] {
        BackgroundPriority::LowerThisThread();
        Run();
        m_running = false;
    });
}

void CatalogueHashJob::Stop(bool wait)
{
    m_stop = true;
    if (!wait)
        return;
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
            return;
        ending = std::move(m_thread);
    }
    ending.join();
}

std::string CatalogueHashJob::FailureReason() const
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    return m_reason;
}

bool CatalogueHashJob::Run()
{
    m_failed = 0;
    {
        std::lock_guard<std::mutex> lock(m_reasonMutex);
        m_reason.clear();
    }
    auto fail = [this](long imageId, const std::string& reason) {
        QN::DebugOutput("Hashing: picture " + std::to_string(imageId) + ": " + reason + "\n");
        if (m_failed++ == 0) {
            std::lock_guard<std::mutex> lock(m_reasonMutex);
            m_reason = reason;
        }
    };
    // Nothing may leave the thread: a failure ends the job, the next start goes on.
    try {
        if (m_firstStep)
            m_firstStep(&m_stop);
        if (m_stop)
            return false;
        std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
        std::unique_ptr<ThumbnailEntity> thumbnails(Database::CreateThumbnailEntity());
        // Its reads of the whole catalogue run beside the window's connection and end at a stop.
        hashes->SetStopFlag(&m_stop);
        hashes->RemoveOrphans();
        const long withoutRow = hashes->CountWithout();
        const long withoutTurns = hashes->CountWithoutTurns();
        const long total = withoutRow + withoutTurns;
        long done = 0;
        long after = 0;
        if (total > 0 && m_progress)
            m_progress(0, total);
        while (!m_stop && withoutRow > 0) {
            const std::vector<ImageFileFacts> files = hashes->FilesWithout(after, BatchSize);
            if (files.empty())
                break;
            // Files and thumbnails are read outside the database mutex, but for each
            // thumbnail's one statement.
            std::vector<std::pair<ImageHashes, const ImageFileFacts*>> batch;
            long tried = 0;
            for (const ImageFileFacts& facts : files) {
                if (m_stop)
                    break;
                ++tried;
                after = facts.imageId;
                ImageHashes row;
                row.imageId = facts.imageId;
                // A file that cannot be read leaves the picture to do: no row is stored.
                try {
                    const std::string file = FileOf(facts, m_repository);
                    if (file.empty()) {
                        fail(facts.imageId, "the picture's storage is not known");
                        continue;
                    }
                    row.contentHash = ContentHash::OfFile(file);
                    // Read from the picture's own file: both hashes are that file's.
                    row.fileHash = row.contentHash;
                } catch (const QNException& e) {
                    fail(facts.imageId, e.GetMessage());
                    continue;
                }
                try {
                    ByteBuffer bytes;
                    thumbnails->Load(bytes, facts.imageId);
                    PictureFileHashes::SetLook(row, bytes);
                } catch (const QNException&) {
                    // No thumbnail: no perceptual hash.
                }
                batch.emplace_back(row, &facts);
            }
            if (m_beforeStore && !batch.empty())
                m_beforeStore(batch.back().first.imageId);
            if (!batch.empty()) {
                // A picture deleted while its file was read, or whose id a new picture took
                // meanwhile, gets no row from here: the write checks it under the lock.
                DatabaseTransaction transaction;
                for (const auto& [row, facts] : batch)
                    hashes->StoreIfUnchanged(row, *facts);
                transaction.Commit();
            }
            done += tried;
            if (m_progress && !m_stop)
                m_progress(std::min(done, total), total);
        }
        // Rows stored before the turned hashes were kept: only the thumbnail is read again, the
        // stored hashes stay as they are. A thumbnail that does not decode is passed over (the
        // walk goes on above its id), to be tried again at the next start.
        after = 0;
        while (!m_stop && withoutTurns > 0) {
            const std::vector<StoredPerceptualHash> rows = hashes->PerceptualWithoutTurns(after, BatchSize);
            if (rows.empty())
                break;
            std::vector<StoredPerceptualHash> batch;
            long tried = 0;
            for (const StoredPerceptualHash& row : rows) {
                if (m_stop)
                    break;
                ++tried;
                after = row.imageId;
                try {
                    ByteBuffer bytes;
                    thumbnails->Load(bytes, row.imageId);
                    PerceptualHash::WithTurns perceptual;
                    if (!PerceptualImageHash::OfThumbnail(bytes, perceptual))
                        continue;
                    StoredPerceptualHash turned = row;
                    turned.hasTurnedHashes = true;
                    turned.turnedHashes = perceptual.turned;
                    batch.push_back(turned);
                } catch (const QNException&) {
                    // No thumbnail: nothing to turn.
                }
            }
            if (!batch.empty()) {
                // Written only where the row still holds the hash it was read with.
                DatabaseTransaction transaction;
                for (const StoredPerceptualHash& row : batch)
                    hashes->StoreTurnedHashes(row);
                transaction.Commit();
            }
            done += tried;
            if (m_progress && !m_stop)
                m_progress(std::min(done, total), total);
        }
        if (!m_stop && total > 0 && m_progress)
            m_progress(total, total);
        return !m_stop;
    } catch (const QNException& e) {
        QN::DebugOutput("Hashing stopped: " + e.GetMessage() + "\n");
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Hashing stopped: ") + e.what() + "\n");
    }
    return false;
}
