#ifndef QN_TRAY_QNLEFTOVERJOURNAL_H
#define QN_TRAY_QNLEFTOVERJOURNAL_H

#include <string>

// The profile's note of files that an operation may leave behind when its process is killed:
// the temporary copies it makes beside a target (target + suffix, with a number after it when
// that was taken, or a name made from a template), and the files it removes after a commit
// (the old file of a moved picture, the file of a deleted one).
// Each is noted before it can come into being, or before the commit; a run that ends empties
// the note, and the next start (CleanUp) removes what a killed run noted: the temporary
// copies (a folder made from a template with what it holds, and the temporaries the writers
// make beside a file made from a template while they fill it), and each old file that no
// entry names any more (one whose commit never came is still an entry's file and stays). A
// replacement of a picture's file whose catalogue entry was committed before the rename is put
// in place. Nothing is noted until the start-up sets the path.
// Called on the window thread.
class QNLeftoverJournal {
public:
    static void SetPath(const std::string& path);
    static const std::string& Path();

    static void NoteTemporary(const std::string& target, const std::string& suffix);
    // A temporary file or folder named from a template whose name ends in "XXXXXX", which
    // mkstemp, mkdtemp or QTemporaryFile replace with as many letters and digits.
    static void NoteTemplate(const std::string& pathTemplate);
    static void NoteRemovalAfterCommit(const std::string& file);
    // Before the catalogue commits the entry of a picture as it will be once replacement (made
    // from the template of the picture's file) is renamed over the file: on the disk before the
    // commit. The start finds which of the two files the entry describes (the replacement when
    // the picture's hash row names its bytes) and finishes the rename or removes the replacement.
    static void NotePendingReplacement(long imageId, const std::string& replacement);
    // A noted removal that failed (a read-only folder): it stays in the note, through Clear
    // and the exit, until a later start or import removes it.
    static void KeepRemoval(const std::string& file);
    // Whether the file is a removal kept that way; Forget: it is gone now.
    static bool IsKeptRemoval(const std::string& file);
    static void ForgetRemoval(const std::string& file);
    // The operation is over (every noted file is in place or gone): the note is emptied but
    // for the removals kept.
    static void Clear();

    // At start, with the profile locked and the catalogue open: removes what the note names as
    // above (the old files only with removeOldFiles: after a recovery the restored catalogue
    // may not know a picture, and its old file stays), then empties the note. The number of
    // files removed. A removal that fails again is kept. Never throws.
    static int CleanUp(bool removeOldFiles);
};

#endif
