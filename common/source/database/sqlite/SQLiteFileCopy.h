#ifndef QN_DATABASE_SQLITE_SQLITEFILECOPY_H
#define QN_DATABASE_SQLITE_SQLITEFILECOPY_H

#include <atomic>
#include <string>

namespace QN {

// A copy of a catalogue file as one consistent state, made on a connection of its own and
// never through another descriptor of the file: closing any descriptor of a file drops every
// POSIX lock the process holds on it, the catalogue connection's included, after which
// another program may take the running program's log for its own and delete it.
//
// In write-ahead mode the log is folded into the file first; a write transaction then keeps
// it empty (and every writer out) while the bytes are read through the connection's own file.
// Where another program's reader keeps the log from being folded, the copy is made with
// SQLite's backup API from what the connection sees (held says so). Every megabyte is hashed
// on the way and the copy read back must hash the same; the whole content gets a digest (the
// header fields that name the journal mode, count commits or name the library left out), so
// that "unchanged" is proved with one read of the catalogue and none of the backup. Holds no
// lock of this program: the window thread is never kept waiting.
class SQLiteFileCopy {
public:
    // What a copy was asked to do beyond copying.
    struct Request {
        // When the catalogue's stamp (after its log was folded) equals this one, its content
        // is first compared with unchangedDigest: equal, nothing is written.
        std::string unchangedStamp;
        std::string unchangedDigest;
    };
    struct Outcome {
        std::string error;
        bool busy = false;      // another program's lock kept the copy out
        bool held = false;      // another program's reader kept the log from being folded
        bool unchanged = false; // the content equals Request::unchangedDigest; nothing written
        bool differed = false;  // the stamp was the one asked about, the content was not
        std::string digest;     // of the content copied (or compared)
        std::string stamp;      // of the catalogue file while it was read
    };

    // Copies source into target (an existing empty file, written from its start). False with
    // the reason in outcome.error; stopped when stop became true. The target is then left for
    // the caller to remove.
    static bool Copy(const std::string& source, const std::string& target, const Request& request,
                     Outcome& outcome, const std::atomic<bool>* stop = nullptr);
    // The same without a request.
    static bool Copy(const std::string& source, const std::string& target, std::string& error,
                     bool& busy, const std::atomic<bool>* stop = nullptr);
    // The content digest of a plain file that nobody has open (a backup generation), as Copy
    // computes it; false with the reason (also when stop became true meanwhile).
    static bool FileDigest(const std::string& path, std::string& digest, std::string& error,
                           const std::atomic<bool>* stop = nullptr);
    // What a file is on the disk (device, inode, size, time of its last change); empty when it
    // cannot be examined. Renaming keeps it.
    static std::string Stamp(const std::string& path);
    // Whether the two files hold the same bytes (false when either cannot be read). Only for
    // files that no connection of this process has open.
    static bool SameBytes(const std::string& a, const std::string& b);
};

} // namespace QN

using QN::SQLiteFileCopy;

#endif
