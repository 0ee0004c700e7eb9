#ifndef QN_CORE_IMAGEMANAGER_H
#define QN_CORE_IMAGEMANAGER_H

#include "core/IdSet.h"
#include "model/values/ByteBuffer.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace QN {

class Author;
class AuthorEntity;
class Company;
class CompanyEntity;
class Group;
class GroupEntity;
class Image;
class Storage;
class StorageEntity;

// The process-wide facade of the core over the catalogue: one Image object per picture,
// shared by every window and worker thread through a cache by id (no eviction); all groups,
// authors, companies (distributors) and storages, loaded once and owned here; the id queries
// behind the image tray; the working list of the Catalogue mode; the places of picture files
// and previews; thumbnails and statistics passed through to the entities.
//
// Locks: operations on images and file paths take the image-manager mutex (class-wide) and
// then the manager's own mutex; operations on the lists and id lists take the own mutex only,
// but those that reach the catalogue (queries, saves, counts) take the image-manager mutex
// first; thumbnails and statistics take neither (the database mutex serialises them). Both are
// recursive. The image-manager mutex is the database mutex. The one order of the system:
// the database mutex (the image-manager mutex), then the manager's own mutex, then an image's
// mutex, which is the last: no thread takes another lock while it holds an image's mutex.
// Image operations that reach the catalogue take the database mutex before their own.
class ImageManager {
public:
    // (year, month, number of accepted pictures created in it)
    using MonthCount = std::tuple<int, int, unsigned>;
    using GroupCount = std::pair<Group*, unsigned>;

    // The one manager, built on first use (the database must be connected: code 64 otherwise,
    // and the next call tries again). Destroyed at process exit, before the objects that
    // static initialisation built.
    static ImageManager& Instance();
    // Tests: destroys the manager (cached images, groups, authors, companies, storages) so
    // that the next Instance() builds it afresh. Not while other threads use it.
    static void ResetInstance();
    // The class-wide image-manager mutex; it outlives the manager.
    static std::recursive_mutex& ImageManagerMutex();

    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;
    virtual ~ImageManager();

    // ---- Images
    // A new, unsaved picture owned by the caller until inserted; code 64 when the database is
    // not connected.
    Image* CreateImage();
    // Code 69 unless the picture is new (id -1); else saves it (it gets its id; Save's codes
    // and database failures pass on and nothing is cached) and caches it. Returns it.
    Image* InsertNewImage(Image* image);
    // Reads the pictures of the ids that are not cached yet, in one statement (ids without a
    // row are left to GetImageById).
    void PreloadImages(const std::vector<long>& ids);
    // The cached picture, or on a miss the picture loaded by id and cached (also when no row
    // exists: its record keeps the defaults). A failed load caches nothing.
    Image* GetImageById(long id);
    // When cached: deletes the thumbnail row, removes the picture (Image::Remove), deletes the
    // object and forgets its id, in the catalogue working list and the tray query too. An id
    // that is not cached is ignored.
    void DeleteImage(long id, bool deleteFileOutsideRepository);
    void ClearImageCache();
    // A picture inserted inside a catalogue transaction that was rolled back afterwards: it
    // leaves the cache and the id lists, and lives on until the cache is cleared, as others
    // may hold it. Nothing in the catalogue or on disk is touched.
    void ForgetRolledBackImage(Image* image);

    // Holds the image-manager mutex and then the manager's own mutex for its scope, in the one
    // order they are taken in. Work that wraps image operations (InsertNewImage, file paths)
    // in one catalogue transaction takes it before the transaction.
    class ImageLocks {
    public:
        ImageLocks();
        ImageLocks(const ImageLocks&) = delete;
        ImageLocks& operator=(const ImageLocks&) = delete;

    private:
        std::lock_guard<std::recursive_mutex> m_managerLock;
        std::lock_guard<std::recursive_mutex> m_ownLock;
    };

    // ---- Tray queries
    // The ids of all pictures with that status, as the catalogue gives them; cursor at the first.
    void RunImageQuery(int status);
    // Only the first count ids of that query, read at once (a first screen, before the whole
    // list of a large catalogue is read); once the cursor has passed them, the next fetch reads
    // the whole query and hands out the rest, without the ids handed out already.
    void RunFirstImageQuery(int status, int count);
    // Runs the query first when its id list is empty; then hands out up to count pictures
    // from the cursor on (deleted ones skipped), appending them. Returns how many it appended.
    int FetchNextImages(int status, std::vector<Image*>& images, int count);

    // ---- Catalogue working list (no duplicates, in insertion order)
    void AddCatalogueId(long id);
    void AddCatalogueIds(const std::vector<long>& ids);
    std::vector<long> GetCatalogueIds();
    void ClearCatalogueIds();

    // ---- Groups, authors, companies, storages (copies of the lists; the objects are shared)
    std::vector<Group*> GetGroups();
    std::vector<Author*> GetAuthors();
    std::vector<Company*> GetCompanies();
    std::vector<Storage*> GetStorages();
    // The first object with that id, or null.
    Group* GetGroupById(long id);
    Author* GetAuthorById(long id);
    Company* GetCompanyById(long id);
    Storage* GetStorageById(long id);
    // Exact, case-sensitive comparisons.
    Group* GetGroupByName(const std::string& name);
    Storage* GetStorageByPathAndName(const std::string& path, const std::string& volumeName);
    bool StorageNameExists(const std::string& volumeName);
    // The first author (company) of that name, exact comparison; null when none has it.
    Author* GetAuthorByName(const std::string& name);
    Company* GetCompanyByName(const std::string& name);
    // For each name what GetAuthorByName gives, in one pass over the list (an import's few
    // thousand creators against a large address book).
    std::vector<Author*> GetAuthorsByNames(const std::vector<std::string>& names);
    // A new author (company) with the values' fields (never their id), stored at once and
    // appended to the list. Inside a transaction that rolls back it leaves the list again.
    Author* InsertAuthor(const Author& values);
    Company* InsertCompany(const Company& values);
    // A new entity appended to the list; not stored until saved.
    Group* NewGroup();
    // Inside a transaction, a rollback takes the new storage out of the list again (its id is
    // -1 again by then); the object lives on until the manager goes.
    Storage* NewStorage();
    // The undo of NewStorage: a storage without row (id -1) leaves the list and is deleted;
    // false for any other; no picture may point at it any more.
    bool DiscardUnstoredStorage(Storage* storage);
    // The entity's Save, only when dirty (a new one gets its row and id).
    void SaveGroupIfDirty(Group* group);
    void SaveStorageIfDirty(Storage* storage);
    // Every group in list order with its number of accepted pictures (0 when it has none).
    std::vector<GroupCount> GetGroupsWithImageCounts();
    // Its link rows and row are deleted; once that has committed (inside a transaction: the
    // outermost), every cached picture drops the group and the object is deleted.
    void DeleteGroup(Group* group);
    int GetStorageImageCount(Storage* storage);
    // Authors and distributors as the settings edit them: a new one appended to the list (not
    // stored until saved), saved when dirty, its number of pictures (-1 when not stored), and
    // deleted with its links in one transaction, after which every cached picture drops it
    // (one never stored only leaves the list).
    Author* NewAuthor();
    Company* NewCompany();
    void SaveAuthorIfDirty(Author* author);
    void SaveCompanyIfDirty(Company* company);
    int CountAuthorImages(Author* author);
    int CountCompanyImages(Company* company);
    void DeleteAuthor(Author* author);
    void DeleteCompany(Company* company);
    // False while the storage still holds pictures; else deletes its row, and the object once
    // that has committed (inside a transaction: the outermost).
    bool DeleteStorageIfUnused(Storage* storage);

    // ---- File locations ("/" between the parts)
    // Repository pictures: "RepositoryPath" joined with "image" + id + "." + the format's
    // Extension. Others: the storage's path joined with the overspill file name, which must be
    // one plain file name (code 73 otherwise). Code 72 for a picture without storage.
    std::string GetImageFilePath(const Image* image);
    // Repository pictures are their own preview; others have "image" + id + "_preview.jpg" in
    // the repository folder.
    std::string GetPreviewFilePath(const Image* image);
    // "image" + id + "." + extension, and "image" + id + "_preview.jpg".
    static std::string RepositoryFileName(long imageId, const std::string& extension);
    static std::string PreviewFileName(long imageId);
    // A single file name: not empty, not "." or "..", no "/" or "\" and no NUL.
    static bool IsPlainFileName(const std::string& name);

    // ---- Thumbnails
    void StoreThumbnail(const ByteBuffer& bytes, long imageId);
    // A picture without thumbnail leaves the buffer as it was.
    void LoadThumbnail(ByteBuffer& bytes, long imageId);

    // ---- Statistics
    // With a stop flag (a count on a worker) the count reads on a connection of its own where
    // one can be opened, and fails once the flag is true.
    int CountImagesByStatus(int status, const std::atomic<bool>* stop = nullptr);
    // Whether any picture has the status (quicker than a count of a large catalogue).
    bool AnyImageWithStatus(int status);
    int CountAllImages(const std::atomic<bool>* stop = nullptr);
    double SumFileSize(int status, bool inRepository, bool onOtherStorages);
    std::vector<MonthCount> GetImageCountsPerMonth();

private:
    // Code 64 unless the database is connected; then loads groups, authors, companies and
    // storages.
    ImageManager();
    static void DestroyAtExit();

    void LoadLists();
    void ForgetId(long id);
    void DropStaleCatalogueIds();
    void CompleteImageQuery(int status);
    GroupEntity* FindGroup(const Group* group);
    StorageEntity* FindStorage(const Storage* storage);
    template <class Entity, class Record>
    Entity* InsertRecord(Entity* made, const Record& values, std::vector<Entity*>& list,
                         std::vector<Entity*>& retired);

    std::unordered_map<long, Image*> m_cache;
    std::vector<GroupEntity*> m_groups;
    std::vector<AuthorEntity*> m_authors;
    std::vector<CompanyEntity*> m_companies;
    std::vector<StorageEntity*> m_storages;
    std::vector<long> m_queryIds;
    std::size_t m_queryCursor;
    // The query's list holds its first ids only (RunFirstImageQuery).
    bool m_queryPartial = false;
    // Deleted pictures that the query's list still names.
    std::unordered_set<long> m_forgottenQueryIds;
    std::vector<long> m_catalogueIds;
    // The ids of the working list, and how many ids the list still holds that were forgotten.
    IdSet m_catalogueIdSet;
    std::size_t m_staleCatalogueIds = 0;
    // Pictures cached for an id without row whose id a later insert took: others may still
    // point at them, so they live until the cache is cleared.
    std::vector<Image*> m_retired;
    // Storages that a rolled back transaction made: no list hands them out any more.
    std::vector<StorageEntity*> m_retiredStorages;
    // Authors and companies that a rolled back transaction made.
    std::vector<AuthorEntity*> m_retiredAuthors;
    std::vector<CompanyEntity*> m_retiredCompanies;
    mutable std::recursive_mutex m_mutex;
};

} // namespace QN

using QN::ImageManager;

#endif
