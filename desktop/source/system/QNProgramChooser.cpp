#include "system/QNProgramChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

QNProgramChooser::Handler& CurrentHandler()
{
    static QNProgramChooser::Handler handler;
    return handler;
}

} // namespace

QString QNProgramChooser::Choose(QWidget* parent, const QString& filterName)
{
    if (CurrentHandler())
        return CurrentHandler()(parent, filterName);
    // Programs are files that may be run, whatever their names: the dialog lists folders and
    // executable files only (Qt's own dialog, which honours that filter).
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filterName + QStringLiteral(" (*)"));
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    const QFileInfo info(files.front());
    if (!info.isFile() || !info.isExecutable())
        return QString();
    return info.absoluteFilePath();
}

QNProgramChooser::Handler QNProgramChooser::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
