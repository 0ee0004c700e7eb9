#ifndef QN_CORE_REMOVALNOTE_H
#define QN_CORE_REMOVALNOTE_H

#include <string>
#include <utility>
#include <vector>

namespace QN {

// Where the services note a file that they remove once a transaction has committed (the file
// of a deleted picture): noted before the commit, so that a run killed between the commit and
// the removal leaves the file to the next start's clean-up. The application installs its
// note (the profile's leftover journal); without one nothing is noted. Called with the
// database mutex held.
class RemovalNote {
public:
    using NoteFunction = void (*)(const std::string& file);
    using SettledFunction = void (*)();
    using FailedFunction = void (*)(const std::string& file);
    // Null functions uninstall. failed: a file noted that could not be removed; it stays in
    // the note for a later start to try again.
    static void Install(NoteFunction note, SettledFunction settled, FailedFunction failed = nullptr);

    static void Note(const std::string& file);
    // The removals noted are done (or their commit never came and the files stay their
    // entries'): called once no transaction is open any more.
    static void Settled();

    // Removes a noted file once its commit has come. A file that is there and cannot be
    // removed is kept in the note and remembered with the reason until TakeFailures.
    static void Remove(const std::string& file);
    // The files Remove could not remove since the last call, with the reasons (any thread).
    static std::vector<std::pair<std::string, std::string>> TakeFailures();
};

} // namespace QN

using QN::RemovalNote;

#endif
