#ifndef QN_IMPORT_IMPORTRECOVERY_H
#define QN_IMPORT_IMPORTRECOVERY_H

#include <atomic>
#include <string>
#include <vector>

// The start-up clean-up after an import whose process died in the middle of a run:
//  - the files that the import's journal names (moved into the repository before the commit
//    that never came) are removed when no entry holds their id;
//  - the import's work folder in the repository is emptied and removed;
//  - new pictures (status 0) without a thumbnail get one from their file (an earlier import
//    stored the thumbnail last, after the entry).
// Nothing else in the repository is touched. Needs the catalogue connected. A step that fails
// is written to the debug output and the clean-up goes on; it never throws.
class ImportRecovery {
public:
    struct Result {
        int removedFiles = 0;  // repository and work-folder files removed
        int thumbnailsMade = 0;
    };
    static Result Run();
    // The first two steps (the start runs them before anything is imported); the number of
    // files removed. Never throws.
    static int CleanUp();
    // The third step alone (a background job runs it once the window is up): the look-up of
    // every picture reads beside the catalogue's connection, and a stop ends it within a
    // moment (the look-up then throws QNDatabaseException). The number of thumbnails made.
    static int MakeMissingThumbnails(const std::atomic<bool>* stop = nullptr);
    // The first two steps alone, for the given repository folder (an import run starts with
    // them when a work folder is there). The number of files removed.
    static int CleanWorkFolder(const std::string& repository);

    // What a killed run left under the program's own temporary names: copies of pictures
    // into the repository that never got their place ("image" + id + "." + extension +
    // ".copying", with a number after it when that was taken), the picture writer's files
    // beside them ("." + such a name + "." + six letters or digits), and the folders in
    // tempFolder that a zip import of a process that has gone unpacked into ("qnimport-" +
    // process id + "-" ...). Only while no other run uses the repository (the profile is
    // locked). The number of files and folders removed. The look at the repository lists every
    // file there, so it runs beside this run's own work: with createdBefore (nanoseconds since
    // the epoch, taken while nothing of this run wrote there yet) a file whose inode changed
    // since then is this run's and stays; stop ends the look within a moment.
    static int RemoveDeadTemporaries(const std::string& repository, const std::string& tempFolder,
                                     long long createdBefore = -1, const std::atomic<bool>* stop = nullptr);
    // Whether a name is one the import gives (a picture's or a preview's file).
    static bool IsImportName(const std::string& name);
    static bool IsPreviewName(const std::string& name);
};

#endif
