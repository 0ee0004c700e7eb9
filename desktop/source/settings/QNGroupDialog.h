#ifndef QN_UI_QNGROUPDIALOG_H
#define QN_UI_QNGROUPDIALOG_H

#include <QDialog>
#include <QString>

namespace QN {
class Group;
}

class QLineEdit;

// Asks for a group name, in add mode (the name starts empty) or in edit mode (it starts as the
// edited group's name). OK closes the dialog only when the name, with blanks at both ends
// removed, is not empty ("UIDialogInvalidGroupName" otherwise) and no group other than the
// edited one has exactly that name (case-sensitive; "UIDialogGroupExists" under
// "UIDialogError" otherwise). After OK, Name() holds the text as typed, not trimmed. The dialog
// changes no group: the caller creates or renames and saves it.
class QNGroupDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int LabelId = 20343;
    static constexpr int NameEditId = 10400;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;

    // Add mode.
    explicit QNGroupDialog(QWidget* parent = nullptr);
    // Edit mode for that group.
    QNGroupDialog(QN::Group* group, QWidget* parent);
    ~QNGroupDialog() override;

    const QString& Name() const { return m_name; }
    bool IsEditMode() const { return m_editMode; }
    QLineEdit* NameEdit() const { return m_nameEdit; }

    // OK: validates as above; stays open on a refused name.
    void accept() override;

private:
    void Build();
    bool Validate();

    bool m_editMode = false;
    QN::Group* m_group = nullptr;
    QString m_name;
    QLineEdit* m_nameEdit = nullptr;
};

#endif
