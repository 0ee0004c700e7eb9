#ifndef QN_APP_QNRECOVEREDFILES_H
#define QN_APP_QNRECOVEREDFILES_H

#include <string>
#include <vector>

class QWidget;

// After a recovery: the question "UIDialogRecoveredFiles" with the folder and the first ten
// pictures that were set aside (files of pictures the restored catalogue does not know).
// Yes imports them again; once the import took them all, the set-aside files and their folder
// go. No, or an import that failed, leaves every file in the folder.
class QNRecoveredFiles {
public:
    static void Offer(QWidget* parent, const std::vector<std::string>& files);
};

#endif
