/*
 * Asks the user for a folder and remembers the answer as the next starting point. The shorter
 * Choose overloads all end in the longest one, which settles owner and start folder, then asks the
 * handler or runs the dialog. The remembered folders are function-local statics that last for the
 * run.
 */
#include "system/QNFolderChooser.h"

#include "system/QNFolderDialog.h"

#include "system/QNMainWindow.h"
#include "system/QNOpenFilesChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

QNFolderChooser::Handler& CurrentHandler()
{
    static QNFolderChooser::Handler handler;
    return handler;
}

QString& LastChosen()
{
    static QString folder;
    return folder;
}

QWidget* DefaultOwner()
{
    if (QWidget* window = QNMainWindow::Get())
        return window;
    return QApplication::activeWindow();
}

} // namespace

QString QNFolderChooser::Choose(QWidget* parent, const QString& title)
{
    return Choose(parent, title, QString());
}

static QString& OfferedStart()
{
    static QString folder;
    return folder;
}

QString QNFolderChooser::LastStartFolder() { return OfferedStart(); }

QString QNFolderChooser::Choose(QWidget* parent, const QString& title, const QString& startFolder)
{
    return Choose(parent, title, startFolder, QString());
}

QString QNFolderChooser::Choose(QWidget* parent, const QString& title, const QString& startFolder,
                                const QString& question)
{
    QWidget* owner = parent ? parent : DefaultOwner();
    const QString start =
        !startFolder.isEmpty() && QFileInfo(startFolder).isDir() ? startFolder : StartFolder();
    // Recorded before either branch, so LastStartFolder also holds after a handler's answer or a
    // cancel.
    OfferedStart() = start;
    if (CurrentHandler()) {
        const QString answer = CurrentHandler()(owner, question.isEmpty() ? title : question);
        // A handler's answer is returned as it is, but only an existing folder is remembered.
        if (!answer.isEmpty() && QFileInfo(answer).isDir())
            LastChosen() = answer;
        return answer;
    }
    QNFolderDialog dialog(owner, title, start);
    if (!question.isEmpty())
        dialog.SetQuestion(question);
    const QString folder = dialog.exec() == QDialog::Accepted ? dialog.ChosenFolder() : QString();
    // The dialog may hand back something that is not a local folder (a remote location of
    // the platform's own dialog): that has no path here.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    // Reached only with an existing folder, so a cancel keeps the earlier one.
    LastChosen() = folder;
    return folder;
}

// On the first call the remembered folder is still empty, and the fallback decides.
QString QNFolderChooser::StartFolder() { return QNOpenFilesChooser::StartFolder(LastChosen()); }

QNFolderChooser::Handler QNFolderChooser::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
