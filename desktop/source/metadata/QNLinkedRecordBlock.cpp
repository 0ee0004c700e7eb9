/*
 * Lets one author or distributor be chosen for the selected pictures and writes that choice as
 * their link. One template body serves both record kinds, and a Traits specialisation supplies
 * what differs: field keys, texts and the calls that read and change links. CreateFields builds
 * the rows and fills the chooser, then LoadValues compares the pictures' lists, at once or on a
 * worker, and ShowAgreement displays the outcome. A user's choice sets m_modified, which
 * SaveChanges needs before it writes anything. The chooser's entries carry record pointers, so
 * m_records and the entries have to stay in step.
 */
#include "metadata/QNLinkedRecordBlock.h"

#include "model/records/Author.h"
#include "model/records/Company.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/SelectionLinks.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "metadata/QNBlockModalScope.h"
#include "settings/QNAddressBookSettingsPage.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QLabel>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

using QN::Author;
using QN::Company;
using QN::ImageManager;
using QN::XercesDataElementManager;
using QN::XercesLabelFile;

namespace {

// A record without a country gives an empty string, so its row stays blank.
QString Country(const QN::CountryDefinition* c) { return c ? ToWideString(c->GetLabelText()) : QString(); }
QString Language(const QN::LanguageDefinition* l) { return l ? ToWideString(l->GetLabelText()) : QString(); }

// Has no general definition, so using the block with a record type that lacks a specialisation
// fails to compile.
template <class Record>
struct Traits;

template <>
struct Traits<Author> {
    static constexpr const char* Category = "Author";
    static constexpr SelectionLinks::Kind Kind = SelectionLinks::Kind::Author;
    // Has to name the dialog that makes this record type, because OnRecordSelected casts the
    // dialog's result to Record without a check.
    static constexpr QNAddressRecordDialog::Kind DialogKind = QNAddressRecordDialog::AuthorKind;
    // The position in this array is the row number, and Text has to use the same order. Key 3 is
    // the URL and case 3 returns the URL; swapping one without the other would put values beside
    // the wrong captions. CreateFields reads one key for each of the RowCount rows, so the lengths
    // have to match too.
    static constexpr std::array<const char*, 12> Keys{
        "MetadataAuthorName",     "MetadataAuthorTitle",   "MetadataAuthorEmail",
        "MetadataAuthorURL",      "MetadataAuthorPhone",   "MetadataAuthorStreet1",
        "MetadataAuthorStreet2",  "MetadataAuthorPostcode", "MetadataAuthorCity",
        "MetadataAuthorState",    "MetadataAuthorCountry", "MetadataAuthorLanguage"};
    static std::vector<Author*> All() { return ImageManager::Instance().GetAuthors(); }
    static std::vector<Author*> Links(const Image* image) { return image->GetAuthors(); }
    static bool Link(Image* image, Author* a) { return image->AddAuthor(a); }
    static long Id(const Author& a) { return a.GetAuthorId(); }
    static bool Unlink(Image* image, Author* a) { return image->RemoveAuthor(a); }
    static QString ToolTip() { return LabelText(XercesLabelFile::Instance().GetLabel("UIToolTipAuthorName")); }
    static QString Failed() { return LabelText(XercesLabelFile::Instance().GetLabel("UIBlockAuthorLinkFailed")); }
    // Gives the value for one row. Row 0 is the name, which also serves as the chooser's entry
    // text and sort key; row 11 falls to the default case.
    static QString Text(const Author& a, int row)
    {
        switch (row) {
        case 0: return ToWideString(a.GetName());
        case 1: return ToWideString(a.GetTitle());
        case 2: return ToWideString(a.GetEmail());
        case 3: return ToWideString(a.GetUrl());
        case 4: return ToWideString(a.GetPhone());
        case 5: return ToWideString(a.GetStreet1());
        case 6: return ToWideString(a.GetStreet2());
        case 7: return ToWideString(a.GetPostcode());
        case 8: return ToWideString(a.GetCity());
        case 9: return ToWideString(a.GetState());
        case 10: return Country(a.GetCountryLabel());
        default: return Language(a.GetLanguageLabel());
        }
    }
};

template <>
struct Traits<Company> {
    static constexpr const char* Category = "Distributor";
    static constexpr SelectionLinks::Kind Kind = SelectionLinks::Kind::Company;
    static constexpr QNAddressRecordDialog::Kind DialogKind = QNAddressRecordDialog::DistributorKind;
    // Rows 3 and 4 are phone and then URL here, the reverse of the author's order, so row numbers
    // cannot be carried over from one record type to the other.
    static constexpr std::array<const char*, 12> Keys{
        "MetadataDistributorName",         "MetadataDistributorContactPerson",
        "MetadataDistributorContactEmail", "MetadataDistributorContactPhone",
        "MetadataDistributorURL",          "MetadataDistributorStreet1",
        "MetadataDistributorStreet2",      "MetadataDistributorPostcode",
        "MetadataDistributorCity",         "MetadataDistributorState",
        "MetadataDistributorCountry",      "MetadataDistributorLanguage"};
    static std::vector<Company*> All() { return ImageManager::Instance().GetCompanies(); }
    static std::vector<Company*> Links(const Image* image) { return image->GetCompanies(); }
    static bool Link(Image* image, Company* c) { return image->AddCompany(c); }
    static long Id(const Company& c) { return c.GetCompanyId(); }
    static bool Unlink(Image* image, Company* c) { return image->RemoveCompany(c); }
    static QString ToolTip() { return LabelText(XercesLabelFile::Instance().GetLabel("UIToolTipCompanyName")); }
    static QString Failed() { return LabelText(XercesLabelFile::Instance().GetLabel("UIBlockDistributorLinkFailed")); }
    static QString Text(const Company& c, int row)
    {
        switch (row) {
        case 0: return ToWideString(c.GetName());
        case 1: return ToWideString(c.GetContactName());
        case 2: return ToWideString(c.GetContactEmail());
        case 3: return ToWideString(c.GetContactPhone());
        case 4: return ToWideString(c.GetUrl());
        case 5: return ToWideString(c.GetStreet1());
        case 6: return ToWideString(c.GetStreet2());
        case 7: return ToWideString(c.GetPostcode());
        case 8: return ToWideString(c.GetCity());
        case 9: return ToWideString(c.GetState());
        case 10: return Country(c.GetCountryLabel());
        default: return Language(c.GetLanguageLabel());
        }
    }
};

QString NotSetText() { return LabelText(XercesLabelFile::Instance().GetLabel("MetadataValueOptionNotSet")); }

// The data of the chooser's last entry, which makes a new record.
QVariant NewEntryData() { return QVariant(QStringLiteral("new")); }
// The other entries hold a void pointer, even the not-set entry with its null, so the type of the
// data alone tells the "new" entry apart.
bool IsNewEntry(const QVariant& data) { return data.typeId() == QMetaType::QString; }

// Inserts an entry where a sorted list keeps it (by text, ignoring case).
void InsertSorted(QComboBox* combo, const QString& text, const QVariant& data)
{
    int at = 0;
    // An equal text goes behind those already there: adding "Bern" to "Basel", "bern", "Chur"
    // passes two entries and inserts at 2. The "new" entry must not be in the list at this point,
    // since it would be compared like a name.
    while (at < combo->count() && QString::compare(combo->itemText(at), text, Qt::CaseInsensitive) <= 0)
        ++at;
    combo->insertItem(at, text, data);
}

} // namespace

template <class Record>
QNLinkedRecordBlock<Record>::QNLinkedRecordBlock(const QString& caption, QWidget* parent)
    : QNMetadataBlock(320, caption, true, parent)
{
}

template <class Record>
QNLinkedRecordBlock<Record>::~QNLinkedRecordBlock() = default;

template <class Record>
void QNLinkedRecordBlock<Record>::ClearPointers()
{
    // Only forgets the widgets and deletes none of them; they were created as children of the
    // block's window, which owns them.
    m_labels.fill(nullptr);
    m_details.fill(nullptr);
    m_chooser = nullptr;
    m_nameText = nullptr;
    m_icon = nullptr;
}

template <class Record>
int QNLinkedRecordBlock<Record>::CreateFields(int top)
{
    using T = Traits<Record>;
    // Rows whose field is inactive are skipped below and rely on their pointers being null
    // already.
    ClearPointers();
    CreateButtons(false);
    QWidget* window = Window();
    const QFont font = DefaultFont();
    XercesDataElementManager& elements = XercesDataElementManager::Instance();

    // The name row is always there.
    QN::FieldDefinition* nameField = elements.FieldByKey(T::Category, T::Keys[0]);
    // The captions of all rows to be shown are gathered first, so that the label column is fitted
    // before LabelRect is asked for the first rectangle.
    QStringList labels;
    if (nameField)
        labels << ToWideString(nameField->GetLabelText());
    for (int row = 1; row < RowCount; ++row)
        if (QN::FieldDefinition* field = elements.FieldByKey(T::Category, T::Keys[row]); field && field->IsActive())
            labels << ToWideString(field->GetLabelText());
    FitLabelColumn(labels);
    m_labels[0] = new QLabel(nameField ? ToWideString(nameField->GetLabelText()) : QString(), window);
    m_labels[0]->setGeometry(LabelRect(top));
    m_labels[0]->setFont(font);
    m_labels[0]->show();
    m_chooser = new QComboBox(window);
    ControlId::Set(m_chooser, ChooserId);
    m_chooser->setGeometry(ValueRect(top));
    m_chooser->setFont(font);
    m_chooser->setToolTip(T::ToolTip());
    // The chooser and the name text share one rectangle. Both start hidden, and ApplyEditable
    // decides which of them is seen.
    m_chooser->hide();
    // The activated signal comes from the user's choice and not from setCurrentIndex, so showing
    // loaded values does not mark the block as modified.
    connect(m_chooser, qOverload<int>(&QComboBox::activated), this, [this] { OnRecordSelected(); });
    m_nameText = new QLabel(window);
    m_nameText->setGeometry(ValueRect(top));
    m_nameText->setFont(font);
    m_nameText->hide();
    m_icon = MakeConflictIconStatic(IconRect(top));
    SetConflictIcon(ChooserId, m_icon);
    top += RowStep();

    for (int row = 1; row < RowCount; ++row) {
        QN::FieldDefinition* field = elements.FieldByKey(T::Category, T::Keys[row]);
        // An inactive field takes no space: top is not advanced, so the next active row moves up
        // into its place.
        if (!field || !field->IsActive())
            continue;
        m_labels[row] = new QLabel(ToWideString(field->GetLabelText()), window);
        m_labels[row]->setGeometry(LabelRect(top));
        m_labels[row]->setFont(font);
        m_labels[row]->show();
        m_details[row] = new QLabel(window);
        m_details[row]->setGeometry(ValueRect(top));
        m_details[row]->setFont(font);
        m_details[row]->show();
        top += RowStep();
    }

    try {
        m_records = T::All();
    } catch (const QN::QNException& e) {
        // Without the catalogue's records only the not-set entry can be offered. The window
        // is being made: a refresh must wait until the box has closed.
        m_records.clear();
        QNBlockModalScope scope;
        QNPrompt::ReportException(window, e);
    }
    // The not-set entry is sorted in among the names, so it can stand anywhere and has to be found
    // by its null pointer, not by an index. The "new" entry is appended after the sorting is done.
    InsertSorted(m_chooser, NotSetText(), QVariant::fromValue<void*>(nullptr));
    for (Record* record : m_records) {
        if (record)
            InsertSorted(m_chooser, T::Text(*record, 0), QVariant::fromValue<void*>(record));
    }
    m_chooser->addItem(LabelText(XercesLabelFile::Instance().GetLabel("UIBlockAddressNew")), NewEntryData());
    // Comes last because it selects an entry, which needs the filled chooser and the detail
    // labels.
    LoadValues();
    return top;
}

template <class Record>
void QNLinkedRecordBlock<Record>::SelectData(Record* record)
{
    if (!m_chooser)
        return;
    // The search goes by record pointer, so two records with the same name stay distinct. A null
    // record finds the not-set entry.
    const int at = m_chooser->findData(QVariant::fromValue<void*>(record));
    m_chooser->setCurrentIndex(at >= 0 ? at : (m_chooser->count() > 0 ? 0 : -1));
}

template <class Record>
void QNLinkedRecordBlock<Record>::ShowDetails(Record* record)
{
    // Null empties the detail rows but leaves the chooser and the name text alone; callers that
    // mean "not set" update those themselves.
    if (!record) {
        ClearDetails();
        return;
    }
    for (int row = 1; row < RowCount; ++row) {
        if (m_details[row])
            m_details[row]->setText(Traits<Record>::Text(*record, row));
    }
    SelectData(record);
    if (m_nameText) {
        m_nameText->setFont(DefaultFont());
        m_nameText->setText(Traits<Record>::Text(*record, 0));
    }
}

template <class Record>
void QNLinkedRecordBlock<Record>::ClearDetails()
{
    for (QLabel* detail : m_details) {
        if (detail)
            detail->clear();
    }
}

namespace {

// Whether every picture's list has the length and the first record of the first picture's.
// Each list as the picture would read it: the records the manager knows, in the order of their
// ids, from the catalogue's rows; a list in memory (by picture index) as it stands.
// firstId, when given, gets the first record of the first picture's list (-1 for none).
bool ListsAgree(const std::vector<std::vector<long>>& linked, const std::unordered_set<long>& known,
                const std::unordered_map<std::size_t, std::vector<long>>& inMemory,
                const std::atomic<bool>* stop = nullptr, long* firstId = nullptr)
{
    auto listOf = [&](std::size_t i) {
        const auto memory = inMemory.find(i);
        if (memory != inMemory.end())
            return memory->second;
        // Catalogue rows 7, 3, 7, 9 with 9 unknown become 3, 7: the unknown and the repeated id
        // are dropped and the rest is sorted, so the first record is 3.
        std::vector<long> ids;
        for (long id : linked[i])
            if (known.count(id) && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    if (linked.empty())
        return true;
    const std::vector<long> front = listOf(0);
    // Set before the comparison, so it is filled in even when the lists turn out to differ. With
    // no pictures the caller's value is left as it was.
    if (firstId)
        *firstId = front.empty() ? -1 : front.front();
    for (std::size_t i = 1; i < linked.size(); ++i) {
        // False here means that the comparison was broken off, not that a difference was found.
        if (stop && *stop)
            return false;
        const std::vector<long> other = listOf(i);
        // Later records are not compared: 3, 7 and 3, 9 agree, while 3 and 3, 9 do not. Two empty
        // lists agree, and the length test comes first so that front is not called on an empty
        // list.
        if (other.size() != front.size() || (!front.empty() && other.front() != front.front()))
            return false;
    }
    return true;
}

} // namespace

template <class Record>
void QNLinkedRecordBlock<Record>::LoadValues()
{
    using T = Traits<Record>;
    const std::vector<Image*>& images = GetImages();
    // A new load starts without a held choice; the flag refers to a choice made during the load it
    // belongs to.
    m_held = false;
    if (images.empty() || !m_chooser) {
        m_load.Cancel();
        return;
    }
    // A single picture has nothing to be compared with, so its first record is shown directly.
    if (images.size() == 1) {
        m_load.Cancel();
        ShowAgreement(true);
        return;
    }
    // The links of a whole selection in one read; the lists in memory as they stand.
    std::unordered_set<long> known;
    std::unordered_map<std::size_t, std::vector<long>> inMemory;
    try {
        // Ids are collected here, before any worker starts, so that the comparison itself needs
        // neither records nor pictures in memory.
        for (const Record* record : T::All())
            if (record)
                known.insert(T::Id(*record));
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i] && images[i]->HasDetails()) {
                // The key is the picture's index in the selection, which has to match the order of
                // the lists that LinkedIds returns. A null record is kept as -1 so that the list's
                // length stays right.
                std::vector<long>& ids = inMemory[i];
                for (const Record* record : T::Links(images[i]))
                    ids.push_back(record ? T::Id(*record) : -1);
            }
    } catch (const QN::QNException& e) {
        QNBlockModalScope scope;
        QNPrompt::ReportException(Window(), e);
        ShowAgreement(false);
        return;
    }
    if (!QNSelectionLinkLoad::OnWorker(images.size())) {
        m_load.Cancel();
        // Stays false when the read fails, so the block then shows disagreement rather than a
        // record it could not confirm.
        bool equal = false;
        try {
            equal = ListsAgree(SelectionLinks::LinkedIds(T::Kind, images), known, inMemory);
        } catch (const QN::QNException& e) {
            QNBlockModalScope scope;
            QNPrompt::ReportException(Window(), e);
        }
        ShowAgreement(equal);
        return;
    }
    // What the block showed last stays until the worker has compared the lists.
    // (A record kept from before that the chooser no longer offers shows as not set.)
    if (m_shownEqual)
        ShowAgreement(true, std::find(m_records.begin(), m_records.end(), m_shownRecord) != m_records.end()
                                ? m_shownRecord
                                : nullptr);
    else
        ShowAgreement(false);
    // The worker and its answer hold the block's own lists, not copies of them.
    typename QNMetadataBlock::SharedIds ids = this->GetSharedImageIds();
    typename QNMetadataBlock::SharedImages shown = this->GetSharedImages();
    // The first function does the reading and comparing and touches no widget. It returns a second
    // function that updates the block, and that one carries the shown pictures along to check that
    // they are still the ones displayed.
    m_load.Start([this, ids = std::move(ids), known = std::move(known), inMemory = std::move(inMemory),
                  shown](const std::atomic<bool>* stop) -> QNSelectionLinkLoad::Answer {
        try {
            long firstId = -1;
            const bool equal =
                ListsAgree(SelectionLinks::LinkedIds(T::Kind, *ids, stop), known, inMemory, stop, &firstId);
            return [this, equal, firstId, shown] {
                // Pictures set without a new read (the block is not shown), or a record chosen
                // meanwhile: the answer is not for what the block shows.
                const bool chosen = m_modified || m_held;
                // Both flags are read before this one is cleared. m_modified alone would not do: a
                // choice that was saved while the load ran has already reset it, and m_held still
                // remembers that choice.
                m_held = false;
                if (!this->ShowsImages(shown) || chosen)
                    return;
                // The first picture's record from the answer: no read on the window thread.
                Record* first = nullptr;
                for (Record* record : m_records)
                    if (record && T::Id(*record) == firstId)
                        first = record;
                ShowAgreement(equal, equal ? first : nullptr);
            };
        } catch (const QN::QNException& e) {
            // The load was stopped, so its error is of no more interest than its result and an
            // empty answer is returned.
            if (*stop)
                return {};
            // The exception is copied into the answer, so the message box is opened by the answer
            // and not by the reading code.
            return [this, e] {
                QNBlockModalScope scope;
                QNPrompt::ReportException(Window(), e);
            };
        }
    });
}

template <class Record>
void QNLinkedRecordBlock<Record>::ShowAgreement(bool equal)
{
    Record* first = nullptr;
    if (equal) {
        const std::vector<Image*>& images = GetImages();
        try {
            const std::vector<Record*> links = !images.empty() && images.front() ? Traits<Record>::Links(images.front())
                                                                                 : std::vector<Record*>{};
            // Only the first record counts for display, even when the picture has several. An
            // empty list and a failed read both leave null.
            first = links.empty() ? nullptr : links.front();
        } catch (const QN::QNException& e) {
            QNBlockModalScope scope;
            QNPrompt::ReportException(Window(), e);
        }
    }
    ShowAgreement(equal, first);
}

template <class Record>
void QNLinkedRecordBlock<Record>::ShowAgreement(bool equal, Record* first)
{
    if (!m_chooser || !m_icon || !m_nameText)
        return;
    // Kept for LoadValues, which shows this state again while a worker reads the next large
    // selection.
    m_shownEqual = equal;
    m_shownRecord = first;
    if (equal) {
        m_icon->hide();
        RemoveTool(ChooserId);
        if (!first) {
            ClearDetails();
            SelectData(nullptr);
            m_nameText->setFont(DefaultFont());
            m_nameText->setText(NotSetText());
        } else {
            ShowDetails(first);
        }
        // Taken after the selection has been made, as this is the entry that OnRecordSelected goes
        // back to when no new record is made.
        m_lastIndex = m_chooser->currentIndex();
        return;
    }
    ClearDetails();
    // No entry is current while the pictures disagree. SaveChanges takes an index below 0 as
    // nothing chosen and writes nothing.
    m_chooser->setCurrentIndex(-1);
    m_lastIndex = -1;
    m_nameText->setFont(ItalicFont());
    m_nameText->setText(LabelText(XercesLabelFile::Instance().GetLabel("UIBlockElementMultipleValues")));
    // The icon belongs to the chooser and appears only while editing, whereas the tool registered
    // below is added in both modes.
    if (IsEditable())
        m_icon->show();
    AddConflictTool(ChooserId, LabelText(XercesLabelFile::Instance().GetLabel("UIBlockFieldConflictingValues")));
}

template <class Record>
void QNLinkedRecordBlock<Record>::ApplyEditable()
{
    ShowEditOrText(m_chooser, m_nameText, m_icon);
    ShowButtons(IsEditable());
}

template <class Record>
void QNLinkedRecordBlock<Record>::OnRecordSelected()
{
    if (!m_chooser)
        return;
    if (IsNewEntry(m_chooser->currentData())) {
        QN::AddressRecord* made = nullptr;
        try {
            QNBlockModalScope scope;
            made = QNAddressBookSettingsPage::AddRecord(Traits<Record>::DialogKind, Window());
        } catch (const QN::QNException& e) {
            QNBlockModalScope scope;
            QNPrompt::ReportException(Window(), e);
        }
        // Null covers both a cancelled dialog and a reported exception. The earlier entry returns,
        // or no entry when m_lastIndex is -1, and the block's modified state does not change.
        if (!made) {
            m_chooser->setCurrentIndex(m_lastIndex);
            return;
        }
        auto* record = static_cast<Record*>(made);
        // LoadValues looks for the shown record in this list, so a record missing from it would
        // turn to not set during the next worker load.
        m_records.push_back(record);
        // Sorted among the others, "New..." staying last.
        const int newEntry = m_chooser->count() - 1;
        const QString newText = m_chooser->itemText(newEntry);
        // The "new" entry has to go before the sorted insert, or its text would take part in the
        // ordering. With "Adam", "Zoe", "New..." and a new "Mia", the result is "Adam", "Mia",
        // "Zoe", "New...".
        m_chooser->removeItem(newEntry);
        InsertSorted(m_chooser, Traits<Record>::Text(*record, 0), QVariant::fromValue<void*>(record));
        m_chooser->addItem(newText, NewEntryData());
        // Removing and inserting entries has moved the current index, so the new record is
        // selected explicitly before it is read back below.
        SelectData(record);
    }
    // A newly made record has replaced the "new" entry as the current one by now, so the data is a
    // record pointer, or null for not set.
    Record* record = static_cast<Record*>(m_chooser->currentData().value<void*>());
    m_lastIndex = m_chooser->currentIndex();
    if (!record) {
        ClearDetails();
        if (m_nameText) {
            m_nameText->setFont(DefaultFont());
            m_nameText->setText(NotSetText());
        }
    } else {
        ShowDetails(record);
    }
    m_modified = true;
    // Remembers that a load was running when the choice was made, so that its answer does not
    // overwrite the choice, even after a save has cleared m_modified.
    m_held = m_load.Loading();
    EnableButtons(true);
    // One choice now stands for all the pictures, so the signs of conflicting values are taken
    // away.
    if (m_icon)
        m_icon->hide();
    RemoveTool(ChooserId);
    PostToParent(QNBlockEvent::BlockChanged);
}

template <class Record>
void QNLinkedRecordBlock<Record>::SaveChanges()
{
    using T = Traits<Record>;
    // Nothing chosen (the pictures disagree and the user picked nothing): nothing is written,
    // so saving all blocks never strips links the user did not touch.
    const bool chosen = m_modified && m_chooser && m_chooser->currentIndex() >= 0;
    int failures = 0;
    QString detail;
    if (chosen) {
        Record* record = static_cast<Record*>(m_chooser->currentData().value<void*>());
        // Pictures whose lists are not in memory change in one go, the others one by one.
        std::vector<Image*> inCatalogueOnly;
        // Needs a positive id as well as no lists in memory; a picture without such an id is left
        // to the loop below.
        for (Image* image : GetImages())
            if (image && image->GetImageId() > 0 && !image->HasDetails())
                inCatalogueOnly.push_back(image);
        bool batched = false;
        if (!inCatalogueOnly.empty()) {
            try {
                // An id of -1 stands for the not-set entry. The call returns how many pictures
                // failed, and these are added to the ones the loop counts.
                failures += static_cast<int>(
                    SelectionLinks::ReplaceLinks(T::Kind, record ? T::Id(*record) : -1, inCatalogueOnly));
                // Reached only if nothing was thrown. After an exception it stays false, and the
                // loop below takes on the batch's pictures as well.
                batched = true;
            } catch (const QN::QNException&) {
                // Nothing was written: picture by picture below, so that the refusals are
                // counted and the rest is written.
            }
        }
        for (Image* image : GetImages()) {
            // Those of the batch above still have no lists in memory.
            if (!image || (batched && image->GetImageId() > 0 && !image->HasDetails()))
                continue;
            try {
                // This is the block's own vector, so unlinking below can change the picture's list
                // without disturbing the loop. With links A and B, choosing C adds C and removes
                // both; choosing B adds nothing and removes A; not set removes both.
                const std::vector<Record*> links = T::Links(image);
                // The new link first: when it cannot be stored the old links stay.
                if (record && std::find(links.begin(), links.end(), record) == links.end() &&
                    !T::Link(image, record)) {
                    ++failures;
                    continue;
                }
                // A picture counts as one failure however many of its old links could not be
                // removed, and the remaining ones are still tried.
                bool ok = true;
                for (Record* old : links) {
                    if (old != record && !T::Unlink(image, old))
                        ok = false;
                }
                if (!ok)
                    ++failures;
            } catch (const QN::QNException& e) {
                ++failures;
                // Only the first message is kept for the box; later exceptions add to the count
                // alone.
                if (detail.isEmpty())
                    detail = ToWideString(e.GetMessage());
            }
        }
    }
    // Runs after failures too, and also when nothing was chosen, so the block counts as unchanged
    // from here on.
    EnableButtons(false);
    m_modified = false;
    if (failures > 0) {
        QString text = LabelFormatter::Format(T::Failed(), {QString::number(failures)});
        if (!detail.isEmpty())
            text += QStringLiteral("\n\n") + detail;
        {
            // The block can be destroyed while the box is open. The scope is given the block so
            // that Gone can tell, and after that no member may be touched, which is why the
            // function returns without posting.
            QNBlockModalScope scope(this);
            QNPrompt::Error(Window(), text);
            if (scope.Gone())
                return;
        }
        // Needed only after failures, because some pictures may have kept their old links and the
        // chosen record no longer describes them all.
        LoadValues();
    }
    PostToParent(QNBlockEvent::BlockSaved);
}

template <class Record>
void QNLinkedRecordBlock<Record>::RevertChanges()
{
    // Reads the links afresh instead of restoring a remembered choice, and also drops a held
    // choice so that a worker's answer can be shown again.
    LoadValues();
    EnableButtons(false);
    m_modified = false;
    PostToParent(QNBlockEvent::BlockReverted);
}

template <class Record>
void QNLinkedRecordBlock<Record>::OnSize(int cx, int)
{
    SetWidth(cx);
    StretchCaption();
    // Only the widget in use for the current mode is stretched; the chooser also has to leave room
    // for its conflict icon.
    if (IsEditable()) {
        PlaceButtons();
        // A closed drop-down list is one line high here (the open list sizes itself).
        StretchToRightEdge(m_chooser, -1, RightMargin);
        PlaceConflictIcon(m_chooser, m_icon, RightMargin);
    } else {
        StretchToRightEdge(m_nameText, -1, RightMargin);
    }
    for (QLabel* detail : m_details)
        StretchToRightEdge(detail, -1, RightMargin);
}

template <class Record>
void QNLinkedRecordBlock<Record>::OnDestroy()
{
    // Comes before the pointers are cleared, so that a running load is called off while the block
    // is still whole. The icon is also unregistered before its pointer is dropped.
    m_load.Cancel();
    SetConflictIcon(ChooserId, nullptr);
    ClearPointers();
    QNMetadataBlock::OnDestroy();
}

template <class Record>
QString QNLinkedRecordBlock<Record>::OnToolTipText(QWidget* tool)
{
    // The test for null matters once the widgets are gone: a null tool would otherwise equal the
    // null chooser and get its tooltip.
    if (tool && tool == m_chooser)
        return Traits<Record>::ToolTip();
    return QNMetadataBlock::OnToolTipText(tool);
}

// The member functions are defined in this file and the header declares both instantiations
// extern, so they have to be made here. A further record type needs its own Traits, a line here
// and one in the header.
template class QNLinkedRecordBlock<Author>;
template class QNLinkedRecordBlock<Company>;
