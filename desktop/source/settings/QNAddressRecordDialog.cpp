/*
 * Edits an author or a distributor in one form of twelve rows: ten text fields and two combo boxes
 * for country and language. The row number ties everything together: it picks the label key, the
 * control id, the place in m_edits and, through TextOf and SetTextOf, the property of the record.
 * The constructor only reads the record. Values are written when the caller calls Apply, after the
 * dialog was accepted, and can be applied to any record of the dialog's kind.
 */
#include "settings/QNAddressRecordDialog.h"

#include "model/records/Author.h"
#include "model/records/Company.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "controls/QNCountryList.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The field keys of the block, row by row.
constexpr std::array<const char*, 12> kAuthorKeys{
    "MetadataAuthorName",    "MetadataAuthorTitle",    "MetadataAuthorEmail",  "MetadataAuthorURL",
    "MetadataAuthorPhone",   "MetadataAuthorStreet1",  "MetadataAuthorStreet2", "MetadataAuthorPostcode",
    "MetadataAuthorCity",    "MetadataAuthorState",    "MetadataAuthorCountry", "MetadataAuthorLanguage"};
// The index is the form row, so the order must match TextOf and SetTextOf. Rows 0 and 5 to 11 mean
// the same for both kinds; rows 1 to 4 differ, so row 4 is the phone for an author but the URL for
// a distributor.
constexpr std::array<const char*, 12> kDistributorKeys{
    "MetadataDistributorName",         "MetadataDistributorContactPerson", "MetadataDistributorContactEmail",
    "MetadataDistributorContactPhone", "MetadataDistributorURL",           "MetadataDistributorStreet1",
    "MetadataDistributorStreet2",      "MetadataDistributorPostcode",      "MetadataDistributorCity",
    "MetadataDistributorState",        "MetadataDistributorCountry",       "MetadataDistributorLanguage"};

// Takes the label of the field definition if there is one, otherwise the label file's text for the
// same key. Row must be 0 to 11, as the arrays are read without a check.
QString FieldLabel(bool author, int row)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    const char* category = author ? "Author" : "Distributor";
    const char* key = author ? kAuthorKeys[static_cast<std::size_t>(row)] : kDistributorKeys[static_cast<std::size_t>(row)];
    if (const QN::FieldDefinition* field = elements.FieldByKey(category, key))
        return QString::fromStdString(field->GetLabelText());
    return LabelText(XercesLabelFile::Instance().GetLabel(key));
}

// The text of a row (0 to 9) of the record.
std::string TextOf(const QN::AddressRecord& r, bool author, int row)
{
    // Rows 1 to 4 belong to the derived class, so author must tell the record's real class. The
    // other rows leave this block by break and are read from the base class below.
    if (author) {
        const auto& a = static_cast<const QN::Author&>(r);
        switch (row) {
        case 1: return a.GetTitle();
        case 2: return a.GetEmail();
        case 3: return a.GetUrl();
        case 4: return a.GetPhone();
        default: break;
        }
    } else {
        const auto& c = static_cast<const QN::Company&>(r);
        switch (row) {
        case 1: return c.GetContactName();
        case 2: return c.GetContactEmail();
        case 3: return c.GetContactPhone();
        case 4: return c.GetUrl();
        default: break;
        }
    }
    switch (row) {
    case 0: return r.GetName();
    case 5: return r.GetStreet1();
    case 6: return r.GetStreet2();
    case 7: return r.GetPostcode();
    case 8: return r.GetCity();
    // Stands for row 9; any other row not listed would end here too.
    default: return r.GetState();
    }
}

// The counterpart of TextOf. Both must map a row to the same property, because Apply compares with
// the one and writes with the other.
void SetTextOf(QN::AddressRecord& r, bool author, int row, const std::string& text)
{
    if (author && row >= 1 && row <= 4) {
        auto& a = static_cast<QN::Author&>(r);
        switch (row) {
        case 1: a.SetTitle(text); return;
        case 2: a.SetEmail(text); return;
        case 3: a.SetUrl(text); return;
        default: a.SetPhone(text); return;
        }
    }
    if (!author && row >= 1 && row <= 4) {
        auto& c = static_cast<QN::Company&>(r);
        switch (row) {
        case 1: c.SetContactName(text); return;
        case 2: c.SetContactEmail(text); return;
        case 3: c.SetContactPhone(text); return;
        default: c.SetUrl(text); return;
        }
    }
    switch (row) {
    case 0: r.SetName(text); return;
    case 5: r.SetStreet1(text); return;
    case 6: r.SetStreet2(text); return;
    case 7: r.SetPostcode(text); return;
    case 8: r.SetCity(text); return;
    default: r.SetState(text); return;
    }
}

// Definitions are stored in the combo boxes by address, so an entry is found again by identity and
// not by its label. Null becomes 0.
template <class T>
QVariant PointerData(T* p)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(p));
}

// A variant without a value gives 0 and so a null pointer, which is what a combo box with no
// current entry delivers.
template <class T>
T* DataPointer(const QVariant& v)
{
    return reinterpret_cast<T*>(v.value<quintptr>());
}

} // namespace

// A null record means a new one: the title says so, the text fields stay empty, and both combo
// boxes start at their first entry.
QNAddressRecordDialog::QNAddressRecordDialog(Kind kind, const QN::AddressRecord* record, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const bool author = kind == AuthorKind;
    setFont(QNAppFonts::AppDefaultFont());
    const char* title = author ? (record ? "UIDialogAuthorEdit" : "UIDialogAuthorAdd")
                               : (record ? "UIDialogDistributorEdit" : "UIDialogDistributorAdd");
    setWindowTitle(LabelText(labels.GetLabel(title)));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int row = 0; row < 10; ++row) {
        auto* edit = new QLineEdit(this);
        // The ids run on from FirstEditId, so row 3 has FirstEditId + 3.
        ControlId::Set(edit, FirstEditId + row);
        // Wide enough for about 36 average characters in the dialog's font, so the width follows
        // the font size.
        edit->setMinimumWidth(QFontMetrics(font()).averageCharWidth() * 36);
        if (record)
            edit->setText(ToWideString(TextOf(*record, author, row)));
        form->addRow(FieldLabel(author, row), edit);
        m_edits[static_cast<std::size_t>(row)] = edit;
    }
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    m_country = new QComboBox(this);
    ControlId::Set(m_country, CountryId);
    for (QN::CountryDefinition* country : QNCountryList::ByName())
        m_country->addItem(QString::fromStdString(country->GetLabelText()), PointerData(country));
    m_language = new QComboBox(this);
    ControlId::Set(m_language, LanguageId);
    for (QN::LanguageDefinition* language : elements.Languages())
        if (language)
            m_language->addItem(QString::fromStdString(language->GetLabelText()), PointerData(language));
    // findData gives -1 if the record's definition isn't in the list, and the box then shows no
    // choice. For a record without a country Apply reads null again, finds it equal to the
    // record's null and changes nothing. The language works the same way.
    m_country->setCurrentIndex(record ? m_country->findData(PointerData(record->GetCountryLabel())) : 0);
    m_language->setCurrentIndex(record ? m_language->findData(PointerData(record->GetLanguageLabel())) : 0);
    form->addRow(FieldLabel(author, 10), m_country);
    form->addRow(FieldLabel(author, 11), m_language);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(LabelText(labels.GetLabel("UIDialogOK")), this);
    auto* cancel = new QPushButton(LabelText(labels.GetLabel("UIDialogCancel")), this);
    ControlId::Set(ok, 1);
    ControlId::Set(cancel, 2);
    // Enter in a text field presses OK and so goes through the name check in accept.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QNAddressRecordDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QNAddressRecordDialog::reject);
    m_edits[0]->setFocus();
}

QNAddressRecordDialog::~QNAddressRecordDialog() = default;

// Gives null for rows outside 0 to 9; the combo boxes have no row here.
QLineEdit* QNAddressRecordDialog::Edit(int row) const
{
    return row >= 0 && row < 10 ? m_edits[static_cast<std::size_t>(row)] : nullptr;
}

void QNAddressRecordDialog::Apply(QN::AddressRecord& record) const
{
    const bool author = m_kind == AuthorKind;
    for (int row = 0; row < 10; ++row) {
        const std::string text = m_edits[static_cast<std::size_t>(row)]->text().toStdString();
        // A setter is called only for a value that differs, so accepting the dialog without
        // changes leaves the record untouched. The text is stored as typed, outer blanks included.
        if (text != TextOf(record, author, row))
            SetTextOf(record, author, row, text);
    }
    auto* country = DataPointer<QN::CountryDefinition>(m_country->currentData());
    if (country != record.GetCountryLabel())
        record.SetCountryLabel(country);
    auto* language = DataPointer<QN::LanguageDefinition>(m_language->currentData());
    if (language != record.GetLanguageLabel())
        record.SetLanguageLabel(language);
}

// Refuses a name that is empty or only blanks: the base accept isn't called, so the dialog stays
// open with the other fields kept and the cursor in the name.
void QNAddressRecordDialog::accept()
{
    if (m_edits[0]->text().trimmed().isEmpty()) {
        QNPrompt::Error(this, LabelText(XercesLabelFile::Instance().GetLabel("UIDialogAddressNameMissing")));
        m_edits[0]->setFocus();
        return;
    }
    QDialog::accept();
}
