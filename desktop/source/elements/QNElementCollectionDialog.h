#ifndef QN_UI_QNELEMENTCOLLECTIONDIALOG_H
#define QN_UI_QNELEMENTCOLLECTIONDIALOG_H

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Asks for the name of an element collection, to save the template's working set under
// (save mode: the name may be typed) or to load (load mode: a name is picked from the list).
// The list shows the stored collections, sorted; picking one puts its name in the edit; the
// Delete key removes the picked collection from the collections file at once, after a
// question, whether the dialog then ends with OK or not. OK is refused while the name is
// empty. The dialog stores nothing else: the caller reads GetName after OK.
//
// Control ids (ControlId): name label 20583, name edit 20002, list label 20584, list 20003,
// OK 1, Cancel 2.
class QNElementCollectionDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int NameLabelId = 20583;
    static constexpr int NameEditId = 20002;
    static constexpr int ListLabelId = 20584;
    static constexpr int ListId = 20003;

    QNElementCollectionDialog(QWidget* parent, bool saveMode);
    ~QNElementCollectionDialog() override;

    // The chosen name (UTF-8, as typed or picked).
    const std::string& GetName() const { return m_name; }
    bool IsSaveMode() const { return m_saveMode; }

    QLineEdit* NameEdit() const { return m_edit; }
    QListWidget* NameList() const { return m_list; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnDeleteKey();

    std::string m_name;
    QLineEdit* m_edit = nullptr;
    QListWidget* m_list = nullptr;
    QString m_caption;
    bool m_saveMode;
};

#endif
