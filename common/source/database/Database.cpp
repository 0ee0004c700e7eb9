/*
 * Gives static access to the one registered database object: the static calls find it through
 * Require(), which throws when there is none, and forward to its virtual-style counterparts such
 * as Open() or NewImageEntity(). Opening, closing, checking and restoring hold the database mutex
 * for the whole call, whereas a backup holds it only to fetch the object. The connected flag is
 * kept beside the object and can be read without the lock. Settings come from a replaceable reader
 * with its own mutex.
 */
#include "database/Database.h"

#include "model/definitions/SettingProvider.h"
#include "database/QNDatabaseException.h"

namespace QN {

std::atomic<Database*> Database::s_instance{nullptr};
std::atomic<bool> Database::s_connected{false};

namespace {

// Function statics are built on first use, so they are ready even for callers that run during
// static initialisation.
std::mutex& ReaderMutex()
{
    static std::mutex m;
    return m;
}

Database::SettingReader& Reader()
{
    static Database::SettingReader reader;
    return reader;
}

} // namespace

// The object built last takes over the registration.
Database::Database() { s_instance = this; }

Database::~Database()
{
    // A second object (tests make their own) must not unregister the one in use.
    Database* self = this;
    // Clears the pointer only if it still holds this object. With A built and then B, destroying A
    // leaves B registered. A failed exchange writes the current pointer into its first argument,
    // hence the local copy.
    s_instance.compare_exchange_strong(self, nullptr);
}

Database* Database::Instance() { return s_instance; }

Database* Database::Require()
{
    Database* db = s_instance;
    if (!db)
        QN_THROW_DB(DatabaseCode::StatementFailed, "No database object exists");
    return db;
}

std::recursive_mutex& Database::Mutex()
{
    // A plain static would be destroyed at exit, while destructors of other static objects might
    // still lock it.
    static std::recursive_mutex* mutex = new std::recursive_mutex; // never destroyed
    return *mutex;
}

bool Database::Connect()
{
    DatabaseLock lock;
    // If Open() throws, the flag keeps its former value.
    const bool opened = Require()->Open();
    s_connected = opened;
    return opened;
}

bool Database::Disconnect()
{
    DatabaseLock lock;
    // Cleared before closing, so the flag reads false during Close() and also when that fails.
    s_connected = false;
    return Require()->Close();
}

bool Database::Backup(const std::atomic<bool>* stop)
{
    // MakeBackup takes the mutex for what it reads of the connection; a backup that waits for
    // another must not hold it (the window thread reads meanwhile).
    Database* database = nullptr;
    {
        DatabaseLock lock;
        database = Require();
    }
    return database->MakeBackup(stop);
}

std::string Database::CheckIntegrity()
{
    DatabaseLock lock;
    return Require()->QuickCheck();
}

std::string Database::RecoverFromBackup(const std::string& keepAs)
{
    DatabaseLock lock;
    Database* db = Require();
    // Not set again here, whatever RestoreBackup() answers.
    s_connected = false;
    return db->RestoreBackup(keepAs);
}

bool Database::IsConnected() { return s_connected; }

AuthorEntity* Database::CreateAuthorEntity() { return Require()->NewAuthorEntity(); }
CompanyEntity* Database::CreateCompanyEntity() { return Require()->NewCompanyEntity(); }
GroupEntity* Database::CreateGroupEntity() { return Require()->NewGroupEntity(); }
ImageEntity* Database::CreateImageEntity() { return Require()->NewImageEntity(); }
StorageEntity* Database::CreateStorageEntity() { return Require()->NewStorageEntity(); }
CommentElementEntity* Database::CreateCommentElementEntity()
{
    return Require()->NewCommentElementEntity();
}
EventElementEntity* Database::CreateEventElementEntity()
{
    return Require()->NewEventElementEntity();
}
LocationElementEntity* Database::CreateLocationElementEntity()
{
    return Require()->NewLocationElementEntity();
}
OtherElementEntity* Database::CreateOtherElementEntity()
{
    return Require()->NewOtherElementEntity();
}
PersonElementEntity* Database::CreatePersonElementEntity()
{
    return Require()->NewPersonElementEntity();
}
LimitEntity* Database::CreateLimitEntity() { return Require()->NewLimitEntity(); }
UsageEntity* Database::CreateUsageEntity() { return Require()->NewUsageEntity(); }
SearchEntity* Database::CreateSearchEntity() { return Require()->NewSearchEntity(); }
ThumbnailEntity* Database::CreateThumbnailEntity() { return Require()->NewThumbnailEntity(); }
ImageHashEntity* Database::CreateImageHashEntity() { return Require()->NewImageHashEntity(); }
ImageLinkBatchEntity* Database::CreateImageLinkBatchEntity() { return Require()->NewImageLinkBatchEntity(); }

void Database::SetSettingReader(SettingReader reader)
{
    std::lock_guard<std::mutex> lock(ReaderMutex());
    Reader() = std::move(reader);
}

std::string Database::ReadSetting(const std::string& key)
{
    SettingReader reader;
    {
        // The reader is copied under the lock and called outside it, because this mutex is not
        // recursive: a reader that itself calls ReadSetting() would otherwise block. A replaced
        // reader may thus still be running in another thread after SetSettingReader() returns, so
        // whatever it refers to must live long enough.
        std::lock_guard<std::mutex> lock(ReaderMutex());
        reader = Reader();
    }
    if (!reader)
        return SettingProvider::GetString(key);
    return reader(key);
}

} // namespace QN
