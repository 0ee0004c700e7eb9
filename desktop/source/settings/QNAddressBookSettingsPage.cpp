/*
 * Keeps two sorted lists of address records in step with the image manager, which holds the
 * records; the list items carry plain pointers to them. Each button runs OnAdd, OnEdit or OnDelete
 * inside Guarded, which reports an exception and refills both lists. Authors and distributors
 * share this code through the base class, and the kind passed along decides which class a pointer
 * is cast to, so kind and record must belong together. OnInitDialog must run before the lists are
 * used. Every dialog goes through RunDialog, where an installed runner can take the place of the
 * modal run.
 */
#include "settings/QNAddressBookSettingsPage.h"

#include "model/records/Author.h"
#include "model/records/Company.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "tray/QNRefreshablePanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <exception>
#include <memory>

using QN::AddressRecord;
using QN::Author;
using QN::Company;
using Kind = QNAddressRecordDialog::Kind;

namespace {

// A static inside the function is made at first use, so a runner can be installed at any time,
// even during static initialisation.
QNAddressBookSettingsPage::DialogRunner& Runner()
{
    static QNAddressBookSettingsPage::DialogRunner runner;
    return runner;
}

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Auto-default is off so that Enter pressed in the surrounding dialog doesn't set off Add, Edit or
// Delete by way of the focus.
QPushButton* NewButton(const char* key, int id, QWidget* parent)
{
    auto* button = new QPushButton(Label(key), parent);
    ControlId::Set(button, id);
    button->setAutoDefault(false);
    return button;
}

// The pointer travels as an integer, which QVariant holds without a registered type. RecordOf is
// the reverse, and both must use the same integer and pointer type.
QVariant Data(AddressRecord* record) { return QVariant::fromValue(reinterpret_cast<quintptr>(record)); }

// Copies the manager's pointers, not the records, into a list of base pointers. The real class is
// then known from the kind alone, which Save and Delete rely on for their unchecked casts.
std::vector<AddressRecord*> Records(Kind kind)
{
    std::vector<AddressRecord*> records;
    ImageManager& manager = ImageManager::Instance();
    if (kind == QNAddressRecordDialog::AuthorKind)
        for (Author* a : manager.GetAuthors())
            records.push_back(a);
    else
        for (Company* c : manager.GetCompanies())
            records.push_back(c);
    return records;
}

void Save(Kind kind, AddressRecord* record)
{
    if (kind == QNAddressRecordDialog::AuthorKind)
        ImageManager::Instance().SaveAuthorIfDirty(static_cast<Author*>(record));
    else
        ImageManager::Instance().SaveCompanyIfDirty(static_cast<Company*>(record));
}

void Delete(Kind kind, AddressRecord* record)
{
    if (kind == QNAddressRecordDialog::AuthorKind)
        ImageManager::Instance().DeleteAuthor(static_cast<Author*>(record));
    else
        ImageManager::Instance().DeleteCompany(static_cast<Company*>(record));
}

} // namespace

// Hands back the runner that was set before, so that a caller can restore it afterwards. The
// moved-from function is overwritten at once, since its state after the move is unspecified.
QNAddressBookSettingsPage::DialogRunner QNAddressBookSettingsPage::SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

bool QNAddressBookSettingsPage::RunDialog(QNAddressRecordDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// Compares without outer blanks and case, so " acme " clashes with "Acme". An empty name is never
// taken. The exception is found by address, not by name: null leaves none out, and an edited
// record isn't compared with itself.
bool QNAddressBookSettingsPage::NameTaken(Kind kind, const QString& name, const AddressRecord* except)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    for (AddressRecord* other : Records(kind))
        if (other != except && QString::fromStdString(other->GetName()).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

AddressRecord* QNAddressBookSettingsPage::AddRecord(Kind kind, QWidget* parent)
{
    // While the catalogue refuses writes nothing is typed that could not be kept.
    if (QNWriteHold::RefuseIfHeld(parent))
        return nullptr;
    // The dialog lives outside the loop, which is what keeps the typed text from one round to the
    // next.
    QNAddressRecordDialog dialog(kind, nullptr, parent);
    // A record the catalogue refuses is reported and the dialog comes again with what was
    // typed; only Cancel ends without a record.
    for (;;) {
        if (!RunDialog(dialog))
            return nullptr;
        // Asked before the manager makes a record, so a refused name leaves nothing to take back.
        if (NameTakenByDialog(kind, dialog, nullptr, parent))
            continue;
        ImageManager& manager = ImageManager::Instance();
        // Both branches need the cast, as the conditional operator finds no common type for two
        // different derived pointers.
        AddressRecord* record = kind == QNAddressRecordDialog::AuthorKind
                                    ? static_cast<AddressRecord*>(manager.NewAuthor())
                                    : static_cast<AddressRecord*>(manager.NewCompany());
        try {
            dialog.Apply(*record);
            Save(kind, record);
            // The record came from the manager and is deleted through it; the caller gets a
            // pointer to use, not to delete.
            return record;
        } catch (const QN::QNException& e) {
            // A record that did not reach the catalogue leaves the manager's list again.
            try {
                // A failure while taking the record back is swallowed so that the first error, the
                // one that explains the refusal, is reported. The next round starts with a new
                // record.
                Delete(kind, record);
            } catch (...) {
            }
            QNPrompt::ReportException(parent, e);
        }
    }
}

bool QNAddressBookSettingsPage::NameTakenByDialog(Kind kind, QNAddressRecordDialog& dialog,
                                                  const AddressRecord* except, QWidget* parent)
{
    // Distributors are told apart by name alone; two authors may share a name.
    if (kind == QNAddressRecordDialog::AuthorKind)
        return false;
    // The typed values go into a temporary Company, so the name can be checked while the real
    // record is still unchanged.
    Company typed;
    dialog.Apply(typed);
    const QString name = QString::fromStdString(typed.GetName());
    // An edit that keeps the record's name clashes with nothing new: a stored catalogue may
    // hold two of one name, and each stays editable.
    if (except && QString::fromStdString(except->GetName()).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
        return false;
    if (!NameTaken(kind, name, except))
        return false;
    QNPrompt::Error(parent,
                    LabelFormatter::Format(Label("UISettingsDistributorExists"), {name.trimmed()}),
                    Label("UIDialogError"));
    return true;
}

QNAddressBookSettingsPage::QNAddressBookSettingsPage() : QNPropertyPage(Label("UISettingsAddressesCaption")) {}

QNAddressBookSettingsPage::~QNAddressBookSettingsPage() = default;

// Gives null for a variant without a value, as value() then returns 0.
AddressRecord* QNAddressBookSettingsPage::RecordOf(const QVariant& data)
{
    return reinterpret_cast<AddressRecord*>(data.value<quintptr>());
}

// Null until OnInitDialog has made the lists. UpdateButtons tests for this, and the button
// handlers test m_authors before they start.
QListWidget* QNAddressBookSettingsPage::List(Kind kind) const
{
    return kind == QNAddressRecordDialog::AuthorKind ? m_authors : m_distributors;
}

void QNAddressBookSettingsPage::OnInitDialog()
{
    auto* layout = new QGridLayout(this);
    struct Section {
        Kind kind;
        const char* label;
        int listId, addId, editId, deleteId;
        // Points to the member itself, so that the loop below can store each new list in m_authors
        // or m_distributors.
        QListWidget** list;
    };
    const Section sections[] = {
        {QNAddressRecordDialog::AuthorKind, "UISettingsAuthorsLabel", AuthorListId, AuthorAddId, AuthorEditId,
         AuthorDeleteId, &m_authors},
        {QNAddressRecordDialog::DistributorKind, "UISettingsDistributorsLabel", DistributorListId, DistributorAddId,
         DistributorEditId, DistributorDeleteId, &m_distributors},
    };
    // A section takes five grid rows: the label in row, the buttons in row + 1 to row + 3, and row
    // + 4 to stretch. The list spans row + 1 to row + 4 beside them. The authors thus start at row
    // 0 and the distributors at row 5.
    int row = 0;
    for (const Section& s : sections) {
        layout->addWidget(new QLabel(Label(s.label), this), row, 0, 1, 2);
        auto* list = new QListWidget(this);
        ControlId::Set(list, s.listId);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        *s.list = list;
        auto* add = NewButton("UISettingsGroupsAdd", s.addId, this);
        auto* edit = NewButton("UISettingsGroupsEdit", s.editId, this);
        auto* remove = NewButton("UISettingsGroupsDelete", s.deleteId, this);
        layout->addWidget(list, row + 1, 0, 4, 1);
        layout->addWidget(add, row + 1, 1);
        layout->addWidget(edit, row + 2, 1);
        layout->addWidget(remove, row + 3, 1);
        layout->setRowStretch(row + 4, 1);
        // Copied for the lambdas, which outlive the loop and the local array that s refers to.
        const Kind kind = s.kind;
        connect(add, &QPushButton::clicked, this, [this, kind] { OnAdd(kind); });
        connect(edit, &QPushButton::clicked, this, [this, kind] { OnEdit(kind); });
        connect(remove, &QPushButton::clicked, this, [this, kind] { OnDelete(kind); });
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        row += 5;
    }
    layout->setColumnStretch(0, 1);
    // The hold can begin or end while the page is open, so the buttons follow its signal as well
    // as the selection.
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, this, [this] { UpdateButtons(); });
    // Comes after the loop because FillLists, and Guarded after a failure, use both lists.
    Guarded([this] { FillLists(); });
    UpdateButtons();
}

void QNAddressBookSettingsPage::UpdateButtons()
{
    // Edit and Delete need a chosen row; nothing that writes while the catalogue refuses writes.
    const bool writable = !QNWriteHold::IsHeld();
    const struct {
        Kind kind;
        int add, edit, remove;
    } sections[] = {{QNAddressRecordDialog::AuthorKind, AuthorAddId, AuthorEditId, AuthorDeleteId},
                    {QNAddressRecordDialog::DistributorKind, DistributorAddId, DistributorEditId, DistributorDeleteId}};
    for (const auto& s : sections) {
        const bool chosen = List(s.kind) && !List(s.kind)->selectedItems().isEmpty();
        // The buttons aren't kept as members but looked up by id, so an id must match the one
        // given in OnInitDialog.
        if (auto* add = ControlId::Find<QPushButton>(this, s.add))
            add->setEnabled(writable);
        if (auto* edit = ControlId::Find<QPushButton>(this, s.edit))
            edit->setEnabled(writable && chosen);
        if (auto* remove = ControlId::Find<QPushButton>(this, s.remove))
            remove->setEnabled(writable && chosen);
    }
}

void QNAddressBookSettingsPage::FillLists()
{
    for (Kind kind : {QNAddressRecordDialog::AuthorKind, QNAddressRecordDialog::DistributorKind}) {
        // Deletes the items only; the records they point to stay with the manager.
        List(kind)->clear();
        for (AddressRecord* record : Records(kind))
            AddEntry(kind, record);
        // With no row chosen Edit and Delete are off until the user picks one.
        List(kind)->setCurrentRow(-1);
    }
}

// Goes past every entry that sorts before the name or equals it, so equal names stand in the order
// they were added: "bauer" put into "Adam", "Bauer", "Cramer" lands at 2. The order is right only
// if the entries already there are sorted, which holds as they all come through here. The
// comparison ignores case but doesn't follow the locale.
void QNAddressBookSettingsPage::AddEntry(Kind kind, AddressRecord* record)
{
    QListWidget* list = List(kind);
    const QString text = QString::fromStdString(record->GetName());
    int at = 0;
    while (at < list->count() && QString::compare(text, list->item(at)->text(), Qt::CaseInsensitive) >= 0)
        ++at;
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, Data(record));
    list->insertItem(at, item);
}

AddressRecord* QNAddressBookSettingsPage::Selected(Kind kind) const
{
    const QList<QListWidgetItem*> selected = List(kind)->selectedItems();
    return selected.isEmpty() ? nullptr : RecordOf(selected.front()->data(Qt::UserRole));
}

// Runs one operation and lets no exception out to Qt. After a failure the lists may no longer
// match the manager, for example when OnDelete has removed the entry but the manager then threw,
// so they are filled again.
template <class F>
void QNAddressBookSettingsPage::Guarded(F&& operation)
{
    bool failed = true;
    try {
        operation();
        failed = false;
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(this);
    }
    // An early return inside the operation, such as after Cancel, counts as success and leaves the
    // lists alone.
    if (!failed)
        return;
    // If reading the records fails too, empty lists are better than items with pointers to records
    // that may be gone.
    try {
        FillLists();
    } catch (...) {
        m_authors->clear();
        m_distributors->clear();
    }
}

void QNAddressBookSettingsPage::OnAdd(Kind kind)
{
    if (!m_authors)
        return;
    Guarded([this, kind] {
        AddressRecord* record = AddRecord(kind, this);
        if (!record)
            return;
        // Only the new entry is inserted; the other items and their pointers stay as they are.
        AddEntry(kind, record);
        List(kind)->setCurrentRow(-1);
        RefreshAllPanels();
    });
}

void QNAddressBookSettingsPage::OnEdit(Kind kind)
{
    if (!m_authors)
        return;
    Guarded([this, kind] {
        AddressRecord* record = Selected(kind);
        if (!record)
            return;
        if (QNWriteHold::RefuseIfHeld(this))
            return;
        // Filled from the record once, before the loop, so later rounds show what was typed and
        // not the restored values.
        QNAddressRecordDialog dialog(kind, record, this);
        // The record keeps its old values when the catalogue refuses the new ones, and the
        // dialog comes again with what was typed.
        for (;;) {
            if (!RunDialog(dialog))
                return;
            // The record is passed as the exception so that its own name doesn't count as taken.
            if (NameTakenByDialog(kind, dialog, record, this))
                continue;
            // Apply writes straight into the manager's record, so a copy is needed to go back to.
            // It is made as Author or Company, since a copy through the base class would lose the
            // fields of the derived one.
            std::unique_ptr<AddressRecord> before;
            if (kind == QNAddressRecordDialog::AuthorKind)
                before = std::make_unique<Author>(*static_cast<Author*>(record));
            else
                before = std::make_unique<Company>(*static_cast<Company*>(record));
            try {
                dialog.Apply(*record);
                Save(kind, record);
                break;
            } catch (const QN::QNException& e) {
                // Assigned by the same class as the copy, for the same reason: the base assignment
                // would leave the derived fields at the refused values.
                if (kind == QNAddressRecordDialog::AuthorKind)
                    static_cast<Author&>(*record) = static_cast<const Author&>(*before);
                else
                    static_cast<Company&>(*record) = static_cast<const Company&>(*before);
                QNPrompt::ReportException(this, e);
            }
        }
        // Deleting an item also takes it out of its list. The entry is inserted anew because a
        // changed name can move it to another place.
        delete List(kind)->selectedItems().front();
        AddEntry(kind, record);
        List(kind)->setCurrentRow(-1);
        RefreshAllPanels();
    });
}

void QNAddressBookSettingsPage::OnDelete(Kind kind)
{
    if (!m_authors)
        return;
    Guarded([this, kind] {
        AddressRecord* record = Selected(kind);
        if (!record || QNWriteHold::RefuseIfHeld(this))
            return;
        ImageManager& manager = ImageManager::Instance();
        // The count decides whether to ask at all: an unused record is deleted without a question.
        const int used = kind == QNAddressRecordDialog::AuthorKind
                             ? manager.CountAuthorImages(static_cast<Author*>(record))
                             : manager.CountCompanyImages(static_cast<Company*>(record));
        if (used > 0) {
            const bool author = kind == QNAddressRecordDialog::AuthorKind;
            const QString name = QString::fromStdString(record->GetName());
            // One use has its own sentence without a number: with 1 only the name is filled in,
            // with 3 the name and "3".
            const QString text =
                used == 1 ? LabelFormatter::Format(Label(author ? "UISettingsAuthorConfirmDeleteOne"
                                                                : "UISettingsDistributorConfirmDeleteOne"),
                                                   {name})
                          : LabelFormatter::Format(Label(author ? "UISettingsAuthorConfirmDelete"
                                                                : "UISettingsDistributorConfirmDelete"),
                                                   {name, QString::number(used)});
            // Keeping the record is the answer of Enter.
            if (QNPrompt::Show({this, QMessageBox::Warning, {}, text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No}) != QMessageBox::Yes)
                return;
        }
        // The entry goes first: the record is gone once the manager deleted it.
        delete List(kind)->selectedItems().front();
        Delete(kind, record);
        // Removing the row can make the list choose a neighbour, so the choice is cleared and a
        // second click on Delete can't hit the next record.
        List(kind)->setCurrentRow(-1);
        RefreshAllPanels();
    });
}
