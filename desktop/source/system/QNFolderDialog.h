#ifndef QN_UI_QNFOLDERDIALOG_H
#define QN_UI_QNFOLDERDIALOG_H

#include <QFileDialog>
#include <QString>

class QLabel;

// The folder dialog of QNFolderChooser. Choose (or Return) takes, in one go, the folder named
// in the name field (a full path, or one inside the folder shown), and with the field empty
// the folder shown. A name that is no folder goes to the dialog's own handling. A click on
// Choose while the completion list of a typed path is open chooses at once.
class QNFolderDialog : public QFileDialog {
    Q_OBJECT

public:
    QNFolderDialog(QWidget* parent, const QString& title, const QString& startFolder);

    // Shows the text above the folders (Qt's own dialog: a platform dialog has no room for it).
    void SetQuestion(const QString& text);
    // The label that shows the question, or null.
    QLabel* QuestionLabel() const { return m_question; }

    void accept() override;
    // The folder chosen (empty until the dialog was accepted).
    QString ChosenFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    // A press on a button of the dialog while the name field's completion list is open
    // presses that button as well (the list alone would only close).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_chosen;
    QWidget* m_watchedPopup = nullptr;
    QLabel* m_question = nullptr;
};

#endif
