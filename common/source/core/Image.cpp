#include "core/Image.h"

#include "model/definitions/EnumerationOption.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "database/AuthorEntity.h"
#include "database/CommentElementEntity.h"
#include "database/CompanyEntity.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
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
#include <cstddef>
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

// The list entry of object and its place, under the list's mutex; null when it is not there.
template <class EntityT, class BaseT>
EntityT* FindWithPlace(std::recursive_mutex& mutex, const std::vector<EntityT*>& list,
                       const BaseT* object, std::size_t& index)
{
    Lock lock(mutex);
    EntityT* entity = FindIn(list, object);
    if (entity)
        index = static_cast<std::size_t>(std::find(list.begin(), list.end(), entity) - list.begin());
    return entity;
}

// Puts entity back at index (or at the end of a shorter list), under the list's mutex.
template <class EntityT>
void PutBack(std::recursive_mutex& mutex, std::vector<EntityT*>& list, EntityT* entity,
             std::size_t index)
{
    Lock lock(mutex);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), entity);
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

// Inside a transaction a new child is that transaction's work: a rollback takes it out of the
// picture again and deletes it (unless it left the picture meanwhile: then its removal owns it).
template <class EntityT>
void TakeOutOnRollBack(std::recursive_mutex& mutex, const LifeToken& owner,
                       std::vector<EntityT*>& list, EntityT* child)
{
    DatabaseTransaction::UndoOnRollBack(owner, [&mutex, &list, child] {
        Lock lock(mutex);
        auto found = std::find(list.begin(), list.end(), child);
        if (found == list.end())
            return;
        list.erase(found);
        delete child;
    });
}

template <class EntityT, class BaseT>
bool AddLink(std::recursive_mutex& mutex, const LifeToken& owner, std::vector<EntityT*>& list,
             BaseT* object, long imageId)
{
    auto* entity = dynamic_cast<EntityT*>(object);
    // A picture without row has nothing to link to (a link row for id -1 would be garbage).
    if (!entity || imageId < 1)
        return false;
    if (!entity->LinkImage(imageId))
        return false;
    {
        Lock lock(mutex);
        list.push_back(entity);
    }
    DatabaseTransaction::UndoOnRollBack(owner, [&mutex, &list, entity] {
        Lock lock(mutex);
        auto found = std::find(list.begin(), list.end(), entity);
        if (found != list.end())
            list.erase(found);
    });
    return true;
}

template <class EntityT, class BaseT>
bool RemoveLink(std::recursive_mutex& mutex, const LifeToken& owner, std::vector<EntityT*>& list,
                BaseT* object, long imageId)
{
    std::size_t index = 0;
    EntityT* entity = FindWithPlace(mutex, list, object, index);
    if (!entity)
        return false;
    if (!entity->UnlinkImage(imageId))
        return false;
    {
        Lock lock(mutex);
        list.erase(std::find(list.begin(), list.end(), entity));
    }
    // The object belongs to the manager: it comes back only while it still exists.
    const std::weak_ptr<const void> linked = entity->Watch();
    DatabaseTransaction::UndoOnRollBack(owner, [&mutex, &list, entity, index, linked] {
        if (!linked.expired())
            PutBack(mutex, list, entity, index);
    });
    return true;
}

// Deletes the child's rows; the object leaves the list at once and is deleted once the rows
// are gone for good. A rollback puts it back where it was.
template <class EntityT, class BaseT>
bool RemoveChild(std::recursive_mutex& mutex, const LifeToken& owner, std::vector<EntityT*>& list,
                 BaseT* object)
{
    std::size_t index = 0;
    EntityT* entity = FindWithPlace(mutex, list, object, index);
    if (!entity)
        return false;
    DatabaseTransaction transaction;
    entity->Remove();
    {
        Lock lock(mutex);
        list.erase(std::find(list.begin(), list.end(), entity));
    }
    const std::weak_ptr<const void> picture = owner.Watch();
    transaction.OnRollBack([&mutex, &list, entity, index, picture] {
        if (picture.expired()) {
            delete entity; // the picture has gone: nobody to give it back to
            return;
        }
        PutBack(mutex, list, entity, index);
    });
    transaction.AfterCommit([entity] { delete entity; });
    transaction.Commit();
    return true;
}

// A new element gets the value's languages and texts only: its id stays -1, so that saving it
// inserts a row of its own whatever element the value was copied from.
template <class EntityT, class KindT>
KindT* AddOrUpdate(std::recursive_mutex& mutex, const LifeToken& owner,
                   std::vector<EntityT*>& list, const KindT& value, KindT* existing,
                   EntityT* (*create)(), long imageId)
{
    if (!existing) {
        std::unique_ptr<EntityT> element(create());
        element->CopyFrom(value);
        element->SetDirty(true);
        element->SetImageId(imageId);
        // Appended before it is stored: a failed store on its own leaves it dirty for the next
        // Save; inside a caller's transaction its rollback takes the element out again.
        {
            Lock lock(mutex);
            list.push_back(element.get());
        }
        EntityT* added = element.release();
        TakeOutOnRollBack(mutex, owner, list, added);
        added->Save(); // stores nothing while the picture has no row
        return added;
    }
    Lock lock(mutex);
    EntityT* entity = FindIn(list, existing);
    if (!entity)
        return nullptr;
    entity->CopyFrom(value);
    entity->SetDirty(true);
    return entity;
}

// Unstored children take the picture's id (given back when the rows roll back), then the dirty
// ones are stored.
template <class EntityT> void SaveChildren(const std::vector<EntityT*>& list, long imageId)
{
    for (EntityT* e : list) {
        if (!e->IsStored() && e->GetImageId() != imageId) {
            const long previous = e->GetImageId();
            DatabaseTransaction::UndoOnRollBack(*e, [e, previous] { e->SetImageId(previous); });
            e->SetImageId(imageId);
        }
        if (e->IsDirty())
            e->Save();
    }
}

template <class EntityT> bool AnyDirty(const std::vector<EntityT*>& list)
{
    return std::any_of(list.begin(), list.end(), [](const EntityT* e) { return e->IsDirty(); });
}

} // namespace

namespace {

// The elements, limits, usages and links of a stored picture, read before they join it.
struct Details {
    std::vector<PersonElementEntity*> persons;
    std::vector<EventElementEntity*> events;
    std::vector<OtherElementEntity*> others;
    std::vector<LocationElementEntity*> locations;
    std::vector<CommentElementEntity*> comments;
    std::vector<LimitEntity*> limits;
    std::vector<UsageEntity*> usages;
    std::vector<GroupEntity*> groups;
    std::vector<AuthorEntity*> authors;
    std::vector<CompanyEntity*> companies;

    void DeleteOwned()
    {
        DeleteAll(persons);
        DeleteAll(events);
        DeleteAll(others);
        DeleteAll(locations);
        DeleteAll(comments);
        DeleteAll(limits);
        DeleteAll(usages);
    }
};

} // namespace

// The elements, limits, usages and links of a picture, made on first use: a tray of a million
// pictures holds the records only.
struct Image::DetailLists {
    std::vector<UsageEntity*> usages;
    std::vector<PersonElementEntity*> personElements;
    std::vector<EventElementEntity*> eventElements;
    std::vector<OtherElementEntity*> otherElements;
    std::vector<LocationElementEntity*> locationElements;
    std::vector<CommentElementEntity*> commentElements;
    std::vector<LimitEntity*> limits;
    std::vector<GroupEntity*> groups;
    std::vector<AuthorEntity*> authors;
    std::vector<CompanyEntity*> companies;
};

Image::DetailLists& Image::Lists() const
{
    Lock lock(m_mutex);
    if (!m_lists)
        m_lists.reset(new DetailLists);
    return *m_lists;
}

// Nobody else can reach an object under construction: the image-manager mutex (the database
// mutex) serialises the loading, and the image's own mutex is not taken.
Image::Image() : m_record(Database::CreateImageEntity()), m_storage(nullptr) {}

Image::Image(long imageId) : m_record(nullptr), m_storage(nullptr)
{
    std::lock_guard<std::recursive_mutex> managerLock(ImageManager::ImageManagerMutex());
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
    m_record = loadedRecord.release();
    AttachStorage();
    m_detailsLoaded = !m_record || !m_record->IsStored();
}

Image::~Image()
{
    Lock lock(m_mutex);
    DeleteOwnedObjects();
}

const LifeToken& Image::Life() const { return m_life; }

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
    DatabaseLock catalogue; // the image-manager mutex
    if (m_detailsLoaded)
        return;
    long imageId = -1;
    {
        Lock lock(m_mutex);
        if (!m_record)
            return;
        imageId = m_record->GetImageId();
    }
    const_cast<Image*>(this)->LoadDetails(imageId);
    m_detailsLoaded = true;
}

void Image::LoadDetails(long imageId)
{
    // Read without the image's mutex (the manager's look-ups come before it in the lock
    // order); a failure leaves none of the lists half filled, so that the next use tries again.
    Details details;
    try {
        LoadChildren(imageId, &Database::CreatePersonElementEntity, details.persons);
        LoadChildren(imageId, &Database::CreateOtherElementEntity, details.others);
        LoadChildren(imageId, &Database::CreateLocationElementEntity, details.locations);
        LoadChildren(imageId, &Database::CreateEventElementEntity, details.events);
        LoadChildren(imageId, &Database::CreateCommentElementEntity, details.comments);
        LoadChildren(imageId, &Database::CreateLimitEntity, details.limits);
        LoadChildren(imageId, &Database::CreateUsageEntity, details.usages);

        LoadLinks(imageId, &Database::CreateGroupEntity, &ImageManager::GetGroupById,
                  &Group::GetGroupId, details.groups);
        LoadLinks(imageId, &Database::CreateAuthorEntity, &ImageManager::GetAuthorById,
                  &Author::GetAuthorId, details.authors);
        LoadLinks(imageId, &Database::CreateCompanyEntity, &ImageManager::GetCompanyById,
                  &Company::GetCompanyId, details.companies);
    } catch (...) {
        details.DeleteOwned();
        throw;
    }
    Lock lock(m_mutex);
    Lists().personElements = std::move(details.persons);
    Lists().eventElements = std::move(details.events);
    Lists().otherElements = std::move(details.others);
    Lists().locationElements = std::move(details.locations);
    Lists().commentElements = std::move(details.comments);
    Lists().limits = std::move(details.limits);
    Lists().usages = std::move(details.usages);
    Lists().groups = std::move(details.groups);
    Lists().authors = std::move(details.authors);
    Lists().companies = std::move(details.companies);
}

void Image::DeleteOwnedObjects()
{
    delete m_record;
    m_record = nullptr;
    DeleteDetails();
}

void Image::DeleteDetails()
{
    if (!m_lists)
        return;
    DeleteAll(Lists().personElements);
    DeleteAll(Lists().eventElements);
    DeleteAll(Lists().otherElements);
    DeleteAll(Lists().locationElements);
    DeleteAll(Lists().commentElements);
    DeleteAll(Lists().limits);
    DeleteAll(Lists().usages);
    Lists().groups.clear();
    Lists().authors.clear();
    Lists().companies.clear();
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
    if (m_record && m_record->IsDirty())
        return true;
    if (!m_lists)
        return false;
    const DetailLists& l = *m_lists;
    return AnyDirty(l.personElements) || AnyDirty(l.eventElements) || AnyDirty(l.otherElements) ||
           AnyDirty(l.locationElements) || AnyDirty(l.commentElements) || AnyDirty(l.limits) ||
           AnyDirty(l.usages);
}

std::vector<PersonElement*> Image::GetPersonElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<PersonElement>(Lists().personElements);
}

std::vector<EventElement*> Image::GetEventElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<EventElement>(Lists().eventElements);
}

std::vector<OtherElement*> Image::GetOtherElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<OtherElement>(Lists().otherElements);
}

std::vector<LocationElement*> Image::GetLocationElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<LocationElement>(Lists().locationElements);
}

std::vector<CommentElement*> Image::GetCommentElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<CommentElement>(Lists().commentElements);
}

std::vector<Element*> Image::GetAllElements() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    std::vector<Element*> all;
    all.insert(all.end(), Lists().eventElements.begin(), Lists().eventElements.end());
    all.insert(all.end(), Lists().personElements.begin(), Lists().personElements.end());
    all.insert(all.end(), Lists().otherElements.begin(), Lists().otherElements.end());
    all.insert(all.end(), Lists().commentElements.begin(), Lists().commentElements.end());
    all.insert(all.end(), Lists().locationElements.begin(), Lists().locationElements.end());
    return all;
}

std::vector<Limit*> Image::GetLimits() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Limit>(Lists().limits);
}

std::vector<Usage*> Image::GetUsages() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Usage>(Lists().usages);
}

std::vector<Group*> Image::GetGroups() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Group>(Lists().groups);
}

std::vector<Author*> Image::GetAuthors() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Author>(Lists().authors);
}

std::vector<Company*> Image::GetCompanies() const
{
    EnsureDetails();
    Lock lock(m_mutex);
    return Copy<Company>(Lists().companies);
}

bool Image::AddGroup(Group* group)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddLink(m_mutex, m_life, Lists().groups, group, GetImageId());
}

bool Image::AddAuthor(Author* author)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddLink(m_mutex, m_life, Lists().authors, author, GetImageId());
}

bool Image::AddCompany(Company* company)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddLink(m_mutex, m_life, Lists().companies, company, GetImageId());
}

bool Image::RemoveGroup(Group* group)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return RemoveLink(m_mutex, m_life, Lists().groups, group, GetImageId());
}

bool Image::RemoveAuthor(Author* author)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return RemoveLink(m_mutex, m_life, Lists().authors, author, GetImageId());
}

bool Image::RemoveCompany(Company* company)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return RemoveLink(m_mutex, m_life, Lists().companies, company, GetImageId());
}

bool Image::IsInGroup(Group* group) const
{
    DatabaseLock catalogue;
    EnsureDetails();
    auto* entity = dynamic_cast<GroupEntity*>(group);
    return entity && entity->IsLinked(GetImageId());
}

Limit* Image::AddLimit(const Limit& value)
{
    DatabaseLock catalogue;
    EnsureDetails();
    // The value's fields, never its id: a copied id would make the store update the source
    // limit's row instead of inserting this picture's own.
    std::unique_ptr<LimitEntity> limit(Database::CreateLimitEntity());
    limit->SetTypeLabel(value.GetTypeLabel());
    limit->SetStartDate(value.GetStartDate());
    limit->SetStopDate(value.GetStopDate());
    limit->SetDescription(value.GetDescription());
    const long imageId = GetImageId();
    limit->SetImageId(imageId);
    {
        Lock lock(m_mutex);
        Lists().limits.push_back(limit.get());
    }
    LimitEntity* added = limit.release();
    TakeOutOnRollBack(m_mutex, m_life, Lists().limits, added);
    if (imageId > 0)
        added->Save(); // otherwise the picture's first Save stores it with the new id
    return added;
}

Usage* Image::AddUsage(const Usage& value)
{
    DatabaseLock catalogue;
    EnsureDetails();
    std::unique_ptr<UsageEntity> usage(Database::CreateUsageEntity());
    usage->SetUsageDateTime(value.GetUsageDateTime());
    usage->SetUsername(value.GetUsername());
    usage->SetMethod(value.GetMethod());
    usage->SetMediaLabel(value.GetMediaLabel());
    usage->SetLanguageLabel(value.GetLanguageLabel());
    const long imageId = GetImageId();
    usage->SetImageId(imageId);
    {
        Lock lock(m_mutex);
        Lists().usages.push_back(usage.get());
    }
    UsageEntity* added = usage.release();
    TakeOutOnRollBack(m_mutex, m_life, Lists().usages, added);
    if (imageId > 0)
        added->Save();
    return added;
}

void Image::RemoveLimit(Limit* limit)
{
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().limits, limit);
}

void Image::RemoveUsage(Usage* usage)
{
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().usages, usage);
}

PersonElement* Image::AddOrUpdatePersonElement(const PersonElement& value, PersonElement* existing)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddOrUpdate(m_mutex, m_life, Lists().personElements, value, existing,
                       &Database::CreatePersonElementEntity, GetImageId());
}

EventElement* Image::AddOrUpdateEventElement(const EventElement& value, EventElement* existing)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddOrUpdate(m_mutex, m_life, Lists().eventElements, value, existing,
                       &Database::CreateEventElementEntity, GetImageId());
}

OtherElement* Image::AddOrUpdateOtherElement(const OtherElement& value, OtherElement* existing)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddOrUpdate(m_mutex, m_life, Lists().otherElements, value, existing,
                       &Database::CreateOtherElementEntity, GetImageId());
}

LocationElement* Image::AddOrUpdateLocationElement(const LocationElement& value,
                                                   LocationElement* existing)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddOrUpdate(m_mutex, m_life, Lists().locationElements, value, existing,
                       &Database::CreateLocationElementEntity, GetImageId());
}

CommentElement* Image::AddOrUpdateCommentElement(const CommentElement& value,
                                                 CommentElement* existing)
{
    DatabaseLock catalogue;
    EnsureDetails();
    return AddOrUpdate(m_mutex, m_life, Lists().commentElements, value, existing,
                       &Database::CreateCommentElementEntity, GetImageId());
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
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().personElements, element);
}

void Image::RemoveEventElement(EventElement* element)
{
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().eventElements, element);
}

void Image::RemoveOtherElement(OtherElement* element)
{
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().otherElements, element);
}

void Image::RemoveLocationElement(LocationElement* element)
{
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().locationElements, element);
}

void Image::RemoveCommentElement(CommentElement* element)
{
    DatabaseLock catalogue;
    EnsureDetails();
    RemoveChild(m_mutex, m_life, Lists().commentElements, element);
}

void Image::RemoveElement(Element* element)
{
    if (!element)
        return;
    DatabaseLock catalogue;
    EnsureDetails();
    const Element* const object = element;
    switch (element->GetKind()) {
    case Element::PersonKind:
        RemoveChild(m_mutex, m_life, Lists().personElements, object);
        break;
    case Element::EventKind:
        RemoveChild(m_mutex, m_life, Lists().eventElements, object);
        break;
    case Element::LocationKind:
        RemoveChild(m_mutex, m_life, Lists().locationElements, object);
        break;
    case Element::OtherKind:
        RemoveChild(m_mutex, m_life, Lists().otherElements, object);
        break;
    case Element::CommentKind:
        RemoveChild(m_mutex, m_life, Lists().commentElements, object);
        break;
    default:
        break;
    }
}

void Image::Save()
{
    DatabaseLock catalogue;
    // Every use of the elements, limits and usages reads them first: while they wait for
    // their first use none of them is in memory to store, and the record goes alone (a store
    // of a million pictures neither reads nor keeps their details).
    ImageEntity* record = nullptr;
    bool hasStorage = false;
    {
        Lock lock(m_mutex);
        record = m_record;
        hasStorage = m_storage != nullptr;
    }
    if (!record)
        return; // removed: nothing left to store
    const EnumerationOption* format = record->GetFormat();
    if (!format || format->GetDBCode() == 0)
        QN_THROW_CORE(70, "Image: Attempt to save image with 0 format.");
    if (!hasStorage)
        QN_THROW_CORE(71, "Image: Attempt to save image with no storage.");

    // The record and its children go in together. The lists change only under the database
    // mutex, which this thread holds. When the rows roll back (now or with an enclosing
    // transaction) the ids, dirty and stored flags in memory go back as they were.
    DatabaseTransaction transaction;
    if (record->IsDirty())
        record->Save();
    const long imageId = record->GetImageId();
    // A picture whose lists were never made has no children in memory to store.
    DetailLists* lists = nullptr;
    {
        Lock lock(m_mutex);
        lists = m_lists.get();
    }
    if (lists) {
        DetailLists& l = *lists;
        SaveChildren(l.personElements, imageId);
        SaveChildren(l.eventElements, imageId);
        SaveChildren(l.otherElements, imageId);
        SaveChildren(l.locationElements, imageId);
        SaveChildren(l.commentElements, imageId);
        SaveChildren(l.limits, imageId);
        SaveChildren(l.usages, imageId);
    }
    transaction.Commit();
}

void Image::RemoveDetailRows(long imageId)
{
    RemoveRows(Lists().personElements);
    RemoveRows(Lists().eventElements);
    RemoveRows(Lists().otherElements);
    RemoveRows(Lists().locationElements);
    RemoveRows(Lists().commentElements);
    RemoveRows(Lists().limits);
    RemoveRows(Lists().usages);
    for (GroupEntity* group : Lists().groups)
        group->UnlinkImage(imageId);
    for (AuthorEntity* author : Lists().authors)
        author->UnlinkImage(imageId);
    for (CompanyEntity* company : Lists().companies)
        company->UnlinkImage(imageId);
}

void Image::DropGroup(Group* group)
{
    Lock lock(m_mutex);
    GroupEntity* entity = FindIn(Lists().groups, group);
    if (entity)
        Lists().groups.erase(std::find(Lists().groups.begin(), Lists().groups.end(), entity));
}

void Image::DropAuthor(Author* author)
{
    Lock lock(m_mutex);
    AuthorEntity* entity = FindIn(Lists().authors, author);
    if (entity)
        Lists().authors.erase(std::find(Lists().authors.begin(), Lists().authors.end(), entity));
}

void Image::DropCompany(Company* company)
{
    Lock lock(m_mutex);
    CompanyEntity* entity = FindIn(Lists().companies, company);
    if (entity)
        Lists().companies.erase(std::find(Lists().companies.begin(), Lists().companies.end(), entity));
}

} // namespace QN
