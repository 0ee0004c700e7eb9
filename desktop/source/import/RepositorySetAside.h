#ifndef QN_IMPORT_REPOSITORYSETASIDE_H
#define QN_IMPORT_REPOSITORYSETASIDE_H

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Repository files that no entry of the catalogue owns (pictures of a catalogue that lost its
// last work, a copy of a profile without its journal, files put there by hand under the
// import's names) go, under their names, into one folder "recovered-<date>-<time>" in the
// repository, from where the program offers to import them. A new entry that gets such a
// file's id then finds its name free, and nothing of the user's is replaced or lost.
//
// The move is resumable: a note in the repository (NoteName) names the folder before the first
// file moves and stays until the offer was answered, so a kill in the middle leaves the rest
// to the next start, which moves them into the same folder and offers all of them.
//
// The note also names the entries whose repository file turned out to be another picture's
// (after a restore): the file went aside, the entry keeps its data, and the offer tells. And
// those whose file could not be told from another picture's: the file stayed with its entry,
// and the offer names them too.
class RepositorySetAside {
public:
    static constexpr const char* NoteName = ".qnsetaside";

    struct Waiting {
        std::string folder;             // full path; empty without a note or a folder
        std::vector<std::string> files; // what is in it now
        std::vector<long> entries;      // entries whose file was another picture's
        std::vector<long> doubtful;     // entries whose file may be another picture's (it stayed)
    };

    // changedSince: the time of the catalogue's newest import.
    static constexpr long long SinceNewestImport = -2;

    struct Options {
        // When the catalogue is not the one the last run left (restored, put back by hand, its
        // log lost): a file under an entry's name must also be that entry's picture, by its
        // bytes or else by its look (the perceptual hashes), so that the same picture edited
        // stays and another one goes aside.
        bool checkIdentity = false;
        // With checkIdentity: files whose inode did not change since then (seconds since the
        // epoch, the backup's time) are the catalogue's own and are not read; -1 reads all,
        // SinceNewestImport those changed since about the catalogue's newest import.
        long long changedSince = -1;
        // Ends the look within a moment once true (it runs beside the window): nothing of what
        // it had not moved yet moves, and the next look goes on.
        const std::atomic<bool>* stop = nullptr;
        // Files changed after this moment (Now(): nanoseconds since the epoch) are this run's
        // own (an import or a save while the look runs) and are never
        // set aside; 0 takes the moment the look begins. The caller that lets writes go before
        // the look begins passes the moment it did.
        long long ownFrom = 0;
    };

    // Looks at every file of the repository under the import's names: files that no entry
    // owns (or, with checkIdentity, that are another picture) go aside; those that may be
    // another picture stay and their entries are noted. An entry that the
    // backup has on another storage, whose file is gone there and is this one, is given its
    // file in the repository back. Needs the catalogue connected; never throws (a file that
    // cannot be looked at stays where it is). Answers what waits for the offer.
    // Writes may go on meanwhile: the listing and the catalogue's entries are read without
    // any hold, and each file it would set aside is looked at again (still there, not
    // changed since the look began, its entry as read) just before it moves, in short
    // batches that imports placing files wait for.
    static Waiting Run(const std::string& repository, const Options& options);

    // The moment now, as Options::ownFrom takes it.
    static long long Now();
    // Tests: called on the look's thread once it has judged every file, before it looks at
    // them again and moves them (writes made here are what a user makes meanwhile).
    static void SetBeforeMovesProbe(std::function<void()> probe);

    // One file (that an import found under the name of a new entry's file): into the folder,
    // with the note first. False with the reason when it could not be moved.
    static bool MoveAside(const std::string& repository, const std::string& file, std::string& error);

    // What waits for the offer (nothing without a note).
    static Waiting Pending(const std::string& repository);
    // The offer was answered: the note goes (the folder and what is left in it stay).
    static void Answered(const std::string& repository);
};

#endif
