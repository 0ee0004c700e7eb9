#include "system/QNFolderDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

QNFolderDialog::QNFolderDialog(QWidget* parent, const QString& title, const QString& startFolder)
    : QFileDialog(parent, title, startFolder)
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
}

void QNFolderDialog::accept()
{
    // The name field of Qt's own dialog; a platform dialog has none and decides itself.
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name || !name->isVisible()) {
        QFileDialog::accept();
        return;
    }
    // Qt's own handling first goes into a typed folder (or takes the completion's parent),
    // so that a typed path needs a second Choose: the typed folder is taken here at once.
    const QString typed = name->text().trimmed();
    const QString path = typed.isEmpty() ? directory().absolutePath()
                                         : QDir::cleanPath(directory().absoluteFilePath(typed));
    const QFileInfo info(path);
    if (!info.isDir()) {
        QFileDialog::accept();
        return;
    }
    if (QCompleter* completer = name->completer())
        if (completer->popup())
            completer->popup()->hide();
    m_chosen = info.absoluteFilePath();
    QDialog::accept();
}

QString QNFolderDialog::ChosenFolder() const
{
    if (!m_chosen.isEmpty())
        return m_chosen;
    const QStringList files = selectedFiles();
    return result() == QDialog::Accepted && !files.isEmpty() ? files.front() : QString();
}
