#ifndef QN_APP_QNRECOVERYCOPY_H
#define QN_APP_QNRECOVERYCOPY_H

#include <string>

// The copy of a damaged catalogue that the recovery keeps before a backup replaces it:
// "recovery-<yyyyMMdd>-<HHmmss>.db" in the working folder, with "-2", "-3" ... after the time
// when that name is taken, so that an earlier copy (perhaps the only one of some work) is never
// overwritten. The bytes go into a hidden file first (".recovery.db.new-<pid>-<n>", which
// SQLiteDatabase::RemoveDeadCopies("recovery.db") removes after a kill), reach the disk, and
// only then get the name, which a file there already keeps.
class QNRecoveryCopy {
public:
    // The kept copy's path; empty with the reason in error when no whole copy could be made
    // (and nothing of it is left).
    static std::string Keep(const std::string& database, std::string& error);
    // The base of the hidden names, for the clean-up at start.
    static constexpr const char* TemporaryBase = "recovery.db";
};

#endif
