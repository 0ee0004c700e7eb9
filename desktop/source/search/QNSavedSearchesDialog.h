#ifndef QN_UI_QNSAVEDSEARCHESDIALOG_H
#define QN_UI_QNSAVEDSEARCHESDIALOG_H

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Asks for the name under which a search is saved. The list shows the names already saved: a
// double click copies one into the name edit (to overwrite it), the Delete key removes the
// selected one from the list and from the saved-search file at once (after a question). The
// dialog stores nothing itself; the caller reads GetName after OK and deals with a name that
// exists.
//
// Control ids (ControlId): name edit 20000, list 20001, name label 20581, list label 20582,
// OK 1, Cancel 2.
class QNSavedSearchesDialog : public QDialog {
    Q_OBJECT

public:
    explicit QNSavedSearchesDialog(QWidget* parent = nullptr);
    ~QNSavedSearchesDialog() override;

    // The entered name as typed (UTF-8, not trimmed).
    const std::string& GetName() const { return m_name; }

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QListWidget* NameList() const { return m_nameList; }

    // OK: refused with "UIDialogEnterName" while the name is empty.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnDeleteKey();
    void OnDoubleClick();

    std::string m_name;
    QLabel* m_nameLabel;
    QLineEdit* m_nameEdit;
    QLabel* m_listLabel;
    QListWidget* m_nameList;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

#endif
