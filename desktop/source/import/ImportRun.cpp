#include "import/ImportRun.h"

#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"
#include "model/values/DateTime.h"
#include "model/exceptions/DebugSink.h"
#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/ImageHashEntity.h"
#include "imaging/ImagingThreads.h"
#include "filecomments/ReadMetadataFromFileComments.h"
#include "import/ImportDuplicateCheck.h"
#include "import/ImportFeeder.h"
#include "import/ImportItem.h"
#include "import/ImportMetadataMapper.h"
#include "import/ImportRecovery.h"
#include "import/ImportWorkFolder.h"
#include "import/ImportWorkerPool.h"
#include "import/RepositorySetAside.h"
#include "files/NoReplaceMove.h"
#include "files/QNCatalogueFiles.h"
#include "files/QNLeftoverJournal.h"
#include "tray/QNImageTrayTarget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The engine's own failures (the file system refused a step).
constexpr int ImportFailed = 250;
// Items out per worker thread: enough to keep every worker busy while the catalogue is
// written, and for the workers, which take the heaviest file first, to start one that takes
// several pictures' time (a file of many megabytes of comments) while others still wait, not
// alone at the end; few enough that memory and the work folder stay small (a prepared item
// holds its thumbnail, the camera's data and the descriptions read).
constexpr std::size_t ItemsPerWorker = 8;
// Pictures in one transaction at most, and the time after which the writes make way for the
// event loop.
constexpr std::size_t MaxBatch = 64;
constexpr qint64 WriteBudgetMs = 40;
// The progress text follows the file in hand at most this often.
constexpr qint64 TextIntervalMs = 100;

std::function<void(const QString&)>& PlacementProbe()
{
    static std::function<void(const QString&)> probe;
    return probe;
}

QString ExceptionText(const QNException& e)
{
    return QString::fromStdString(e.GetMessage().empty() ? "failure " + std::to_string(e.GetCode())
                                                         : e.GetMessage());
}

// Two paths of one file (false when either is missing).
bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

void RemoveQuietly(std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    fs::remove(path, ec);
    path.clear();
}

// Moves a file of the work folder to its place in the repository, never over a file that
// bears the name already: a file there that no entry owns (one that a restored catalogue does
// not know, say) is set aside and offered, and the file takes its place; anything else there
// fails the picture with the reason.
void Place(const std::string& from, const std::string& to, long imageId, const std::string& repository)
{
    if (from.empty())
        QN_THROW(ImportFailed, "no file was made for " + to);
    int error = NoReplaceMove::Move(from, to);
    if (error == EEXIST) {
        struct stat st {};
        std::string reason = "it is not a file";
        if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bool owned = true;
            try {
                owned = QNCatalogueFiles::IsFileOfAnotherEntry(to, imageId);
            } catch (const QNException& e) {
                reason = e.GetMessage();
            }
            std::error_code removal;
            if (owned) {
                reason = "it is the file of another picture";
            } else if (QNLeftoverJournal::IsKeptRemoval(to)) {
                // A deleted picture's file that could not be removed then: never offered as
                // a picture of its own, removed now when it can be.
                if (std::filesystem::remove(to, removal)) {
                    QNLeftoverJournal::ForgetRemoval(to);
                    error = NoReplaceMove::Move(from, to);
                }
                else
                    reason = "it is the file of a deleted picture that cannot be removed: " + removal.message();
            } else if (RepositorySetAside::MoveAside(repository, to, reason)) {
                error = NoReplaceMove::Move(from, to);
            }
        }
        if (error == EEXIST)
            QN_THROW(ImportFailed, "cannot place the file at " + to + ": something is there already (" + reason +
                                       "); it is left as it is");
    }
    if (error != 0)
        QN_THROW(ImportFailed, "cannot place the file at " + to + " (" + std::strerror(error) + ")");
}

} // namespace

ImportRun::ImportRun(ImportFeeder& feeder, const ImportSettings& settings, int workers, QNProgressWnd* progress)
    : m_feeder(feeder), m_settings(settings), m_workers(std::max(1, workers)), m_progress(progress)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        m_dispatcher = QAbstractEventDispatcher::instance();
}

ImportRun::~ImportRun() = default;

void ImportRun::SetPlacementProbe(std::function<void(const QString& listed)> probe)
{
    PlacementProbe() = std::move(probe);
}

bool ImportRun::Execute()
{
    // One run at a time: runs share the repository's work folder.
    static std::atomic<bool> running{false};
    if (running.exchange(true)) {
        m_stopped = true;
        m_stoppedReason = QStringLiteral("another import is running");
        return false;
    }
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{running};
    try {
        ImagingThreads::Prepare();
        try {
            // What a run that died left there (when the start-up did not clean it).
            std::error_code ec;
            if (fs::exists(ImportWorkFolder::FolderOf(m_settings.repository), ec))
                ImportRecovery::CleanWorkFolder(m_settings.repository);
            m_work = std::make_unique<ImportWorkFolder>(m_settings.repository);
        } catch (const QNException& e) {
            // Every picture fails with the reason; the run's rules decide what that ends.
            m_workFailure = ExceptionText(e);
        }
        auto pool = std::make_unique<ImportWorkerPool>(m_workers, [this] { Wake(); });
        m_pool = pool.get();
        QTimer tick; // wakes the event loop now and then, whatever else happens
        if (m_dispatcher)
            tick.start(50);
        const std::size_t capacity = ItemsPerWorker * static_cast<std::size_t>(pool->Threads()) + 1;
        bool more = true;
        for (;;) {
            while (more && !m_stopped && m_items.size() < capacity) {
                std::unique_ptr<ImportItem> item;
                try {
                    item = m_feeder.Next();
                } catch (const QNException& e) {
                    item = std::make_unique<ImportItem>();
                    item->failure = ExceptionText(e);
                } catch (const std::exception& e) {
                    item = std::make_unique<ImportItem>();
                    item->failure = QString::fromLocal8Bit(e.what());
                }
                if (!item) {
                    more = false;
                    break;
                }
                Dispatch(std::move(item));
            }
            if (!WriteReady())
                break;
            if (!more && m_items.empty())
                break;
            ShowProgress();
            if (more && !m_stopped && m_items.size() < capacity) {
                // What was fed was written at once (skipped entries, notes): no worker will
                // wake the loop, so it feeds on after a look at the window's events.
                if (m_dispatcher)
                    QCoreApplication::processEvents();
                continue;
            }
            if (!m_items.empty() && m_items.front()->done.load(std::memory_order_acquire)) {
                // More is ready than one round writes: let the window breathe, then go on.
                if (m_dispatcher)
                    QCoreApplication::processEvents();
                continue;
            }
            Wait();
        }
        if (m_stopped) {
            // Nothing after the stopping item is imported: the workers drop what they hold.
            pool->Cancel();
            while (std::any_of(m_items.begin(), m_items.end(),
                               [](const std::unique_ptr<ImportItem>& i) { return !i->done.load(); }))
                Wait();
        }
        pool.reset();
        m_pool = nullptr;
    } catch (const QNException& e) {
        StopUnexpectedly(ExceptionText(e));
    } catch (const std::exception& e) {
        StopUnexpectedly(QString::fromLocal8Bit(e.what()));
    }
    m_pool = nullptr;
    for (std::unique_ptr<ImportItem>& item : m_items)
        Discard(*item);
    m_items.clear();
    m_work.reset();
    return !m_stopped;
}

void ImportRun::Dispatch(std::unique_ptr<ImportItem> item)
{
    ImportItem* raw = item.get();
    raw->order = m_dispatched++;
    m_items.push_back(std::move(item));
    if (!raw->failure.isEmpty()) {
        raw->reason = raw->failure;
    } else if (raw->kind == ImportItem::Kind::Note || raw->writeOnly) {
        // Nothing for a worker.
    } else if (!m_workFailure.isEmpty()) {
        raw->reason = m_workFailure;
    } else {
        const std::string extension = raw->format ? raw->format->GetExtension() : std::string();
        if (raw->placement == ImportItem::Placement::Overspill)
            raw->workPreview = m_work->NewFile("jpg");
        else
            raw->workFile = m_work->NewFile(extension);
        m_pool->Submit(raw);
        return;
    }
    raw->done.store(true, std::memory_order_release);
}

bool ImportRun::WriteReady()
{
    QElapsedTimer budget;
    budget.start();
    while (!m_items.empty() && m_items.front()->done.load(std::memory_order_acquire)) {
        if (!WriteBatch())
            return false;
        if (budget.elapsed() > WriteBudgetMs)
            break;
    }
    return true;
}

bool ImportRun::WriteBatch()
{
    // The ready items at the front, in list order.
    std::vector<ImportItem*> batch;
    for (const std::unique_ptr<ImportItem>& item : m_items) {
        if (batch.size() >= MaxBatch || !item->done.load(std::memory_order_acquire))
            break;
        batch.push_back(item.get());
    }
    batch.resize(CheckDuplicates(batch));
    std::vector<Outcome> outcomes(batch.size(), Outcome::Step);
    std::vector<QString> reasons(batch.size());
    // The item failed on its own (not a full disk, not the batch's commit): the user may
    // skip it.
    std::vector<bool> ownFailure(batch.size(), false);
    std::size_t handled = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        // The image locks come before the transaction's database mutex (the lock order).
        std::optional<ImageManager::ImageLocks> locks;
        std::optional<DatabaseTransaction> transaction;
        for (; handled < batch.size(); ++handled) {
            ImportItem& item = *batch[handled];
            QString reason = item.reason;
            if (reason.isEmpty() && item.kind == ImportItem::Kind::Note)
                continue;
            if (reason.isEmpty()) {
                try {
                    if (!locks)
                        locks.emplace();
                    if (!transaction)
                        transaction.emplace();
                    WritePicture(item);
                    outcomes[handled] = Outcome::Written;
                    continue;
                } catch (const QNException& e) {
                    reason = ExceptionText(e);
                } catch (const std::exception& e) {
                    reason = QString::fromLocal8Bit(e.what());
                }
                Undo(item);
            }
            reasons[handled] = reason;
            ownFailure[handled] = !item.diskFull;
            const bool stops = item.stopsRun || item.diskFull;
            outcomes[handled] = stops ? Outcome::Stopped : Outcome::Skipped;
            if (stops) {
                ++handled;
                break;
            }
        }
        if (transaction) {
            QString failure;
            try {
                transaction->Commit();
            } catch (const QNException& e) {
                failure = ExceptionText(e);
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            transaction.reset();
            if (!failure.isEmpty()) {
                // Nothing of this batch reached the catalogue: its pictures failed.
                for (std::size_t i = 0; i < handled; ++i) {
                    if (outcomes[i] != Outcome::Written)
                        continue;
                    Undo(*batch[i]);
                    reasons[i] = failure;
                    outcomes[i] = batch[i]->stopsRun ? Outcome::Stopped : Outcome::Skipped;
                }
            }
        }
        if (m_work) {
            try {
                m_work->ClearJournal();
            } catch (const QNException& e) {
                // The journal keeps names of committed files: harmless, the recovery keeps them.
                QN::DebugOutput(e.GetMessage());
            }
        }
    }
    m_timings.database += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Reported in list order; the first item that stops the run ends it.
    QNImageTrayTarget* tray = QNImageTrayTarget::Current();
    std::vector<Image*> written;
    bool stopped = false;
    for (std::size_t i = 0; i < handled && !stopped; ++i) {
        ImportItem& item = *batch[i];
        switch (outcomes[i]) {
        case Outcome::Stopped:
            if (item.stoppedByUser)
                m_stoppedByUser = true;
            else if (ownFailure[i] && m_askSkip && item.kind != ImportItem::Kind::Page &&
                m_askSkip(item.shown, reasons[i])) {
                m_skipped.push_back(item.shown + QStringLiteral(": ") + reasons[i]);
                m_skippedListed.push_back(item.listed);
                break;
            }
            Stop(item, reasons[i]);
            stopped = true;
            continue;
        case Outcome::Skipped:
            m_skipped.push_back(item.kind == ImportItem::Kind::Note ? reasons[i]
                                                                    : item.shown + QStringLiteral(": ") + reasons[i]);
            break;
        case Outcome::Written:
            m_timings.copy += item.copySeconds;
            m_timings.metadata += item.metadataSeconds;
            m_timings.thumbnail += item.thumbnailSeconds;
            ++m_timings.pictures;
            written.push_back(item.image);
            for (const QString& note : item.conversionNotes + item.descriptionNotes)
                m_notes.push_back(item.shown + QStringLiteral(": ") + note);
            break;
        case Outcome::Step:
            break;
        }
        if (m_progress)
            for (int s = 0; s < item.steps; ++s)
                m_progress->Step();
    }
    // The tray takes the committed pictures of the batch at once: one layout, not one each.
    if (tray && !written.empty())
        tray->AddImagesWithThumbnails(written, true);
    // What the duplicate check holds: the placed pictures; the rest of the batch (after a stop
    // the user answered "go on") is looked at afresh with the next batch.
    if (m_duplicates)
        for (std::size_t i = 0; i < batch.size(); ++i)
            m_duplicates->Settle(*batch[i], i < handled && outcomes[i] == Outcome::Written);
    for (std::size_t i = 0; i < handled; ++i)
        m_items.pop_front();
    if (m_progress && !stopped)
        m_progress->PumpMessages(false);
    return !stopped;
}

std::size_t ImportRun::CheckDuplicates(const std::vector<ImportItem*>& batch)
{
    // Before any lock or transaction: the question waits for the user.
    if (!m_duplicates)
        return batch.size();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        ImportItem* item = batch[i];
        if (!item->reason.isEmpty()) {
            if (item->stopsRun || item->diskFull)
                return batch.size(); // nothing after it is written
            continue;
        }
        if (item->kind != ImportItem::Kind::File && item->kind != ImportItem::Kind::ArchiveEntry)
            continue;
        // A copy of a picture earlier in this batch goes into the next one: only a placed
        // picture makes another one a duplicate.
        if (i > 0 && m_duplicates->WaitsForEarlier(*item))
            return i;
        const QString skipped = m_duplicates->Check(*item);
        if (skipped.isEmpty())
            continue;
        if (m_duplicates->Cancelled()) {
            // Nothing from this item on is written; the batch stops at it.
            item->reason = skipped;
            item->stopsRun = true;
            item->stoppedByUser = true;
            Discard(*item);
            return batch.size();
        }
        // Listed in the report and never written; the prepared file goes.
        item->reason = skipped;
        item->stopsRun = false;
        Discard(*item);
    }
    return batch.size();
}

QN::Storage* ImportRun::OverspillStorage(ImportItem& item)
{
    ImageManager& manager = ImageManager::Instance();
    Storage* storage = manager.GetStorageByPathAndName(item.overspillFolder, item.overspillVolume);
    if (!storage) {
        // Its row goes in with the picture's rows: a picture that fails leaves no storage
        // behind, in the catalogue or in memory (see Undo).
        storage = item.createdStorage = manager.NewStorage();
        storage->SetPath(item.overspillFolder);
        storage->SetVolumeName(item.overspillVolume);
        manager.SaveStorageIfDirty(storage);
    }
    return storage;
}

void ImportRun::WritePicture(ImportItem& item)
{
    ImageManager& manager = ImageManager::Instance();
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    std::unique_ptr<Image> fresh(manager.CreateImage());
    ImageRecord* record = fresh->GetRecord();
    record->SetStatusLabel(0);
    const bool overspill = item.placement == ImportItem::Placement::Overspill;
    std::optional<ImportMetadataMapper> descriptions;
    if (item.format)
        record->SetFormat(item.format);
    if (item.kind == ImportItem::Kind::Page) {
        if (item.hasEnteredName)
            record->SetPriorFileName(item.enteredName);
        record->SetWidth(item.width);
        record->SetHeight(item.height);
        record->SetColorDepthLabel(item.bits);
        ReadMetadataFromFileComments(*record, item.comments, elements);
        const DateTime now(DateTime::Now);
        if (record->GetCreationDateTime().IsUnknown())
            record->SetCreationDateTime(now);
        record->SetImportDateTime(now);
        record->SetModifiedDateTime(now);
    } else {
        if (overspill)
            record->SetOverspillFileName(item.leaf);
        ReadMetadataFromFileComments(*record, item.comments, elements);
        if (m_settings.readDescriptions) {
            descriptions.emplace(item.descriptionsRead ? std::move(item.descriptions)
                                                       : ImportMetadataMapper::ReadDescriptions(item.comments),
                                 elements, m_settings.firstLocale);
            descriptions->FillRecord(*record);
        }
        record->SetWidth(item.width);
        record->SetHeight(item.height);
        record->SetColorDepthLabel(item.bits);
        if (record->GetCreationDateTime().IsUnknown())
            record->SetCreationDateTime(item.created);
        record->SetImportDateTime(DateTime(DateTime::Now));
        record->SetModifiedDateTime(item.modified);
        record->SetPriorFileName(item.leaf);
    }
    record->SetFileSize(item.fileSize);

    // One picture's rows together: the entry, its comment fields and its thumbnail (and a new
    // overspill storage), after its file is in place.
    DatabaseTransaction picture;
    fresh->SetStorage(overspill ? OverspillStorage(item) : manager.GetStorageById(1));
    item.image = manager.InsertNewImage(fresh.get());
    fresh.release();
    if (PlacementProbe())
        PlacementProbe()(item.listed);
    if (overspill) {
        const std::string preview = item.image->GetPreviewPath();
        m_work->NoteMove(fs::path(preview).filename().string(), item.workPreview);
        Place(item.workPreview, preview, item.image->GetImageId(), m_settings.repository);
        item.placedPreview = preview;
        item.workPreview.clear();
    } else {
        const std::string destination = item.image->GetFilePath();
        // A file picked in the repository can bear the very name of the new entry's file: it
        // is taken where it lies and never replaced.
        if (item.kind == ImportItem::Kind::File && IsSameFile(item.source, destination)) {
            if (item.format != item.detected)
                QN_THROW(ImportFailed, "the file lies in the repository under the name of the new picture's file");
            std::error_code ec;
            fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
            RemoveQuietly(item.workFile);
        } else {
            m_work->NoteMove(fs::path(destination).filename().string(), item.workFile);
            Place(item.workFile, destination, item.image->GetImageId(), m_settings.repository);
            item.placedFile = destination;
            item.workFile.clear();
        }
    }
    manager.StoreThumbnail(item.thumbnail, item.image->GetImageId());
    if (descriptions) {
        descriptions->FillImage(*item.image);
        item.descriptionNotes.clear();
        for (const std::string& note : descriptions->Notes())
            item.descriptionNotes.push_back(QString::fromStdString(note));
    }
    StoreHashes(item);
    picture.Commit();
}

void ImportRun::StoreHashes(const ImportItem& item)
{
    ImageHashes hashes = item.hashes;
    hashes.imageId = item.image->GetImageId();
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    entity->Store(hashes);
}

void ImportRun::Undo(ImportItem& item)
{
    if (item.image) {
        try {
            ImageManager::Instance().ForgetRolledBackImage(item.image);
        } catch (const QNException& e) {
            QN::DebugOutput(e.GetMessage());
        }
        item.image = nullptr;
    }
    if (item.createdStorage) {
        // Its row went with the rolled back rows; no picture in the cache points at it.
        item.createdStorage->SetStorageId(-1);
        try {
            ImageManager::Instance().DiscardUnstoredStorage(item.createdStorage);
        } catch (const QNException& e) {
            QN::DebugOutput(e.GetMessage());
        }
        item.createdStorage = nullptr;
    }
    RemoveQuietly(item.placedFile);
    RemoveQuietly(item.placedPreview);
    Discard(item);
}

void ImportRun::Discard(ImportItem& item)
{
    RemoveQuietly(item.workFile);
    RemoveQuietly(item.workPreview);
}

void ImportRun::StopUnexpectedly(const QString& reason)
{
    if (m_stopped)
        return;
    if (!m_items.empty()) {
        Stop(*m_items.front(), reason);
    } else {
        m_stopped = true;
        m_stoppedReason = reason;
    }
}

void ImportRun::Stop(const ImportItem& item, const QString& reason)
{
    m_stopped = true;
    m_stoppedListed = item.listed;
    m_stoppedShown = item.shown;
    m_stoppedReason = reason;
}

void ImportRun::ShowProgress()
{
    if (!m_progress)
        return;
    const ImportItem* inHand = nullptr;
    for (const std::unique_ptr<ImportItem>& item : m_items)
        if (item->kind != ImportItem::Kind::Note) {
            inHand = item.get();
            break;
        }
    if (!inHand || inHand->order == m_shownOrder)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_shownOrder >= 0 && now - m_shownAt < TextIntervalMs)
        return;
    m_shownOrder = inHand->order;
    m_shownAt = now;
    m_progress->SetText(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportImportingFile")),
                        {inHand->shown});
}

void ImportRun::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_woken = true;
    }
    m_wakeCondition.notify_all();
    if (m_dispatcher)
        m_dispatcher->wakeUp();
}

void ImportRun::Wait()
{
    if (m_dispatcher) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return;
    }
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCondition.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_woken; });
    m_woken = false;
}
