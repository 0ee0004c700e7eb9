#ifndef QN_UI_QNADDRESSRECORDDIALOG_H
#define QN_UI_QNADDRESSRECORDDIALOG_H

#include <QDialog>

#include <array>

namespace QN {
class AddressRecord;
}

class QComboBox;
class QLineEdit;

// An author or a distributor with every field of its block, in the block's order: name, then
// title, e-mail, web address and phone (an author) or contact person, contact e-mail, contact
// phone and web address (a distributor), the address lines, postcode, city, state, country
// and language. OK needs a name. The dialog only edits its fields: Apply writes them into a
// record.
class QNAddressRecordDialog : public QDialog {
    Q_OBJECT

public:
    enum Kind { AuthorKind, DistributorKind };
    static constexpr int RowCount = 12;
    static constexpr int FirstEditId = 20300;  // + row for the texts
    static constexpr int CountryId = 20310;
    static constexpr int LanguageId = 20311;

    // Shows the record's values, or empty fields for a new one (record null).
    QNAddressRecordDialog(Kind kind, const QN::AddressRecord* record, QWidget* parent = nullptr);
    ~QNAddressRecordDialog() override;

    // The text field of a row (0 to 9), or null.
    QLineEdit* Edit(int row) const;
    QComboBox* CountryCombo() const { return m_country; }
    QComboBox* LanguageCombo() const { return m_language; }

    // Writes the fields into the record (an Author for AuthorKind, a Company otherwise).
    void Apply(QN::AddressRecord& record) const;

    void accept() override;

private:
    Kind m_kind;
    std::array<QLineEdit*, 10> m_edits{};
    QComboBox* m_country = nullptr;
    QComboBox* m_language = nullptr;
};

#endif
