#include "core/Image.h"

#include "core/EnumerationOption.h"
#include "core/ImageManager.h"
#include "core/QNException.h"
#include "database/AuthorEntity.h"
#include "database/CommentElementEntity.h"
#include "database/CompanyEntity.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/ElementPersistence.h"
#include "database/EventElementEntity.h"
#include "database/GroupEntity.h"
#include "database/ImageEntity.h"
#include "database/LimitEntity.h"
#include "database/LocationElementEntity.h"
#include "database/OtherElementEntity.h"
#include "database/PersonElementEntity.h"
#include "database/StorageEntity.h"
#include "database/UsageEntity.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace QN {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The entity in the list that is the given object, or null.
template <class EntityT, class BaseT>
EntityT* FindIn(const std::vector<EntityT*>& list, const BaseT* object)
{
    if (!object)
        return nullptr;
    for (EntityT* e : list)
        if (static_cast<const BaseT*>(e) == object)
            return e;
    return nullptr;
}

template <class BaseT, class EntityT>
std::vector<BaseT*> Copy(const std::vector<EntityT*>& list)
{
    return std::vector<BaseT*>(list.begin(), list.end());
}

template <class EntityT> void DeleteAll(std::vector<EntityT*>& list)
{
    for (EntityT* e : list)
        delete e;
    list.clear();
}

// Deletes the rows of every entity of the list; the objects stay.
template <class EntityT> void RemoveRows(const std::vector<EntityT*>& list)
{
    for (EntityT* e : list)
        e->Remove();
}

// The rows a cursor of the kind lists for the picture, each copied into a new entity.
template <class EntityT>
void LoadChildren(long imageId, EntityT* (*create)(), std::vector<EntityT*>& out)
{
    std::unique_ptr<EntityT> cursor(create());
    cursor->LoadForImage(imageId);
    while (cursor->Next()) {
        std::unique_ptr<EntityT> child(create());
        *child = *cursor;
        child->SetImageId(cursor->GetImageId());
        out.push_back(child.get());
        child.release();
    }
}

// The linked records of one kind, looked up among the manager's objects; rows whose record the
// manager does not know are skipped.
template <class EntityT, class BaseT>
void LoadLinks(long imageId, EntityT* (*create)(), BaseT* (ImageManager::*lookUp)(long),
               long (BaseT::*idOf)() const, std::vector<EntityT*>& out)
{
    ImageManager& manager = ImageManager::Instance();
    std::unique_ptr<EntityT> cursor(create());
    cursor->LoadForImage(imageId);
    while (cursor->Next()) {
        if (auto* known = dynamic_cast<EntityT*>((manager.*lookUp)(((*cursor).*idOf)())))
            out.push_back(known);
    }
}

template <class EntityT, class BaseT>
bool AddLink(std::vector<EntityT*>& list, BaseT* object, long imageId)
{
    auto* entity = dynamic_cast<EntityT*>(object);
    // A picture without row has nothing to link to (a link row for id -1 would be garbage).
    if (!entity || imageId < 1)
        return false;
    if (!entity->LinkImage(imageId))
        return false;
    list.push_back(entity);
    return true;
}

template <class EntityT, class BaseT>
bool RemoveLink(std::vector<EntityT*>& list, BaseT* object, long imageId)
{
    EntityT* entity = FindIn(list, object);
    if (!entity || !entity->UnlinkImage(imageId))
        return false;
    list.erase(std::find(list.begin(), list.end(), entity));
    return true;
}

template <class EntityT, class BaseT> bool RemoveChild(std::vector<EntityT*>& list, BaseT* object)
{
    EntityT* entity = FindIn(list, object);
    if (!entity)
        return false;
    entity->Remove();
    list.erase(std::find(list.begin(), list.end(), entity));
    delete entity;
    return true;
}

// A new element gets the value's languages and texts only: its id stays -1, so that saving it
// inserts a row of its own whatever element the value was copied from.
template <class EntityT, class KindT>
KindT* AddOrUpdate(std::vector<EntityT*>& list, const KindT& value, KindT* existing,
                   EntityT* (*create)(), long imageId)
{
    if (!existing) {
        std::unique_ptr<EntityT> element(create());
        element->CopyFrom(value);
        element->SetDirty(true);
        element->SetImageId(imageId);
        // Appended before it is stored: a failed store leaves it dirty for the next Save.
        list.push_back(element.get());
        EntityT* added = element.release();
        added->Save(); // stores nothing while the picture has no row
        return added;
    }
    EntityT* entity = FindIn(list, existing);
    if (!entity)
        return nullptr;
    entity->CopyFrom(value);
    entity->SetDirty(true);
    return entity;
}

template <class EntityT> void SaveChildren(const std::vector<EntityT*>& list, long imageId)
{
    for (EntityT* e : list) {
        if (!e->IsStored())
            e->SetImageId(imageId);
        if (e->IsDirty())
            e->Save();
    }
}

template <class EntityT> bool AnyDirty(const std::vector<EntityT*>& list)
{
    return std::any_of(list.begin(), list.end(), [](const EntityT* e) { return e->IsDirty(); });
}

// A picture file or preview; failures (also the refusal of a path) are ignored.
void DeleteFileQuietly(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || !(std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)))
        return;
    std::filesystem::remove(path, ec);
}

} // namespace

// What storing or removing a picture changes in memory (the ids, dirty flags and owning
// picture of the record and its children), taken before the transaction and put back when it
// rolls back, so that memory matches the rows again.
class Image::Snapshot {
public:
    void Take(ImageEntity* record)
    {
        if (!record)
            return;
        const long id = record->GetImageId();
        const bool dirty = record->IsDirty();
        m_restore.push_back([record, id, dirty] {
            record->SetImageId(id);
            record->SetDirty(dirty);
        });
    }
    template <class EntityT> void TakeElements(const std::vector<EntityT*>& list)
    {
        for (EntityT* e : list) {
            const ElementPersistence state(*e);
            m_restore.push_back([e, state] { state.Restore(*e); });
        }
    }
    void Take(const std::vector<LimitEntity*>& list)
    {
        for (LimitEntity* e : list) {
            const long id = e->GetLimitId(), imageId = e->GetImageId();
            const bool dirty = e->IsDirty();
            m_restore.push_back([e, id, imageId, dirty] {
                e->SetLimitId(id);
                e->SetImageId(imageId);
                e->SetDirty(dirty);
            });
        }
    }
    void Take(const std::vector<UsageEntity*>& list)
    {
        for (UsageEntity* e : list) {
            const long id = e->GetUsageId(), imageId = e->GetImageId();
            const bool dirty = e->IsDirty();
            m_restore.push_back([e, id, imageId, dirty] {
                e->SetUsageId(id);
                e->SetImageId(imageId);
                e->SetDirty(dirty);
            });
        }
    }
    void Restore() const
    {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
            (*it)();
    }

private:
    std::vector<std::function<void()>> m_restore;
};

Image::Image() : m_record(Database::CreateImageEntity()), m_storage(nullptr) {}

Image::Image(long imageId) : m_record(nullptr), m_storage(nullptr)
{
    std::lock_guard<std::recursive_mutex> managerLock(ImageManager::ImageManagerMutex());
    Lock lock(m_mutex);
    try {
        LoadById(imageId);
    } catch (...) {
        DeleteOwnedObjects();
        throw;
    }
}

Image::Image(std::unique_ptr<ImageEntity> loadedRecord) : m_record(nullptr), m_storage(nullptr)
{
    std::lock_guard<std::recursive_mutex> managerLock(ImageManager::ImageManagerMutex());
    Lock lock(m_mutex);
    m_record = loadedRecord.release();
    AttachStorage();
    m_detailsLoaded = !m_record || !m_record->IsStored();
}

Image::~Image()
{
    Lock lock(m_mutex);
    DeleteOwnedObjects();
}

void Image::LoadById(long imageId)
{
    m_record = Database::CreateImageEntity();
    m_record->Load(imageId);

    AttachStorage();
    // The elements, limits, usages and links wait for their first use: lists of many
    // pictures (the tray, search results) need the record and the storage only.
    m_detailsLoaded = false;
}

void Image::AttachStorage()
{
    // The record names its storage; the manager holds every storage of the catalogue.
    if (m_record && m_record->IsStored())
        m_storage = dynamic_cast<StorageEntity*>(ImageManager::Instance().GetStorageById(m_record->GetStorageId()));
}

void Image::EnsureDetails() const
{
    if (m_detailsLoaded)
        return;
    // The same order of locks as the constructor's.
    std::lock_guard<std::recursive_mutex> managerLock(ImageManager::ImageManagerMutex());
    Lock lock(m_mutex);
    if (m_detailsLoaded || !m_record)
        return;
    const_cast<Image*>(this)->LoadDetails(m_record->GetImageId());
    m_detailsLoaded = true;
}

void Image::LoadDetails(long imageId)
{
    // A failure leaves none of the lists half filled, so that the next use tries again.
    try {
        LoadChildren(imageId, &Database::CreatePersonElementEntity, m_personElements);
        LoadChildren(imageId, &Database::CreateOtherElementEntity, m_otherElements);
        LoadChildren(imageId, &Database::CreateLocationElementEntity, m_locationElements);
        LoadChildren(imageId, &Database::CreateEventElementEntity, m_eventElements);
        LoadChildren(imageId, &Database::CreateCommentElementEntity, m_commentElements);
        LoadChildren(imageId, &Database::CreateLimitEntity, m_limits);
        LoadChildren(imageId, &Database::CreateUsageEntity, m_usages);

        LoadLinks(imageId, &Database::CreateGroupEntity, &ImageManager::GetGroupById,
                  &Group::GetGroupId, m_groups);
        LoadLinks(imageId, &Database::CreateAuthorEntity, &ImageManager::GetAuthorById,
                  &Author::GetAuthorId, m_authors);
        LoadLinks(imageId, &Database::CreateCompanyEntity, &ImageManager::GetCompanyById,
                  &Company::GetCompanyId, m_companies);
    } catch (...) {
        DeleteDetails();
        throw;
    }
}

void Image::DeleteOwnedObjects()
{
    delete m_record;
    m_record = nullptr;
    DeleteDetails();
}

void Image::DeleteDetails()
{
    DeleteAll(m_personElements);
    DeleteAll(m_eventElements);
    DeleteAll(m_otherElements);
    DeleteAll(m_locationElements);
    DeleteAll(m_commentElements);
    DeleteAll(m_limits);
    DeleteAll(m_usages);
    m_groups.clear();
    m_authors.clear();
    m_companies.clear();
}

ImageRecord* Image::GetRecord() const
{
    Lock lock(m_mutex);
    return m_record;
}

Storage* Image::GetStorage() const
{
    Lock lock(m_mutex);
    return m_storage;
}

long Image::GetImageId() const
{
    Lock lock(m_mutex);
    return m_record ? m_record->GetImageId() : -1;
}

bool Image::IsDirty() const
{
    Lock lock(m_mutex);
    return (m_record && m_record->IsDirty()) || AnyDirty(m_personElements) ||
           AnyDirty(m_eventElements) || AnyDirty(m_otherElements) ||
           AnyDirty(m_locationElements) || AnyDirty(m_commentElements) || AnyDirty(m_limits) ||
           AnyDirty(m_usages);
}

std::string Image::GetFilePath() const { return ImageManager::Instance().GetImageFilePath(this); }

std::string Image::GetPreviewPath() const
{
    return ImageManager::Instance().GetPreviewFilePath(this);
}

std::vector<PersonElement*> Image::GetPersonElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<PersonElement>(m_personElements);
}

std::vector<EventElement*> Image::GetEventElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<EventElement>(m_eventElements);
}

std::vector<OtherElement*> Image::GetOtherElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<OtherElement>(m_otherElements);
}

std::vector<LocationElement*> Image::GetLocationElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<LocationElement>(m_locationElements);
}

std::vector<CommentElement*> Image::GetCommentElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<CommentElement>(m_commentElements);
}

std::vector<Element*> Image::GetAllElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    std::vector<Element*> all;
    all.insert(all.end(), m_eventElements.begin(), m_eventElements.end());
    all.insert(all.end(), m_personElements.begin(), m_personElements.end());
    all.insert(all.end(), m_otherElements.begin(), m_otherElements.end());
    all.insert(all.end(), m_commentElements.begin(), m_commentElements.end());
    all.insert(all.end(), m_locationElements.begin(), m_locationElements.end());
    return all;
}

std::vector<Limit*> Image::GetLimits() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Limit>(m_limits);
}

std::vector<Usage*> Image::GetUsages() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Usage>(m_usages);
}

std::vector<Group*> Image::GetGroups() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Group>(m_groups);
}

std::vector<Author*> Image::GetAuthors() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Author>(m_authors);
}

std::vector<Company*> Image::GetCompanies() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Company>(m_companies);
}

void Image::SetStorage(Storage* storage)
{
    Lock lock(m_mutex);
    auto* entity = dynamic_cast<StorageEntity*>(storage);
    if (!entity || !m_record)
        QN_THROW_CORE(74, "Image: storage is not a catalogue storage.");
    entity->AssignImage(m_record->GetImageId());
    m_storage = entity;
    m_record->SetStorageId(entity->GetStorageId());
}

bool Image::AddGroup(Group* group)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddLink(m_groups, group, GetImageId());
}

bool Image::AddAuthor(Author* author)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddLink(m_authors, author, GetImageId());
}

bool Image::AddCompany(Company* company)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddLink(m_companies, company, GetImageId());
}

bool Image::RemoveGroup(Group* group)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return RemoveLink(m_groups, group, GetImageId());
}

bool Image::RemoveAuthor(Author* author)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return RemoveLink(m_authors, author, GetImageId());
}

bool Image::RemoveCompany(Company* company)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return RemoveLink(m_companies, company, GetImageId());
}

bool Image::IsInGroup(Group* group) const
{
    EnsureDetails();
    Lock lock(m_mutex);
    auto* entity = dynamic_cast<GroupEntity*>(group);
    return entity && entity->IsLinked(GetImageId());
}

Limit* Image::AddLimit(const Limit& value)
{
    EnsureDetails();
    Lock lock(m_mutex);
    // The value's fields, never its id: a copied id would make the store update the source
    // limit's row instead of inserting this picture's own.
    std::unique_ptr<LimitEntity> limit(Database::CreateLimitEntity());
    limit->SetTypeLabel(value.GetTypeLabel());
    limit->SetStartDate(value.GetStartDate());
    limit->SetStopDate(value.GetStopDate());
    limit->SetDescription(value.GetDescription());
    const long imageId = GetImageId();
    limit->SetImageId(imageId);
    m_limits.push_back(limit.get());
    LimitEntity* added = limit.release();
    if (imageId > 0)
        added->Save(); // otherwise the picture's first Save stores it with the new id
    return added;
}

Usage* Image::AddUsage(const Usage& value)
{
    EnsureDetails();
    Lock lock(m_mutex);
    std::unique_ptr<UsageEntity> usage(Database::CreateUsageEntity());
    usage->SetUsageDateTime(value.GetUsageDateTime());
    usage->SetUsername(value.GetUsername());
    usage->SetMethod(value.GetMethod());
    usage->SetMediaLabel(value.GetMediaLabel());
    usage->SetLanguageLabel(value.GetLanguageLabel());
    const long imageId = GetImageId();
    usage->SetImageId(imageId);
    m_usages.push_back(usage.get());
    UsageEntity* added = usage.release();
    if (imageId > 0)
        added->Save();
    return added;
}

void Image::RemoveLimit(Limit* limit)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_limits, limit);
}

void Image::RemoveUsage(Usage* usage)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_usages, usage);
}

PersonElement* Image::AddOrUpdatePersonElement(const PersonElement& value, PersonElement* existing)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddOrUpdate(m_personElements, value, existing, &Database::CreatePersonElementEntity,
                       GetImageId());
}

EventElement* Image::AddOrUpdateEventElement(const EventElement& value, EventElement* existing)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddOrUpdate(m_eventElements, value, existing, &Database::CreateEventElementEntity,
                       GetImageId());
}

OtherElement* Image::AddOrUpdateOtherElement(const OtherElement& value, OtherElement* existing)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddOrUpdate(m_otherElements, value, existing, &Database::CreateOtherElementEntity,
                       GetImageId());
}

LocationElement* Image::AddOrUpdateLocationElement(const LocationElement& value,
                                                   LocationElement* existing)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddOrUpdate(m_locationElements, value, existing,
                       &Database::CreateLocationElementEntity, GetImageId());
}

CommentElement* Image::AddOrUpdateCommentElement(const CommentElement& value,
                                                 CommentElement* existing)
{
    EnsureDetails();
    Lock lock(m_mutex);
    return AddOrUpdate(m_commentElements, value, existing, &Database::CreateCommentElementEntity,
                       GetImageId());
}

namespace {

// The kind's operation when the value and the existing element (if any) are of that class.
template <class KindT>
Element* Dispatch(Image& image, KindT* (Image::*operation)(const KindT&, KindT*),
                  const Element& value, Element* existing)
{
    const auto* typedValue = dynamic_cast<const KindT*>(&value);
    if (!typedValue)
        return nullptr;
    KindT* typedExisting = nullptr;
    if (existing) {
        typedExisting = dynamic_cast<KindT*>(existing);
        if (!typedExisting)
            return nullptr; // not an element of this picture's list of the kind
    }
    return (image.*operation)(*typedValue, typedExisting);
}

} // namespace

Element* Image::AddOrUpdateElement(const Element& value, Element* existing)
{
    EnsureDetails();
    Lock lock(m_mutex);
    switch (value.GetKind()) {
    case Element::PersonKind:
        return Dispatch(*this, &Image::AddOrUpdatePersonElement, value, existing);
    case Element::EventKind:
        return Dispatch(*this, &Image::AddOrUpdateEventElement, value, existing);
    case Element::LocationKind:
        return Dispatch(*this, &Image::AddOrUpdateLocationElement, value, existing);
    case Element::OtherKind:
        return Dispatch(*this, &Image::AddOrUpdateOtherElement, value, existing);
    case Element::CommentKind:
        return Dispatch(*this, &Image::AddOrUpdateCommentElement, value, existing);
    default:
        return nullptr;
    }
}

void Image::RemovePersonElement(PersonElement* element)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_personElements, element);
}

void Image::RemoveEventElement(EventElement* element)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_eventElements, element);
}

void Image::RemoveOtherElement(OtherElement* element)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_otherElements, element);
}

void Image::RemoveLocationElement(LocationElement* element)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_locationElements, element);
}

void Image::RemoveCommentElement(CommentElement* element)
{
    EnsureDetails();
    Lock lock(m_mutex);
    RemoveChild(m_commentElements, element);
}

void Image::RemoveElement(Element* element)
{
    EnsureDetails();
    if (!element)
        return;
    Lock lock(m_mutex);
    switch (element->GetKind()) {
    case Element::PersonKind:
        RemoveChild(m_personElements, static_cast<const Element*>(element));
        break;
    case Element::EventKind:
        RemoveChild(m_eventElements, static_cast<const Element*>(element));
        break;
    case Element::LocationKind:
        RemoveChild(m_locationElements, static_cast<const Element*>(element));
        break;
    case Element::OtherKind:
        RemoveChild(m_otherElements, static_cast<const Element*>(element));
        break;
    case Element::CommentKind:
        RemoveChild(m_commentElements, static_cast<const Element*>(element));
        break;
    default:
        break;
    }
}

Image::Snapshot Image::TakeSnapshot() const
{
    Snapshot snapshot;
    snapshot.Take(m_record);
    snapshot.TakeElements(m_personElements);
    snapshot.TakeElements(m_eventElements);
    snapshot.TakeElements(m_otherElements);
    snapshot.TakeElements(m_locationElements);
    snapshot.TakeElements(m_commentElements);
    snapshot.Take(m_limits);
    snapshot.Take(m_usages);
    return snapshot;
}

void Image::Save()
{
    EnsureDetails();
    Lock lock(m_mutex);
    if (!m_record)
        return; // removed: nothing left to store
    const EnumerationOption* format = m_record->GetFormat();
    if (!format || format->GetDBCode() == 0)
        QN_THROW_CORE(70, "Image: Attempt to save image with 0 format.");
    if (!m_storage)
        QN_THROW_CORE(71, "Image: Attempt to save image with no storage.");

    // The record and its children go in together; after a failure neither the rows nor the
    // ids and flags in memory have changed.
    const Snapshot before = TakeSnapshot();
    try {
        DatabaseTransaction transaction;
        if (m_record->IsDirty())
            m_record->Save();
        const long imageId = m_record->GetImageId();
        SaveChildren(m_personElements, imageId);
        SaveChildren(m_eventElements, imageId);
        SaveChildren(m_otherElements, imageId);
        SaveChildren(m_locationElements, imageId);
        SaveChildren(m_commentElements, imageId);
        SaveChildren(m_limits, imageId);
        SaveChildren(m_usages, imageId);
        transaction.Commit();
    } catch (...) {
        before.Restore();
        throw;
    }
    m_record->SetDirty(false);
}

void Image::Remove(bool deleteFile, const std::function<void(long imageId)>& moreRows)
{
    EnsureDetails();
    Lock lock(m_mutex);
    if (!m_record)
        return; // removed already
    const long imageId = GetImageId();
    const bool inRepository = m_storage && m_storage->IsRepository();

    // The files to delete once the rows are gone, named while the record still exists.
    std::vector<std::string> files;
    if (m_storage) {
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

    // Every row of the picture in one transaction. Memory changes only once it has
    // committed, and the files go only after the outermost commit: a failure leaves the
    // picture whole, in the catalogue, on disk and here.
    const Snapshot before = TakeSnapshot();
    try {
        DatabaseTransaction transaction;
        if (moreRows)
            moreRows(imageId);
        RemoveRows(m_personElements);
        RemoveRows(m_eventElements);
        RemoveRows(m_otherElements);
        RemoveRows(m_locationElements);
        RemoveRows(m_commentElements);
        RemoveRows(m_limits);
        RemoveRows(m_usages);
        for (GroupEntity* group : m_groups)
            group->UnlinkImage(imageId);
        for (AuthorEntity* author : m_authors)
            author->UnlinkImage(imageId);
        for (CompanyEntity* company : m_companies)
            company->UnlinkImage(imageId);
        m_record->Remove();
        if (!files.empty()) {
            transaction.AfterCommit([files] {
                for (const std::string& file : files)
                    DeleteFileQuietly(file);
            });
        }
        transaction.Commit();
    } catch (...) {
        before.Restore();
        throw;
    }

    DeleteOwnedObjects();

    if (m_storage && !inRepository) {
        ImageManager& manager = ImageManager::Instance();
        Storage* storage = m_storage;
        m_storage = nullptr;
        if (manager.GetStorageImageCount(storage) == 0)
            manager.DeleteStorageIfUnused(storage);
    }
}

void Image::DropGroup(Group* group)
{
    Lock lock(m_mutex);
    GroupEntity* entity = FindIn(m_groups, group);
    if (entity)
        m_groups.erase(std::find(m_groups.begin(), m_groups.end(), entity));
}

} // namespace QN
