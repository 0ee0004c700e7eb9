#ifndef QN_CORE_IMAGE_H
#define QN_CORE_IMAGE_H

#include "database/LifeToken.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QN {

class Author;
class AuthorEntity;
class CommentElement;
class CommentElementEntity;
class Company;
class CompanyEntity;
class Element;
class EventElement;
class EventElementEntity;
class Group;
class GroupEntity;
class ImageEntity;
class ImageRecord;
class Limit;
class LimitEntity;
class LocationElement;
class LocationElementEntity;
class OtherElement;
class OtherElementEntity;
class PersonElement;
class PersonElementEntity;
class Storage;
class StorageEntity;
class Usage;
class UsageEntity;

// One catalogued picture: its record, its elements by kind, its limits and usages, its links
// to groups, authors and distributors (companies) and the storage its file lies on. Built new
// for an import or loaded whole by id; ImageManager creates, caches and deletes images, nobody
// else deletes one.
//
// Every record object the image owns is a persistence entity made by the Database factories.
// Groups, authors, companies and storages belong to ImageManager; the image only points at
// them. Links and the storage are written at the moment they change; Save writes the record,
// elements, limits and usages that are dirty.
//
// Operations that reach the catalogue or change the picture hold the database mutex for their
// whole run; the image's own recursive mutex guards only the reading and writing of its
// members and is the last lock in the system's order: nothing else is locked while it is held
// (see ImageManager.h).
//
// Inside a DatabaseTransaction every change in memory is undone when the transaction rolls
// back: new children leave the picture again, removed ones come back, links and the storage
// go back, and ids, dirty and stored flags return to what they were.
class Image {
public:
    // A new, unsaved picture: a fresh record, no elements, links or storage.
    Image();
    // Loads the stored picture with that id: record, elements (person, other, location, event,
    // comment), limits, usages, groups, authors, companies and storage. A missing row is no
    // failure: the record keeps its defaults (id -1) and nothing else is found. Only
    // ImageManager::GetImageById calls it (with the manager's mutexes held).
    explicit Image(long imageId);
    // A stored picture whose record was read already (a batch of a list); takes the record.
    explicit Image(std::unique_ptr<ImageEntity> loadedRecord);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Deletes the record and every element, limit and usage; links and storage stay.
    virtual ~Image();

    // The record (owned by the image); null after Remove.
    ImageRecord* GetRecord() const;
    Storage* GetStorage() const;
    // The record's id; -1 before the first store (and after Remove).
    long GetImageId() const;
    // The record or any element, limit or usage is dirty (links and storage are not looked at).
    bool IsDirty() const;

    // ImageManager::GetImageFilePath / GetPreviewFilePath for this picture ("/" between parts).
    std::string GetFilePath() const;
    std::string GetPreviewPath() const;

    // Copies of the lists; the objects stay the image's (elements, limits, usages) or the
    // manager's (groups, authors, companies).
    std::vector<PersonElement*> GetPersonElements() const;
    std::vector<EventElement*> GetEventElements() const;
    std::vector<OtherElement*> GetOtherElements() const;
    std::vector<LocationElement*> GetLocationElements() const;
    std::vector<CommentElement*> GetCommentElements() const;
    // Events, persons, others, comments, locations.
    std::vector<Element*> GetAllElements() const;
    std::vector<Limit*> GetLimits() const;
    std::vector<Usage*> GetUsages() const;
    std::vector<Group*> GetGroups() const;
    std::vector<Author*> GetAuthors() const;
    std::vector<Company*> GetCompanies() const;

    // Writes the storage id into this picture's row at once, keeps the storage and sets the
    // record's storage id. The storage must be one of ImageManager's (a storage entity) and
    // stored: code 74 otherwise, and nothing changes.
    void SetStorage(Storage* storage);

    // Writes the link row at once and appends the object when that succeeds. The list is not
    // searched first: callers test membership. False for an object that is not one of the
    // manager's entities and for a picture that is not stored yet (no row to link to).
    bool AddGroup(Group* group);
    bool AddAuthor(Author* author);
    bool AddCompany(Company* company);
    // When the object is in the list: deletes the link row and drops it from the list.
    bool RemoveGroup(Group* group);
    bool RemoveAuthor(Author* author);
    bool RemoveCompany(Company* company);
    // Whether the catalogue holds the link (the list is not consulted).
    bool IsInGroup(Group* group) const;

    // A new limit or usage with the value's fields (never its id), owned by this picture and
    // stored at once when the picture is stored (else by its first Save). Returns it.
    Limit* AddLimit(const Limit& value);
    Usage* AddUsage(const Usage& value);
    // When it is one of this picture's: deletes its row and the object.
    void RemoveLimit(Limit* limit);
    void RemoveUsage(Usage* usage);

    // existing null: a new element with the value's languages and texts (never its id), stored
    // at once when the picture is stored (else by its first Save), appended and returned.
    // existing one of this picture's elements of the kind: the value's languages and texts are
    // copied into it (Element::CopyFrom), it becomes dirty and is returned; the next Save
    // stores it. Any other existing element: nothing happens, null.
    PersonElement* AddOrUpdatePersonElement(const PersonElement& value, PersonElement* existing);
    EventElement* AddOrUpdateEventElement(const EventElement& value, EventElement* existing);
    OtherElement* AddOrUpdateOtherElement(const OtherElement& value, OtherElement* existing);
    LocationElement* AddOrUpdateLocationElement(const LocationElement& value,
                                                LocationElement* existing);
    CommentElement* AddOrUpdateCommentElement(const CommentElement& value,
                                              CommentElement* existing);
    // Dispatches on the value's kind; another kind (or a value whose class does not match its
    // kind) gives null.
    Element* AddOrUpdateElement(const Element& value, Element* existing);

    // When the element is in the list of its kind: deletes its rows and the object.
    void RemovePersonElement(PersonElement* element);
    void RemoveEventElement(EventElement* element);
    void RemoveOtherElement(OtherElement* element);
    void RemoveLocationElement(LocationElement* element);
    void RemoveCommentElement(CommentElement* element);
    void RemoveElement(Element* element);

    // Code 70 for the DBCode-0 format, then 71 without storage (nothing written). Stores the
    // record when dirty (a new one gets its id), then the dirty elements (person, event, other,
    // location, comment), limits and usages, giving the new ones this picture's id; then the
    // record is clean. All in one transaction: a database failure passes on, rolls every row
    // back and leaves ids, dirty and stored flags in memory as they were before the call (and
    // so does the rollback of an enclosing transaction).
    void Save();

    // Deletes the picture from the catalogue: moreRows (rows of other tables that go with the
    // picture, given its id), elements, limits, usages, link rows, the row and the row of an
    // overspill storage that held only this picture, in one transaction; then the objects, and
    // once the outermost transaction has committed the file (repository pictures, or any when
    // deleteFile is true), the preview of an overspilled picture and the storage object. The
    // files are noted (RemovalNote) before the commit, and the note is settled once they are
    // gone. File failures are ignored; a database failure passes on and leaves the picture
    // whole (rows, files and memory). Only ImageManager::DeleteImage calls it.
    void Remove(bool deleteFile,
                const std::function<void(long imageId)>& moreRows = std::function<void(long)>());

    // Drops the group from the list without writing (its link rows are gone already).
    void DropGroup(Group* group);
    // The elements, limits, usages and links are in memory (read, or a new picture's); until
    // then the catalogue alone holds them.
    bool HasDetails() const { return m_detailsLoaded; }
    // The same for an author and a distributor.
    void DropAuthor(Author* author);
    void DropCompany(Company* company);

    // Expires with the object: undo actions of other classes that touch the picture check it.
    const LifeToken& Life() const;

private:
    void LoadById(long imageId);
    void AttachStorage();
    // Loads the elements, limits, usages and links on first use (any member that reads or
    // changes them calls it first).
    void EnsureDetails() const;
    void LoadDetails(long imageId);
    // Deletes the rows of the elements, limits and usages and the link rows (Remove's part in
    // the picture's details); the objects stay.
    void RemoveDetailRows(long imageId);
    void DeleteOwnedObjects();
    void DeleteDetails();

    struct DetailLists;
    // The lists, made on first use (under the image's mutex); they stay until the picture goes.
    DetailLists& Lists() const;

    ImageEntity* m_record;
    mutable std::unique_ptr<DetailLists> m_lists;
    StorageEntity* m_storage;
    mutable std::recursive_mutex m_mutex;
    // False while a stored picture's details wait for their first use; a new picture has none.
    mutable std::atomic<bool> m_detailsLoaded{true};
    LifeToken m_life;
};

} // namespace QN

using QN::Image;

#endif
