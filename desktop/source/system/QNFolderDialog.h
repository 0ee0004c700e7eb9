#ifndef QN_UI_QNFOLDERDIALOG_H
#define QN_UI_QNFOLDERDIALOG_H

#include <QFileDialog>

// The folder dialog of QNFolderChooser: a folder picked or typed is taken; Return with the
// name field empty chooses nothing (the dialog's own form would take the folder it shows, the
// home folder at first).
class QNFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    QNFolderDialog(QWidget* parent, const QString& title, const QString& startFolder);

    void accept() override;
};

#endif
