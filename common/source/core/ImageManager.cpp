#include "core/ImageManager.h"

#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "database/AuthorEntity.h"
#include "database/CompanyEntity.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/GroupEntity.h"
#include "database/ImageEntity.h"
#include "database/QNDatabaseException.h"
#include "database/StorageEntity.h"
#include "database/ImageHashEntity.h"
#include "database/ThumbnailEntity.h"

#include <algorithm>
#include <unordered_set>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace QN {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Built by the first successful Instance(); null before and after.
std::atomic<ImageManager*> g_instance{nullptr};
// Whether the destruction at exit is registered (once per process, with the first build).
bool g_destroyRegistered = false;

template <class EntityT>
void LoadAllOfKind(EntityT* (*create)(), std::vector<EntityT*>& out)
{
    std::unique_ptr<EntityT> cursor(create());
    cursor->LoadAll();
    while (cursor->Next()) {
        std::unique_ptr<EntityT> object(create());
        // Every record field, the dirty flag and the id: the copy is clean like the row.
        *object = *cursor;
        out.push_back(object.get());
        object.release();
    }
}

template <class EntityT> void DeleteAll(std::vector<EntityT*>& list)
{
    for (EntityT* e : list)
        delete e;
    list.clear();
}

template <class BaseT, class EntityT>
BaseT* FindById(const std::vector<EntityT*>& list, long id, long (BaseT::*idOf)() const)
{
    for (EntityT* e : list)
        if ((e->*idOf)() == id)
            return e;
    return nullptr;
}

template <class EntityT, class BaseT>
EntityT* FindObject(const std::vector<EntityT*>& list, const BaseT* object)
{
    if (!object)
        return nullptr;
    for (EntityT* e : list)
        if (static_cast<const BaseT*>(e) == object)
            return e;
    return nullptr;
}

std::string Join(const std::string& folder, const std::string& fileName)
{
    std::filesystem::path path(folder);
    path /= fileName;
    return path.generic_string();
}

std::string RepositoryFolder()
{
    return XercesConfigurationFile::Instance().GetString("RepositoryPath");
}

} // namespace

// ---- Instance

ImageManager& ImageManager::Instance()
{
    if (ImageManager* manager = g_instance.load(std::memory_order_acquire))
        return *manager;
    Lock lock(ImageManagerMutex());
    ImageManager* manager = g_instance.load(std::memory_order_acquire);
    if (!manager) {
        // A constructor that throws (code 64) leaves nothing behind and nothing registered;
        // the next call tries again.
        manager = new ImageManager;
        g_instance.store(manager, std::memory_order_release);
        if (!g_destroyRegistered) {
            g_destroyRegistered = true;
            // Registered now, after the stores that start-up built before the manager, so the
            // manager goes before them at exit.
            std::atexit(&ImageManager::DestroyAtExit);
        }
    }
    return *manager;
}

void ImageManager::DestroyAtExit() { ResetInstance(); }

void ImageManager::ResetInstance()
{
    Lock lock(ImageManagerMutex());
    delete g_instance.exchange(nullptr);
}

ImageManager::ImageManager() : m_queryCursor(0)
{
    Lock lock(m_mutex);
    if (!Database::IsConnected())
        QN_THROW_CORE(64, "Database not connected");
    try {
        LoadLists();
    } catch (...) {
        DeleteAll(m_groups);
        DeleteAll(m_authors);
        DeleteAll(m_companies);
        DeleteAll(m_storages);
        throw;
    }
}

ImageManager::~ImageManager()
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    if (!m_cache.empty() || !m_retired.empty())
        ClearImageCache();
    DeleteAll(m_groups);
    DeleteAll(m_authors);
    DeleteAll(m_companies);
    DeleteAll(m_storages);
    DeleteAll(m_retiredStorages);
    DeleteAll(m_retiredAuthors);
    DeleteAll(m_retiredCompanies);
}

void ImageManager::LoadLists()
{
    LoadAllOfKind(&Database::CreateGroupEntity, m_groups);
    LoadAllOfKind(&Database::CreateAuthorEntity, m_authors);
    LoadAllOfKind(&Database::CreateCompanyEntity, m_companies);
    LoadAllOfKind(&Database::CreateStorageEntity, m_storages);
}

// ---- Images

Image* ImageManager::CreateImage()
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    if (!Database::IsConnected())
        QN_THROW_CORE(64, "Database not connected");
    return new Image;
}

Image* ImageManager::InsertNewImage(Image* image)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    if (!image || image->GetImageId() != -1)
        QN_THROW_CORE(69, "Imagemanager: Tried to insert image with Id != -1 (not new)");
    image->Save();
    const long id = image->GetImageId();
    auto found = m_cache.find(id);
    if (found != m_cache.end()) {
        // An object cached for this id while it had no row; whoever holds it keeps a live
        // object until the cache is cleared.
        if (found->second != image)
            m_retired.push_back(found->second);
        found->second = image;
    } else {
        m_cache.emplace(id, image);
    }
    // Inside a transaction that rolls back later the id goes back to the catalogue: the
    // picture leaves the cache and the id lists, and lives on with the manager, as others may
    // hold it (ForgetRolledBackImage then finds nothing more to do).
    DatabaseTransaction::UndoOnRollBack(image->Life(), [this, image] { ForgetRolledBackImage(image); });
    return image;
}

void ImageManager::PreloadImages(const std::vector<long>& ids)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    // The pictures that are not cached yet are read in one statement.
    std::vector<long> missing;
    for (long id : ids)
        if (m_cache.find(id) == m_cache.end())
            missing.push_back(id);
    if (missing.size() < 2)
        return;
    std::unique_ptr<ImageEntity> reader(Database::CreateImageEntity());
    for (std::unique_ptr<ImageEntity>& record : reader->LoadMany(missing)) {
        const long id = record->GetImageId();
        if (m_cache.find(id) != m_cache.end())
            continue;
        std::unique_ptr<Image> image(new Image(std::move(record)));
        m_cache.emplace(id, image.get());
        image.release();
    }
}

Image* ImageManager::GetImageById(long id)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    auto found = m_cache.find(id);
    if (found != m_cache.end())
        return found->second;
    std::unique_ptr<Image> image(new Image(id));
    m_cache.emplace(id, image.get());
    return image.release();
}

void ImageManager::DeleteImage(long id, bool deleteFileOutsideRepository)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    auto found = m_cache.find(id);
    if (found == m_cache.end())
        return;
    Image* image = found->second;
    // The thumbnail row goes in the picture's own transaction: a failure leaves the picture
    // cached, whole and in the catalogue.
    image->Remove(deleteFileOutsideRepository, [](long imageId) {
        std::unique_ptr<ThumbnailEntity> thumbnail(Database::CreateThumbnailEntity());
        thumbnail->Remove(imageId);
        std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
        hashes->Remove(imageId);
    });
    m_cache.erase(id);
    delete image;
    // No list may hand out the id again: a picture loaded for it would have no row and no
    // storage.
    ForgetId(id);
}

void ImageManager::ForgetRolledBackImage(Image* image)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    if (!image)
        return;
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->second == image) {
            const long id = it->first;
            m_cache.erase(it);
            ForgetId(id);
            m_retired.push_back(image);
            return;
        }
    }
}

ImageManager::ImageLocks::ImageLocks()
    : m_managerLock(ImageManagerMutex()), m_ownLock(Instance().m_mutex)
{
}

void ImageManager::ForgetId(long id)
{
    // Marked only: a delete of many pictures must not walk the lists once per picture. The
    // lists drop the marked ids when they are next read.
    if (m_catalogueIdSet.Erase(id))
        ++m_staleCatalogueIds;
    if (!m_queryIds.empty())
        m_forgottenQueryIds.insert(id);
}

void ImageManager::DropStaleCatalogueIds()
{
    if (m_staleCatalogueIds == 0)
        return;
    m_catalogueIds.erase(std::remove_if(m_catalogueIds.begin(), m_catalogueIds.end(),
                                        [this](long id) { return !m_catalogueIdSet.Contains(id); }),
                         m_catalogueIds.end());
    m_staleCatalogueIds = 0;
}

void ImageManager::ClearImageCache()
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    for (auto& entry : m_cache)
        delete entry.second;
    m_cache.clear();
    for (Image* image : m_retired)
        delete image;
    m_retired.clear();
}

// ---- Tray queries

void ImageManager::RunImageQuery(int status)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    m_queryIds = entity->GetIdsByStatus(status);
    m_queryCursor = 0;
    m_queryPartial = false;
    m_forgottenQueryIds.clear();
}

void ImageManager::RunFirstImageQuery(int status, int count)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    m_queryIds = entity->GetFirstIdsByStatus(status, std::max(count, 1));
    m_queryCursor = 0;
    // Fewer than asked for: that was the whole list.
    m_queryPartial = m_queryIds.size() >= static_cast<std::size_t>(std::max(count, 1));
    m_forgottenQueryIds.clear();
}

void ImageManager::CompleteImageQuery(int status)
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    const std::vector<long> all = entity->GetIdsByStatus(status);
    // The same statement gives the same order: the ids handed out already are its first ones,
    // and none comes twice should the catalogue have changed in between.
    std::unordered_set<long> handed(m_queryIds.begin(), m_queryIds.end());
    m_queryIds.reserve(std::max(all.size(), m_queryIds.size()));
    for (long id : all)
        if (handed.count(id) == 0)
            m_queryIds.push_back(id);
    m_queryPartial = false;
}

int ImageManager::FetchNextImages(int status, std::vector<Image*>& images, int count)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    if (m_queryIds.empty())
        RunImageQuery(status);
    std::vector<long> ids;
    while (static_cast<int>(ids.size()) < count) {
        if (m_queryCursor >= m_queryIds.size()) {
            if (!m_queryPartial)
                break;
            CompleteImageQuery(status);
            continue;
        }
        const long id = m_queryIds[m_queryCursor++];
        if (m_forgottenQueryIds.count(id) == 0)
            ids.push_back(id);
    }
    PreloadImages(ids);
    for (long id : ids)
        images.push_back(GetImageById(id));
    return static_cast<int>(ids.size());
}

// ---- Catalogue working list

void ImageManager::AddCatalogueId(long id)
{
    Lock lock(m_mutex);
    if (m_catalogueIdSet.Contains(id))
        return;
    // A forgotten id that comes back must not stand in the list twice.
    DropStaleCatalogueIds();
    m_catalogueIdSet.Insert(id);
    m_catalogueIds.push_back(id);
}

void ImageManager::AddCatalogueIds(const std::vector<long>& ids)
{
    Lock lock(m_mutex);
    // A selection of a million pictures: room made once, not grown step by step (and never
    // less than doubled, so that many small additions stay cheap).
    const std::size_t wanted = m_catalogueIds.size() + ids.size();
    if (wanted > m_catalogueIds.capacity())
        m_catalogueIds.reserve(std::max(wanted, 2 * m_catalogueIds.capacity()));
    // Ids already in the list are passed over with one look at their bit.
    DropStaleCatalogueIds();
    for (long id : ids)
        if (m_catalogueIdSet.Insert(id))
            m_catalogueIds.push_back(id);
}

std::vector<long> ImageManager::GetCatalogueIds()
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    DropStaleCatalogueIds();
    return m_catalogueIds;
}

void ImageManager::ClearCatalogueIds()
{
    Lock lock(m_mutex);
    m_catalogueIds.clear();
    m_catalogueIds.shrink_to_fit();
    m_catalogueIdSet.Clear();
    m_staleCatalogueIds = 0;
}

// ---- Groups, authors, companies, storages

std::vector<Group*> ImageManager::GetGroups()
{
    Lock lock(m_mutex);
    return std::vector<Group*>(m_groups.begin(), m_groups.end());
}

std::vector<Author*> ImageManager::GetAuthors()
{
    Lock lock(m_mutex);
    return std::vector<Author*>(m_authors.begin(), m_authors.end());
}

std::vector<Company*> ImageManager::GetCompanies()
{
    Lock lock(m_mutex);
    return std::vector<Company*>(m_companies.begin(), m_companies.end());
}

std::vector<Storage*> ImageManager::GetStorages()
{
    Lock lock(m_mutex);
    return std::vector<Storage*>(m_storages.begin(), m_storages.end());
}

Group* ImageManager::GetGroupById(long id)
{
    Lock lock(m_mutex);
    return FindById(m_groups, id, &Group::GetGroupId);
}

Author* ImageManager::GetAuthorById(long id)
{
    Lock lock(m_mutex);
    return FindById(m_authors, id, &Author::GetAuthorId);
}

Company* ImageManager::GetCompanyById(long id)
{
    Lock lock(m_mutex);
    return FindById(m_companies, id, &Company::GetCompanyId);
}

Storage* ImageManager::GetStorageById(long id)
{
    Lock lock(m_mutex);
    return FindById(m_storages, id, &Storage::GetStorageId);
}

Group* ImageManager::GetGroupByName(const std::string& name)
{
    Lock lock(m_mutex);
    for (GroupEntity* group : m_groups)
        if (group->GetName() == name)
            return group;
    return nullptr;
}

Storage* ImageManager::GetStorageByPathAndName(const std::string& path,
                                               const std::string& volumeName)
{
    Lock lock(m_mutex);
    for (StorageEntity* storage : m_storages)
        if (storage->GetPath() == path && storage->GetVolumeName() == volumeName)
            return storage;
    return nullptr;
}

bool ImageManager::StorageNameExists(const std::string& volumeName)
{
    Lock lock(m_mutex);
    return std::any_of(m_storages.begin(), m_storages.end(), [&](const StorageEntity* storage) {
        return storage->GetVolumeName() == volumeName;
    });
}

Group* ImageManager::NewGroup()
{
    Lock lock(m_mutex);
    std::unique_ptr<GroupEntity> group(Database::CreateGroupEntity());
    m_groups.push_back(group.get());
    return group.release();
}

Storage* ImageManager::NewStorage()
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    std::unique_ptr<StorageEntity> storage(Database::CreateStorageEntity());
    m_storages.push_back(storage.get());
    StorageEntity* added = storage.release();
    // Inside a transaction that rolls back it leaves the list again (its row, if it got one,
    // went back with the transaction). It lives on until the manager goes: the work that
    // made it may still hold it.
    DatabaseTransaction::UndoOnRollBack(*added, [this, added] {
        Lock undoLock(m_mutex);
        auto found = std::find(m_storages.begin(), m_storages.end(), added);
        if (found == m_storages.end())
            return;
        m_storages.erase(found);
        m_retiredStorages.push_back(added);
    });
    return added;
}

namespace {

// The first record of the list with that name, or null.
template <class Entity>
Entity* FindByName(const std::vector<Entity*>& list, const std::string& name)
{
    for (Entity* entity : list)
        if (entity->GetName() == name)
            return entity;
    return nullptr;
}

// For each name the first record of the list with it, or null: one pass over the list,
// ended once every name has its record.
template <class Record, class Entity>
std::vector<Record*> FindByNames(const std::vector<Entity*>& list, const std::vector<std::string>& names)
{
    std::unordered_map<std::string_view, Entity*> wanted;
    wanted.reserve(names.size());
    for (const std::string& name : names)
        wanted.emplace(name, nullptr);
    std::size_t missing = wanted.size();
    for (auto e = list.begin(); missing > 0 && e != list.end(); ++e) {
        auto found = wanted.find((*e)->GetName());
        if (found != wanted.end() && !found->second) {
            found->second = *e;
            --missing;
        }
    }
    std::vector<Record*> result;
    result.reserve(names.size());
    for (const std::string& name : names)
        result.push_back(wanted.at(name));
    return result;
}

} // namespace

Author* ImageManager::GetAuthorByName(const std::string& name)
{
    Lock lock(m_mutex);
    return FindByName(m_authors, name);
}

std::vector<Author*> ImageManager::GetAuthorsByNames(const std::vector<std::string>& names)
{
    Lock lock(m_mutex);
    return FindByNames<Author>(m_authors, names);
}

Company* ImageManager::GetCompanyByName(const std::string& name)
{
    Lock lock(m_mutex);
    return FindByName(m_companies, name);
}

template <class Entity, class Record>
Entity* ImageManager::InsertRecord(Entity* made, const Record& values, std::vector<Entity*>& list,
                                   std::vector<Entity*>& retired)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    std::unique_ptr<Entity> entity(made);
    static_cast<Record&>(*entity) = values;
    entity->SetRecordId(-1);
    entity->Save();
    list.push_back(entity.get());
    Entity* added = entity.release();
    // A rollback takes the row back: the record leaves the list again, and lives on until the
    // manager goes (pictures of the rolled back work may still point at it).
    DatabaseTransaction::UndoOnRollBack(*added, [this, added, &list, &retired] {
        Lock undoLock(m_mutex);
        auto found = std::find(list.begin(), list.end(), added);
        if (found == list.end())
            return;
        list.erase(found);
        added->SetRecordId(-1);
        retired.push_back(added);
    });
    return added;
}

Author* ImageManager::InsertAuthor(const Author& values)
{
    return InsertRecord(Database::CreateAuthorEntity(), values, m_authors, m_retiredAuthors);
}

Company* ImageManager::InsertCompany(const Company& values)
{
    return InsertRecord(Database::CreateCompanyEntity(), values, m_companies, m_retiredCompanies);
}

bool ImageManager::DiscardUnstoredStorage(Storage* storage)
{
    Lock lock(m_mutex);
    StorageEntity* entity = FindStorage(storage);
    if (!entity || entity->IsStored())
        return false;
    m_storages.erase(std::find(m_storages.begin(), m_storages.end(), entity));
    delete entity;
    return true;
}

GroupEntity* ImageManager::FindGroup(const Group* group) { return FindObject(m_groups, group); }

StorageEntity* ImageManager::FindStorage(const Storage* storage)
{
    return FindObject(m_storages, storage);
}

void ImageManager::SaveGroupIfDirty(Group* group)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    auto* entity = dynamic_cast<GroupEntity*>(group);
    if (entity && entity->IsDirty())
        entity->Save();
}

void ImageManager::SaveStorageIfDirty(Storage* storage)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    auto* entity = dynamic_cast<StorageEntity*>(storage);
    if (entity && entity->IsDirty())
        entity->Save();
}

std::vector<ImageManager::GroupCount> ImageManager::GetGroupsWithImageCounts()
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    std::unique_ptr<GroupEntity> entity(Database::CreateGroupEntity());
    const std::vector<GroupEntity::ImageCount> counts = entity->GetImageCountsPerGroup();
    std::vector<GroupCount> result;
    result.reserve(m_groups.size());
    for (GroupEntity* group : m_groups) {
        unsigned count = 0;
        for (const GroupEntity::ImageCount& c : counts) {
            if (c.first == group->GetGroupId()) {
                count = c.second;
                break;
            }
        }
        result.emplace_back(group, count);
    }
    return result;
}

void ImageManager::DeleteGroup(Group* group)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    GroupEntity* entity = FindGroup(group);
    if (!entity)
        return;
    // The link rows and the group row go together; the pictures drop the group only once
    // they are gone, so that a failure leaves catalogue and memory as they were.
    DatabaseTransaction transaction;
    entity->UnlinkAllImages();
    entity->Remove();
    transaction.AfterCommit([this, entity] {
        Lock afterLock(m_mutex);
        for (auto& entry : m_cache)
            entry.second->DropGroup(entity);
        auto found = std::find(m_groups.begin(), m_groups.end(), entity);
        if (found == m_groups.end())
            return;
        m_groups.erase(found);
        delete entity;
    });
    transaction.Commit();
}

namespace {

// The address-record operations of the settings, the same for authors and distributors.
template <class EntityT, class RecordT>
RecordT* NewRecord(std::vector<EntityT*>& list, EntityT* (*create)())
{
    std::unique_ptr<EntityT> record(create());
    list.push_back(record.get());
    return record.release();
}

template <class EntityT>
void SaveIfDirty(EntityT* entity)
{
    if (entity && entity->IsDirty())
        entity->Save();
}

template <class EntityT>
int CountLinks(EntityT* entity)
{
    return entity && entity->GetRecordId() >= 0 ? entity->CountImages() : -1;
}

} // namespace

Author* ImageManager::NewAuthor()
{
    Lock lock(m_mutex);
    return NewRecord<AuthorEntity, Author>(m_authors, &Database::CreateAuthorEntity);
}

Company* ImageManager::NewCompany()
{
    Lock lock(m_mutex);
    return NewRecord<CompanyEntity, Company>(m_companies, &Database::CreateCompanyEntity);
}

void ImageManager::SaveAuthorIfDirty(Author* author)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    SaveIfDirty(FindObject(m_authors, author));
}

void ImageManager::SaveCompanyIfDirty(Company* company)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    SaveIfDirty(FindObject(m_companies, company));
}

int ImageManager::CountAuthorImages(Author* author)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    return CountLinks(FindObject(m_authors, author));
}

int ImageManager::CountCompanyImages(Company* company)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    return CountLinks(FindObject(m_companies, company));
}

void ImageManager::DeleteAuthor(Author* author)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    AuthorEntity* entity = FindObject(m_authors, author);
    if (!entity)
        return;
    DatabaseTransaction transaction;
    if (entity->GetRecordId() >= 0) {
        entity->UnlinkAllImages();
        entity->Remove();
    }
    transaction.AfterCommit([this, entity] {
        Lock afterLock(m_mutex);
        for (auto& entry : m_cache)
            entry.second->DropAuthor(entity);
        auto found = std::find(m_authors.begin(), m_authors.end(), entity);
        if (found == m_authors.end())
            return;
        m_authors.erase(found);
        delete entity;
    });
    transaction.Commit();
}

void ImageManager::DeleteCompany(Company* company)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    CompanyEntity* entity = FindObject(m_companies, company);
    if (!entity)
        return;
    DatabaseTransaction transaction;
    if (entity->GetRecordId() >= 0) {
        entity->UnlinkAllImages();
        entity->Remove();
    }
    transaction.AfterCommit([this, entity] {
        Lock afterLock(m_mutex);
        for (auto& entry : m_cache)
            entry.second->DropCompany(entity);
        auto found = std::find(m_companies.begin(), m_companies.end(), entity);
        if (found == m_companies.end())
            return;
        m_companies.erase(found);
        delete entity;
    });
    transaction.Commit();
}

int ImageManager::GetStorageImageCount(Storage* storage)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    auto* entity = dynamic_cast<StorageEntity*>(storage);
    return entity ? entity->CountImages() : -1;
}

bool ImageManager::DeleteStorageIfUnused(Storage* storage)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    StorageEntity* entity = FindStorage(storage);
    // The repository row must stay whatever it holds.
    if (!entity || entity->IsRepository() || entity->CountImages() != 0)
        return false;
    // The object goes once the row has gone for good.
    DatabaseTransaction transaction;
    entity->Remove();
    transaction.AfterCommit([this, entity] { DiscardUnstoredStorage(entity); });
    transaction.Commit();
    return true;
}

// ---- File locations

std::string ImageManager::RepositoryFileName(long imageId, const std::string& extension)
{
    return "image" + std::to_string(imageId) + "." + extension;
}

std::string ImageManager::PreviewFileName(long imageId)
{
    return "image" + std::to_string(imageId) + "_preview.jpg";
}

bool ImageManager::IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string ImageManager::GetImageFilePath(const Image* image)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    const Storage* storage = image ? image->GetStorage() : nullptr;
    if (!storage)
        QN_THROW_CORE(72, "ImageManager: image has no storage");
    const ImageRecord* record = image->GetRecord();
    if (storage->IsRepository()) {
        const EnumerationOption* format = record ? record->GetFormat() : nullptr;
        return Join(RepositoryFolder(),
                    RepositoryFileName(image->GetImageId(),
                                       format ? format->GetExtension() : std::string()));
    }
    // The name comes from the catalogue: anything but one plain file name could lead a later
    // delete or move outside the storage's folder.
    const std::string name = record ? record->GetOverspillFileName() : std::string();
    if (!IsPlainFileName(name))
        QN_THROW_CORE(73, "ImageManager: overspill file name is not a plain file name");
    return Join(storage->GetPath(), name);
}

std::string ImageManager::GetPreviewFilePath(const Image* image)
{
    Lock managerLock(ImageManagerMutex());
    Lock lock(m_mutex);
    const Storage* storage = image ? image->GetStorage() : nullptr;
    if (!storage)
        QN_THROW_CORE(72, "ImageManager: image has no storage");
    if (storage->IsRepository())
        return GetImageFilePath(image);
    return Join(RepositoryFolder(), PreviewFileName(image->GetImageId()));
}

// ---- Thumbnails

void ImageManager::StoreThumbnail(const ByteBuffer& bytes, long imageId)
{
    std::unique_ptr<ThumbnailEntity> entity(Database::CreateThumbnailEntity());
    entity->Store(bytes, imageId);
}

void ImageManager::LoadThumbnail(ByteBuffer& bytes, long imageId)
{
    std::unique_ptr<ThumbnailEntity> entity(Database::CreateThumbnailEntity());
    ByteBuffer loaded;
    try {
        entity->Load(loaded, imageId);
    } catch (const QNDatabaseException& e) {
        if (e.GetCode() == DatabaseCode::NotFound)
            return; // no thumbnail yet: the buffer stays as it was
        throw;
    }
    bytes = std::move(loaded);
}

// ---- Statistics

int ImageManager::CountImagesByStatus(int status, const std::atomic<bool>* stop)
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    return entity->CountByStatus(status, stop);
}

bool ImageManager::AnyImageWithStatus(int status)
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    return entity->AnyWithStatus(status);
}

int ImageManager::CountAllImages(const std::atomic<bool>* stop)
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    return entity->CountAll(stop);
}

double ImageManager::SumFileSize(int status, bool inRepository, bool onOtherStorages)
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    return entity->SumFileSize(status, inRepository, onOtherStorages);
}

std::vector<ImageManager::MonthCount> ImageManager::GetImageCountsPerMonth()
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    std::vector<MonthCount> result;
    for (const ImageEntity::MonthCount& m : entity->GetCountsPerMonth())
        result.emplace_back(m.year, m.month, m.count);
    return result;
}

} // namespace QN
