#ifndef QN_DATABASE_SQLITE_SQLITEDATABASE_H
#define QN_DATABASE_SQLITE_SQLITEDATABASE_H

#include "database/Database.h"

#include <memory>
#include <string>

struct sqlite3;

namespace QN {

class SQLiteCheckpointer;

// The catalogue on SQLite 3: one connection to the file named by "DatabasePath", which it
// opens but never creates, and the two-generation backup to "BackupPath1" (newest) and
// "BackupPath2". Entities reach the connection through CurrentConnection at every statement.
// Every connection waits up to the busy timeout for a lock another program holds.
class SQLiteDatabase : public Database {
public:
    SQLiteDatabase();
    ~SQLiteDatabase() override;

    // Opens the configured file: code 30 when nothing exists there; code 31 when another
    // program holds a lock on it beyond the busy timeout; code 40 when this user may not reach
    // the file, its log files (-wal, -shm, -journal) or its folder; code 41 when its disk is
    // full; code 29 when SQLite cannot open it or it is not a catalogue (not an SQLite file,
    // an empty file, tables or the repository storage row missing); code 16 when the
    // synchronous setting does not take. With the write-ahead log asked for (see
    // SetWriteAheadLog) the mode in force is read back: where it could not be set the log says
    // why and searches read through this connection. synchronous is NORMAL in write-ahead
    // mode and FULL otherwise, so that a power cut never corrupts the file. A connection left
    // from an earlier open is closed first; a failed open keeps none.
    bool Open() override;
    // False when nothing was open.
    bool Close() override;
    // Copies a consistent state of the catalogue file (see SQLiteFileCopy: its log folded,
    // else through the backup API, which the log then says) into a new file beside BackupPath1
    // and verifies the copy (tables, repository row, and the integrity check unless the
    // catalogue passed its own). A catalogue whose content equals BackupPath1 (its digest,
    // noted when that generation was written) makes no copy. Otherwise, through a hidden
    // pending name whose form says which of the two follows: BackupPath1 moves to BackupPath2
    // when it is the state of an earlier run and was read in full (now, when this run did
    // not get to it), or is replaced when it is damaged or this run's own earlier backup; the
    // copy becomes BackupPath1. The database mutex is held only at the start. Every refusal or
    // failure throws code 38 with the reason (31 when the catalogue is in use), leaves both
    // generations as they were (at worst the newest good one in BackupPath2) and leaves no
    // partial file. The connection stays as it was. One backup at a time: a second one waits
    // for the first (and then finds what it left). A newest generation this run did not read
    // in full moves on when its bytes are those noted when it was written (one plain read),
    // else after its full check. With stop, every read ends within a moment of it (code 38,
    // "stopped", the generations as they were).
    bool MakeBackup(const std::atomic<bool>* stop = nullptr) override;
    // "PRAGMA quick_check" and the catalogue's tables on the open connection: empty when they
    // pass, else the first finding. Code 31 when the catalogue is in use, 16 when not open.
    std::string QuickCheck() override;
    // Closes the connection; then BackupPath1, else BackupPath2, whichever verifies first, is
    // copied beside the catalogue file, verified again and renamed over it. Answers the
    // generation's path; code 39 with each generation's verdict when none verifies (the
    // catalogue file is then untouched). Just before the rename the catalogue's journal files
    // (-journal, -wal, -shm) move to the same names beside keepAs (the catalogue's path and
    // ".damaged" when empty), so that SQLite never rolls them into the restored file.
    std::string RestoreBackup(const std::string& keepAs) override;
    void Savepoint(const std::string& name) override;
    void ReleaseSavepoint(const std::string& name) override;
    void RollbackToSavepoint(const std::string& name, bool outermost) override;
    // Through SQLite's progress handler on the open connection.
    void SetStopFlag(const std::atomic<bool>* stop) override;
    bool IsLogLong() const override;
    double LastCommitLogShare() const override;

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
    ImageHashEntity* NewImageHashEntity() override;
    ImageLinkBatchEntity* NewImageLinkBatchEntity() override;

    bool IsOpen() const { return m_connection != nullptr; }

    // The connection of the global database object; null when it is closed or the global
    // object is not an SQLiteDatabase. Callers hold the database mutex while they use it.
    static sqlite3* CurrentConnection();

    // Empty when the file at path is a catalogue (opened read-only: the tables, the storage
    // row 1 and, with quickCheck, "PRAGMA quick_check"); otherwise why it is not.
    static std::string CheckCatalogueFile(const std::string& path, bool quickCheck);

    // Removes the copies that a backup or a recovery cut short left beside target (the new
    // files they make there before the rename); the number removed. Only while no other run
    // can be making one (the profile is locked).
    static int RemoveDeadCopies(const std::string& target);
    // Finishes a backup rotation that a killed run began (its verified copy waits under a
    // hidden name beside BackupPath1 whose form says whether BackupPath1 was to move on or be
    // replaced): 1 when it did, 0 when there was none or it was dropped. Only while the
    // profile is locked.
    static int CompletePendingRotation();

    // What the backup may rely on. When the catalogue file passed its full check during this
    // run (or equals a file that did), a backup's copy is checked only against the file and
    // for its tables; otherwise it is read in full (the default). A newest generation that was
    // not read in full is read by the next backup before it moves on to BackupPath2, so that
    // BackupPath2 always holds a generation read in full. Defaults: the catalogue not
    // checked, the newest generation read in full.
    static void SetLiveFileChecked(bool checked);
    static bool IsLiveFileChecked();
    // Whether the newest generation's bytes are those noted when it was written (and verified
    // then), by one plain read: false when nothing is noted for it, its bytes differ, it was
    // replaced during the read, or stop rose. differs, when given, tells the second case: a
    // digest is noted for the file as it stands and its whole content does not match it.
    static bool FirstGenerationMatchesItsNote(const std::string& backupPath1,
                                              const std::atomic<bool>* stop = nullptr,
                                              bool* differs = nullptr);
    // What a newest generation whose bytes differ from its note is told as.
    static std::string NoteMismatchFinding();
    static void SetFirstGenerationChecked(bool checked);
    static bool IsFirstGenerationChecked();
    // The newest generation failed its check: the next backup replaces it with a new copy
    // even when the catalogue equals what it held, and keeps BackupPath2. Cleared by the
    // backup that replaced it (WasDamagedGenerationReplaced then answers true until Start Run).
    static void SetFirstGenerationDamaged(bool damaged);
    static bool WasDamagedGenerationReplaced();
    // Why a backup of this run replaced the newest generation it found differing from its
    // note (empty: none did; the start's check tells its own finding).
    static std::string ReplacedGenerationFinding();
    // While held, the open connection refuses every write (a check is still running): a
    // write then fails with code 42 (DatabaseCode::CheckRunning) and a message that names the
    // check and says the edit can be made again in a moment.
    static void HoldWrites(bool hold);
    static bool AreWritesHeld();
    // Forgets which generation this run wrote: the first backup of a run moves the newest
    // generation on, later ones replace what the run itself wrote (a program start; tests
    // call it for a new run).
    static void StartRun();
    // Whether the last MakeBackup found the catalogue equal to the newest generation (and
    // wrote nothing).
    static bool LastBackupUnchanged();

    // How long a connection waits for another program's lock (5000 ms unless a test sets
    // it); applies to connections opened afterwards.
    static void SetBusyTimeout(int milliseconds);
    static int BusyTimeout();
    // Whether Open puts the catalogue into WAL mode (the program does; off unless set), so
    // that a search's reader never holds up this connection's commits. The mode stays with
    // the file; backups are always made as plain single files.
    static void SetWriteAheadLog(bool on);
    // Whether the open catalogue really runs in write-ahead mode.
    static bool IsWriteAheadInForce();
    // The folds of the log done beside the connection so far (SQLiteCheckpointer; -1 when
    // the connection folds in its commits), and its truncations of the log. Tests.
    int LogFolds() const;
    int LogRestarts() const;

private:
    static std::string CheckCatalogue(sqlite3* connection, bool quickCheck);
    void RotateBackups(const std::string& copy, const std::string& backupPath1,
                       const std::string& backupPath2, bool pushFirst);
    static bool FinishRotation(const std::string& pending, const std::string& backupPath1,
                               const std::string& backupPath2, bool pushFirst,
                               std::string& error);
    // Whether BackupPath1 moves on to BackupPath2 at this backup (see MakeBackup).
    // notedDigest: the content digest noted when BackupPath1 was written (empty: none);
    // readDigest: BackupPath1's content digest as read now (empty: not read). mismatch gets
    // the finding when the two differ (it is then replaced, not pushed).
    static bool PushesFirstGeneration(const std::string& backupPath1, const std::string& backupPath2,
                                      const std::string& notedDigest, const std::string& readDigest,
                                      const std::atomic<bool>* stop, std::string& mismatch);
    void CloseConnection();

    sqlite3* m_connection;
    // Folds the write-ahead log beside the connection (null without the log).
    std::unique_ptr<SQLiteCheckpointer> m_checkpointer;
};

} // namespace QN

using QN::SQLiteDatabase;

#endif
