#ifndef QN_UI_QNADDRESSBOOKSETTINGSPAGE_H
#define QN_UI_QNADDRESSBOOKSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"
#include "settings/QNAddressRecordDialog.h"

#include <functional>

namespace QN {
class AddressRecord;
}

class QListWidget;

// The page of the settings sheet for the authors and the distributors of the catalogue: two
// lists sorted by name (ignoring case), each with Add, Edit and Delete, and the dialog with
// every field of the block. As on the groups page each operation goes to the catalogue at
// once through the image manager and is followed by RefreshAllPanels; a failure is shown and
// the lists are filled again from the image manager. Deleting a record that pictures use asks
// first, naming how many; the pictures stay, only their link goes.
class QNAddressBookSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int AuthorListId = 20320;
    static constexpr int AuthorAddId = 20321;
    static constexpr int AuthorEditId = 20322;
    static constexpr int AuthorDeleteId = 20323;
    static constexpr int DistributorListId = 20324;
    static constexpr int DistributorAddId = 20325;
    static constexpr int DistributorEditId = 20326;
    static constexpr int DistributorDeleteId = 20327;

    // Runs the dialog modally; true on OK. Tests install their own; empty brings the run back.
    using DialogRunner = std::function<bool(QNAddressRecordDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);
    static bool RunDialog(QNAddressRecordDialog& dialog);

    // A new record of the kind made with the dialog (over parent) and stored; null on Cancel.
    // Failures pass on (nothing of the record is left in the manager's list).
    // A record the catalogue refuses is reported and the dialog shown again with what was
    // typed; a distributor's name that another distributor has (ignoring case and outer
    // blanks) is refused the same way. While writes are held it says so at once and opens no dialog.
    static QN::AddressRecord* AddRecord(QNAddressRecordDialog::Kind kind, QWidget* parent);
    // Whether another record of the kind than except has the name.
    static bool NameTaken(QNAddressRecordDialog::Kind kind, const QString& name, const QN::AddressRecord* except);

    QNAddressBookSettingsPage();
    ~QNAddressBookSettingsPage() override;

    void OnAdd(QNAddressRecordDialog::Kind kind);
    void OnEdit(QNAddressRecordDialog::Kind kind);
    void OnDelete(QNAddressRecordDialog::Kind kind);

    QListWidget* List(QNAddressRecordDialog::Kind kind) const;
    static QN::AddressRecord* RecordOf(const QVariant& data);

protected:
    void OnInitDialog() override;

private:
    void FillLists();
    void UpdateButtons();
    static bool NameTakenByDialog(QNAddressRecordDialog::Kind kind, QNAddressRecordDialog& dialog,
                                  const QN::AddressRecord* except, QWidget* parent);
    void AddEntry(QNAddressRecordDialog::Kind kind, QN::AddressRecord* record);
    QN::AddressRecord* Selected(QNAddressRecordDialog::Kind kind) const;
    template <class F>
    void Guarded(F&& operation);

    QListWidget* m_authors = nullptr;
    QListWidget* m_distributors = nullptr;
};

#endif
