#ifndef QN_DATABASE_DATABASE_H
#define QN_DATABASE_DATABASE_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace QN {

// The persistence interfaces, one per record kind; each derives from its core record class.
class AuthorEntity;
class CompanyEntity;
class GroupEntity;
class ImageEntity;
class StorageEntity;
class CommentElementEntity;
class EventElementEntity;
class LocationElementEntity;
class OtherElementEntity;
class PersonElementEntity;
class LimitEntity;
class UsageEntity;
class SearchEntity;
class ThumbnailEntity;

// The catalogue database. Exactly one object exists for the run: its constructor makes it the
// global instance that the static facade below forwards to. The application connects,
// disconnects and backs up through the facade; the core creates one entity per record kind
// through the factories and owns what they return. Nothing here knows the database library.
class Database {
public:
    Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    virtual ~Database();

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool MakeBackup() = 0;
    // Savepoints for DatabaseTransaction (name is a plain identifier the transaction makes).
    // Each throws QNDatabaseException when its statement fails. RollbackToSavepoint undoes
    // the work since the savepoint and releases it; outermost says that no scope encloses it,
    // so that a failed release may end the whole transaction.
    virtual void Savepoint(const std::string& name) = 0;
    virtual void ReleaseSavepoint(const std::string& name) = 0;
    virtual void RollbackToSavepoint(const std::string& name, bool outermost) = 0;
    virtual AuthorEntity* NewAuthorEntity() = 0;
    virtual CompanyEntity* NewCompanyEntity() = 0;
    virtual GroupEntity* NewGroupEntity() = 0;
    virtual ImageEntity* NewImageEntity() = 0;
    virtual StorageEntity* NewStorageEntity() = 0;
    virtual CommentElementEntity* NewCommentElementEntity() = 0;
    virtual EventElementEntity* NewEventElementEntity() = 0;
    virtual LocationElementEntity* NewLocationElementEntity() = 0;
    virtual OtherElementEntity* NewOtherElementEntity() = 0;
    virtual PersonElementEntity* NewPersonElementEntity() = 0;
    virtual LimitEntity* NewLimitEntity() = 0;
    virtual UsageEntity* NewUsageEntity() = 0;
    virtual SearchEntity* NewSearchEntity() = 0;
    virtual ThumbnailEntity* NewThumbnailEntity() = 0;

    // ---- Static facade.
    // Opens the database; the result becomes the connected flag. A failure of Open passes
    // through as its QNDatabaseException and leaves the flag as it was.
    static bool Connect();
    // Clears the connected flag, then closes; false when nothing was open.
    static bool Disconnect();
    // The two-generation backup. When it cannot re-open the database afterwards, the flag is
    // cleared before the failure passes on, so that nobody works on a closed connection.
    static bool Backup();
    static bool IsConnected();

    static AuthorEntity* CreateAuthorEntity();
    static CompanyEntity* CreateCompanyEntity();
    static GroupEntity* CreateGroupEntity();
    static ImageEntity* CreateImageEntity();
    static StorageEntity* CreateStorageEntity();
    static CommentElementEntity* CreateCommentElementEntity();
    static EventElementEntity* CreateEventElementEntity();
    static LocationElementEntity* CreateLocationElementEntity();
    static OtherElementEntity* CreateOtherElementEntity();
    static PersonElementEntity* CreatePersonElementEntity();
    static LimitEntity* CreateLimitEntity();
    static UsageEntity* CreateUsageEntity();
    static SearchEntity* CreateSearchEntity();
    static ThumbnailEntity* CreateThumbnailEntity();

    // The one database object, or null when none exists.
    static Database* Instance();

    // The process-wide recursive mutex held by every database operation, row callbacks
    // included. It lives until the process ends, whatever order statics go away in.
    static std::recursive_mutex& Mutex();

    // Where the database reads its file paths ("DatabasePath", "BackupPath1", "BackupPath2"):
    // the strings of the configuration file, unless a test installs its own reader (a
    // function from key to string; an empty function goes back to the configuration file).
    using SettingReader = std::function<std::string(const std::string& key)>;
    static void SetSettingReader(SettingReader reader);
    static std::string ReadSetting(const std::string& key);

private:
    static Database* Require();

    static std::atomic<Database*> s_instance;
    static std::atomic<bool> s_connected;
};

// Holds the database mutex for the scope of one operation (re-entrant).
class DatabaseLock {
public:
    DatabaseLock() : m_lock(Database::Mutex()) {}
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};

} // namespace QN

using QN::Database;
using QN::DatabaseLock;

#endif
