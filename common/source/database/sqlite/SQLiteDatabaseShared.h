#ifndef QN_DATABASE_SQLITE_SQLITEDATABASESHARED_H
#define QN_DATABASE_SQLITE_SQLITEDATABASESHARED_H

#include <atomic>
#include <string>

namespace QN {

// What the files of SQLiteDatabase share (SQLiteDatabase.cpp defines it): the connection,
// the backup and the check. For those files only.
namespace SQLiteDatabaseShared {

std::string Lower(std::string s);

// The files SQLite keeps beside a database file, which it reads as that file's own.
extern const char* const kCompanionSuffixes[3];

extern std::atomic<int> g_busyTimeout;

// A lock that another connection holds (SQLITE_BUSY, SQLITE_LOCKED and their extended codes).
bool IsBusy(int rc);

} // namespace SQLiteDatabaseShared

} // namespace QN

#endif
