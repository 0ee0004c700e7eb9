#ifndef QN_CORE_REMOVALNOTE_H
#define QN_CORE_REMOVALNOTE_H

#include <string>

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
    // Null functions uninstall.
    static void Install(NoteFunction note, SettledFunction settled);

    static void Note(const std::string& file);
    // The removals noted are done (or their commit never came and the files stay their
    // entries'): called once no transaction is open any more.
    static void Settled();
};

} // namespace QN

using QN::RemovalNote;

#endif
