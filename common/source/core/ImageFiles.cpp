#include "core/Image.h"

#include "core/ImageManager.h"
#include "core/RemovalNote.h"
#include "model/exceptions/QNException.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/ImageEntity.h"
#include "database/StorageEntity.h"

#include <functional>
#include <string>
#include <vector>

// The picture's file work: the paths of its file and preview, the move to another storage and
// the removal of the picture with its files. The record and the elements are in Image.cpp.

namespace QN {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

} // namespace

std::string Image::GetFilePath() const { return ImageManager::Instance().GetImageFilePath(this); }

std::string Image::GetPreviewPath() const
{
    return ImageManager::Instance().GetPreviewFilePath(this);
}

void Image::SetStorage(Storage* storage)
{
    DatabaseLock catalogue;
    auto* entity = dynamic_cast<StorageEntity*>(storage);
    ImageEntity* record = nullptr;
    StorageEntity* previous = nullptr;
    {
        Lock lock(m_mutex);
        record = m_record;
        previous = m_storage;
    }
    if (!entity || !record)
        QN_THROW_CORE(74, "Image: storage is not a catalogue storage.");
    // A storage without row has no id to give: the picture would name storage -1.
    if (!entity->AssignImage(record->GetImageId()))
        QN_THROW_CORE(74, "Image: storage is not stored in the catalogue.");
    const long previousId = record->GetStorageId();
    const bool wasDirty = record->IsDirty();
    DatabaseTransaction::UndoOnRollBack(m_life, [this, previous, previousId, wasDirty] {
        Lock lock(m_mutex);
        m_storage = previous;
        if (m_record) {
            m_record->SetStorageId(previousId);
            m_record->SetDirty(wasDirty);
        }
    });
    Lock lock(m_mutex);
    m_storage = entity;
    record->SetStorageId(entity->GetStorageId());
}

void Image::Remove(bool deleteFile, const std::function<void(long imageId)>& moreRows)
{
    DatabaseLock catalogue;
    EnsureDetails();
    ImageEntity* record = nullptr;
    StorageEntity* storage = nullptr;
    {
        Lock lock(m_mutex);
        record = m_record;
        storage = m_storage;
    }
    if (!record)
        return; // removed already
    const long imageId = record->GetImageId();
    const bool inRepository = storage && storage->IsRepository();

    // The files to delete once the rows are gone, named while the record still exists.
    std::vector<std::string> files;
    if (storage) {
        if (inRepository || deleteFile) {
            try {
                files.push_back(GetFilePath());
            } catch (const QNException&) {
                // A path that cannot be built (a refused overspill name) deletes nothing.
            }
        }
        if (!inRepository) {
            try {
                files.push_back(GetPreviewPath());
            } catch (const QNException&) {
            }
        }
    }

    // Every row of the picture in one transaction, and an overspill storage that held only
    // this picture with them (its empty row would keep the volume name taken). Memory
    // changes only once it has committed, and the files and the storage object go only
    // after the outermost commit: a failure leaves the picture whole, in the catalogue, on
    // disk and here.
    {
        DatabaseTransaction transaction;
        if (moreRows)
            moreRows(imageId);
        RemoveDetailRows(imageId);
        record->Remove();
        if (storage && !inRepository && storage->CountImages() == 0) {
            storage->Remove();
            transaction.AfterCommit([storage] {
                ImageManager::Instance().DiscardUnstoredStorage(storage);
            });
        }
        if (!files.empty()) {
            // Noted before the commit: a run killed after it leaves them to the next start.
            for (const std::string& file : files)
                RemovalNote::Note(file);
            // One that cannot be removed stays noted and is told (RemovalNote::TakeFailures).
            transaction.AfterCommit([files] {
                for (const std::string& file : files)
                    RemovalNote::Remove(file);
            });
        }
        transaction.Commit();
    }
    // Once the outermost commit has run, the files are gone and their note is settled.
    if (!files.empty() && DatabaseTransaction::Depth() == 0)
        RemovalNote::Settled();

    Lock lock(m_mutex);
    DeleteOwnedObjects();
    if (!inRepository)
        m_storage = nullptr;
}

} // namespace QN
