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
class ImageHashEntity;
class ImageLinkBatchEntity;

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
    // True when both generations are in place; a refusal or failure throws (the message
    // says why) and never costs the last good generation. One backup runs at a time: a
    // second waits for the first. stop, when given, ends it within a moment (a failure that
    // leaves the generations as they were).
    virtual bool MakeBackup(const std::atomic<bool>* stop = nullptr) = 0;
    // Empty when the open catalogue passes its integrity check, else what the check found.
    virtual std::string QuickCheck() = 0;
    // Puts the newest backup generation that verifies in place of the catalogue file (the
    // connection is closed first) and answers its path; throws when none verifies. The
    // catalogue's journal files move aside to the names of keepAs (a default when empty).
    virtual std::string RestoreBackup(const std::string& keepAs) = 0;
    // Savepoints for DatabaseTransaction (name is a plain identifier the transaction makes).
    // Each throws QNDatabaseException when its statement fails. RollbackToSavepoint undoes
    // the work since the savepoint and releases it; outermost says that no scope encloses it,
    // so that a failed release may end the whole transaction.
    virtual void Savepoint(const std::string& name) = 0;
    virtual void ReleaseSavepoint(const std::string& name) = 0;
    virtual void RollbackToSavepoint(const std::string& name, bool outermost) = 0;
    // Lets another thread stop the statements of one operation: while a flag is set, a
    // statement checks it every few steps and fails (QNDatabaseException 16, "interrupted")
    // once it is true; null ends that. The caller holds the database mutex from setting the
    // flag until it clears it, and the flag outlives that time. A database that cannot stop
    // its statements ignores it.
    virtual void SetStopFlag(const std::atomic<bool>* stop) { (void)stop; }
    // Whether the catalogue's log holds as much as one transaction should add to it: a
    // sliced write then commits its slice early, so that the log can be folded and cut back
    // between slices. Never waits for the database mutex (false while another thread holds it).
    virtual bool IsLogLong() const { return false; }
    // How many times over the last commit filled what one transaction should add to the log
    // (0 when not known): a sliced write makes its next batch that much smaller.
    virtual double LastCommitLogShare() const { return 0; }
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
    virtual ImageHashEntity* NewImageHashEntity() = 0;
    virtual ImageLinkBatchEntity* NewImageLinkBatchEntity() = 0;

    // ---- Static facade.
    // Opens the database; the result becomes the connected flag. A failure of Open passes
    // through as its QNDatabaseException and leaves the flag as it was.
    static bool Connect();
    // Clears the connected flag, then closes; false when nothing was open.
    static bool Disconnect();
    // The two-generation backup: true, or a QNDatabaseException whose message the user can
    // read (code 38, or 31 when another program holds the catalogue). The connection stays
    // as it was. The database mutex is not held meanwhile (see MakeBackup).
    static bool Backup(const std::atomic<bool>* stop = nullptr);
    // The integrity check of the open catalogue (start-up runs it): empty when it passes.
    static std::string CheckIntegrity();
    // Start-up recovery: clears the connected flag and puts the newest backup generation
    // that verifies in place of the catalogue file; answers that generation's path (connect
    // again afterwards). Code 39 when none verifies, and the catalogue file stays as it was.
    // The catalogue's journal files go beside keepAs (where the damaged file is kept).
    static std::string RecoverFromBackup(const std::string& keepAs = std::string());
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
    static ImageHashEntity* CreateImageHashEntity();
    static ImageLinkBatchEntity* CreateImageLinkBatchEntity();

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
