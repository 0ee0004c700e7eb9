#ifndef QN_FRAME_QNBACKUPCOMMAND_H
#define QN_FRAME_QNBACKUPCOMMAND_H

#include <functional>

class QWidget;

// File > Back up the catalogue: the two-generation backup runs on a worker behind a modal
// progress window ("UIDialogBackupProgressCaption", "UIDialogBackupProgressText") that cannot
// be closed half-way, while the window thread goes on painting; then "UIDialogBackupSucceeded",
// or "UIDialogBackupFailed" with the reason. Never throws.
class QNBackupCommand {
public:
    static void Run(QWidget* parent);

    // The backup itself (Database::Backup unless a test installs its own); the previous one.
    using Work = std::function<void()>;
    static Work SetWork(Work work);
};

#endif
