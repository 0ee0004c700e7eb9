/*
 * Runs a backup on a worker thread while the window thread pumps a modal progress window, then
 * reports the outcome in a message box. The work is a replaceable function in one process-wide
 * slot, which SetWork swaps and Run copies. The worker answers through a failure string, where
 * empty means success, and a flag that ends the pumping loop.
 */
#include "frame/QNBackupCommand.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

namespace {

QNBackupCommand::Work& CurrentWork()
{
    static QNBackupCommand::Work work;
    return work;
}

// Falls back to the key, so a label that cannot be read does not stop the backup or hide its
// result.
QString Label(const char* key)
{
    try {
        return LabelText(XercesLabelFile::Instance().GetLabel(key));
    } catch (const QNException&) {
        return QString::fromLatin1(key);
    }
}

} // namespace

QNBackupCommand::Work QNBackupCommand::SetWork(Work work)
{
    Work previous = std::move(CurrentWork());
    CurrentWork() = std::move(work);
    return previous;
}

void QNBackupCommand::Run(QWidget* parent)
{
    try {
        const QString caption = Label("UIDialogBackupProgressCaption");
        QNProgressWnd progress(parent, caption);
        progress.BeginModal(caption);
        // The copy does not stop half-way: the window stays until it ends.
        progress.SetCloseCancels(false);
        progress.SetRange(0, 0);
        progress.SetText(Label("UIDialogBackupProgressText"));

        std::atomic<bool> done{false};
        std::string failure;
        // Copied before the thread starts, so a later SetWork does not change a running backup. An
        // empty slot means Database::Backup.
        const Work work = CurrentWork() ? CurrentWork() : Work([] { Database::Backup(); });
        // An exception leaving a thread function ends the process, so each kind is turned into
        // text here.
        std::thread worker([&] {
            try {
                work();
            } catch (const QNException& e) {
                failure = e.GetMessage();
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "unknown failure";
            }
            // Set last, after the string is written; the window thread reads the string only after
            // the join, so it needs no lock.
            done = true;
        });
        while (!done) {
            progress.PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        worker.join();
        progress.hide();

        if (failure.empty()) {
            QNPrompt::Information(parent, Label("UIDialogBackupSucceeded"));
        } else {
            // The reason comes with the warning: a full volume, a damaged catalogue, another
            // program holding it.
            QNPrompt::Warning(parent,
                              Label("UIDialogBackupFailed") + QStringLiteral("\n\n") +
                                  QString::fromStdString(failure),
                              Label("UIDialogWarning"));
        }
    } catch (...) {
        // A report must never raise a second failure out of a command.
    }
}
