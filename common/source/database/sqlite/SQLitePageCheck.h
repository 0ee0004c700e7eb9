#ifndef QN_DATABASE_SQLITE_SQLITEPAGECHECK_H
#define QN_DATABASE_SQLITE_SQLITEPAGECHECK_H

#include <atomic>
#include <string>

namespace QN {

// The full check of a catalogue file ("PRAGMA quick_check": every page, every index entry) on
// a read-only connection of its own, without the database mutex, so that it can run on a
// worker while the window thread goes on reading the catalogue. It holds a read lock on the
// file while it runs: writers of that file wait for it.
class SQLitePageCheck {
public:
    enum class Result { Passed, Damaged, Stopped, Unavailable };
    // Damaged with the first finding in finding; Unavailable (with the reason) when the file
    // cannot be opened or read at all, or another program's lock kept the check out; Stopped
    // when stop became true meanwhile: the check ends within a few tens of milliseconds of
    // it, also in the middle of its walk over the pages.
    static Result Run(const std::string& path, std::string& finding,
                      const std::atomic<bool>* stop = nullptr);
};

} // namespace QN

using QN::SQLitePageCheck;

#endif
