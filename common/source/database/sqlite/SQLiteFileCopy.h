#ifndef QN_DATABASE_SQLITE_SQLITEFILECOPY_H
#define QN_DATABASE_SQLITE_SQLITEFILECOPY_H

#include <atomic>
#include <string>

namespace QN {

// A byte-for-byte copy of a catalogue file, taken while a read transaction on a connection of
// its own keeps every writer out (so the file is one consistent state, and a hot journal was
// rolled back first; in write-ahead mode, a write transaction once the log was folded into the
// file, so that the file holds every commit). Every megabyte read is hashed (XXH3) on the way; once the copy is on the
// disk it is read back and each piece must hash the same. Costs about a plain copy plus one
// read of the copy, and holds no lock of this program: the window thread is never kept waiting.
// A copy checked this way holds exactly what the source held; whether that is sound is the
// source's check.
class SQLiteFileCopy {
public:
    // Copies source into target (an existing empty file, written from its start). False with
    // the reason in error; busy when another program's lock kept the read transaction out, and
    // stopped when stop became true. The target is then left for the caller to remove.
    static bool Copy(const std::string& source, const std::string& target, std::string& error,
                     bool& busy, const std::atomic<bool>* stop = nullptr);
    // Whether the two files hold the same bytes (false when either cannot be read). Only for
    // files nobody writes meanwhile.
    static bool SameBytes(const std::string& a, const std::string& b);
};

} // namespace QN

using QN::SQLiteFileCopy;

#endif
