#ifndef QN_DATABASE_SQLITE_SQLITEDATABASE_H
#define QN_DATABASE_SQLITE_SQLITEDATABASE_H

#include "database/Database.h"

#include <string>

struct sqlite3;

namespace QN {

// The catalogue on SQLite 3: one connection to the file named by "DatabasePath", which it
// opens but never creates, and the two-generation backup to "BackupPath1" (newest) and
// "BackupPath2". Entities reach the connection through CurrentConnection at every statement,
// so they keep working across the close and re-open of a backup.
class SQLiteDatabase : public Database {
public:
    SQLiteDatabase();
    ~SQLiteDatabase() override;

    // Opens the configured file: code 30 when nothing exists there; code 29 when SQLite
    // cannot open it or it is not a catalogue (not an SQLite file, an empty file, tables or
    // the repository storage row missing); code 16 when "PRAGMA synchronous = OFF" fails.
    // A connection left from an earlier open is closed first; a failed open keeps none.
    bool Open() override;
    // False when nothing was open.
    bool Close() override;
    // Closes, rotates the copies (BackupPath2 removed, BackupPath1 copied to BackupPath2, the
    // database copied to BackupPath1) and re-opens when it was open. Refuses (false, both
    // copies untouched) when the database file is missing or fails its integrity check.
    // False on any file-system failure; a failing re-open passes through as its exception.
    bool MakeBackup() override;
    void Savepoint(const std::string& name) override;
    void ReleaseSavepoint(const std::string& name) override;
    void RollbackToSavepoint(const std::string& name, bool outermost) override;

    AuthorEntity* NewAuthorEntity() override;
    CompanyEntity* NewCompanyEntity() override;
    GroupEntity* NewGroupEntity() override;
    ImageEntity* NewImageEntity() override;
    StorageEntity* NewStorageEntity() override;
    CommentElementEntity* NewCommentElementEntity() override;
    EventElementEntity* NewEventElementEntity() override;
    LocationElementEntity* NewLocationElementEntity() override;
    OtherElementEntity* NewOtherElementEntity() override;
    PersonElementEntity* NewPersonElementEntity() override;
    LimitEntity* NewLimitEntity() override;
    UsageEntity* NewUsageEntity() override;
    SearchEntity* NewSearchEntity() override;
    ThumbnailEntity* NewThumbnailEntity() override;

    bool IsOpen() const { return m_connection != nullptr; }

    // The connection of the global database object; null when it is closed or the global
    // object is not an SQLiteDatabase. Callers hold the database mutex while they use it.
    static sqlite3* CurrentConnection();

    // Empty when the file at path is a catalogue (opened read-only: the tables, the storage
    // row 1 and, with quickCheck, "PRAGMA quick_check"); otherwise why it is not.
    static std::string CheckCatalogueFile(const std::string& path, bool quickCheck);

private:
    static std::string CheckCatalogue(sqlite3* connection, bool quickCheck);
    bool RotateBackups(const std::string& databasePath, const std::string& backupPath1,
                       const std::string& backupPath2);
    void CloseConnection();

    sqlite3* m_connection;
};

} // namespace QN

using QN::SQLiteDatabase;

#endif
