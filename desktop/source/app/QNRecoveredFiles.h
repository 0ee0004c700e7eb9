#ifndef QN_APP_QNRECOVEREDFILES_H
#define QN_APP_QNRECOVEREDFILES_H

#include <string>

class QWidget;

// The question "UIDialogRecoveredFiles" about the repository files that no entry owned and
// were set aside (RepositorySetAside): the folder and the first ten pictures, and the entries
// whose file was another picture's ("UIDialogRecoveredFilesOthers"). Yes imports them again;
// once the import took them all, the set-aside files and their folder go. No, or an import
// that failed, leaves every file in the folder. Either answer ends the note, so the same files
// are not asked about again; a kill before the answer leaves it for the next start.
class QNRecoveredFiles {
public:
    // Nothing happens when nothing waits, or while an offer is open.
    static void Offer(QWidget* parent, const std::string& repository);
};

#endif
