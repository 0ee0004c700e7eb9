#ifndef QN_UI_QNFOLDERDIALOG_H
#define QN_UI_QNFOLDERDIALOG_H

#include <QFileDialog>
#include <QString>

// The folder dialog of QNFolderChooser. Choose (or Return) takes, in one go, the folder named
// in the name field (a full path, or one inside the folder shown), and with the field empty
// the folder shown. A name that is no folder goes to the dialog's own handling.
class QNFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    QNFolderDialog(QWidget* parent, const QString& title, const QString& startFolder);

    void accept() override;
    // The folder chosen (empty until the dialog was accepted).
    QString ChosenFolder() const;

private:
    QString m_chosen;
};

#endif
