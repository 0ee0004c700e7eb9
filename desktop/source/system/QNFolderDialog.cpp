#include "system/QNFolderDialog.h"

#include <QApplication>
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
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name && name->isVisible() && name->text().trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    QFileDialog::accept();
}
