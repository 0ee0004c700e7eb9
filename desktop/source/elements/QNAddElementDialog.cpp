/*
 * Asks for the kind, language and texts of a new element and can then build it and add it to
 * pictures. Build creates the widgets with placeholder texts; the first show runs InitDialog,
 * which fills in labels, languages and prefilled texts. SelectElementKind then decides which edits
 * are usable. On OK, accept stores the language and ExchangeTexts copies the edits into the
 * members, and only from these members do the Build...Element methods work, so call them after an
 * accepted run. AddElementToImages passes the built element on to AddElementsToImages.
 */
#include "elements/QNAddElementDialog.h"

#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "elements/ElementAddition.h"
#include "tray/QNImageTray.h"
#include "system/QNPrompt.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// One runner shared by all dialogs of this class; it is empty until SetRunner fills it.
QNAddElementDialog::Runner& RunnerSlot()
{
    static QNAddElementDialog::Runner runner;
    return runner;
}

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// The index is the element kind and the button's id in the group. The names also serve as category
// keys for the field lookups, so they must not be translated, and their order must match Fields.
const char* const KindNames[5] = {"Person", "Event", "Location", "Other", "Comment"};

// The field keys of each kind's edits (title, name, seen, unseen); null: always off.
struct KindFields {
    const char* title;
    const char* name;
    const char* seen;
    const char* unseen;
};
// A comment has a single text, which is typed into the "seen" edit; that is why its text key
// stands in the third column.
const KindFields Fields[5] = {
    {"MetadataPersonTitle", "MetadataPersonName", "MetadataPersonSeen", "MetadataPersonUnseen"},
    {nullptr, nullptr, "MetadataEventSeen", "MetadataEventUnseen"},
    {nullptr, nullptr, "MetadataLocationSeen", "MetadataLocationUnseen"},
    {nullptr, nullptr, "MetadataOtherSeen", "MetadataOtherUnseen"},
    {nullptr, nullptr, "MetadataCommentCommentText", nullptr},
};

// A null key or a field the manager does not find counts as inactive.
bool FieldActive(const char* category, const char* key)
{
    if (!key)
        return false;
    FieldDefinition* field = XercesDataElementManager::Instance().FieldByKey(category, key);
    return field && field->IsActive();
}

// The item carries the language's address as an integer; the list does not own the language.
LanguageDefinition* LanguageOf(const QListWidgetItem* item)
{
    return item ? reinterpret_cast<LanguageDefinition*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// The edits accept no more than their limit while typing, but a longer prefilled text stays
// as it is and may only get shorter.
void LimitGrowth(QLineEdit* edit, int limit)
{
    // The edit's own limit follows a longer text down as it is shortened.
    edit->setMaxLength(std::max(limit, static_cast<int>(edit->text().size())));
    // With a limit of 10 and a prefilled text of 14, the maximum starts at 14, drops to 12 when
    // two characters go, and stays at 10 from there on down.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString& text) {
        edit->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    });
}

void LimitGrowth(QPlainTextEdit* edit, int limit)
{
    // The last accepted text and the re-entry flag are shared pointers because they must outlive
    // this function and be changed from the connected lambda.
    auto last = std::make_shared<QString>(edit->toPlainText());
    auto busy = std::make_shared<bool>(false);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit, last, busy] {
        if (*busy)
            return;
        const QString text = edit->toPlainText();
        // Only a text that is both over the limit and longer than before is refused, so an
        // overlong one can still be shortened. A paste that goes over the limit is refused whole,
        // not cut.
        if (text.size() > limit && text.size() > last->size()) {
            *busy = true;
            // Restoring the text puts the cursor at the start, so its position is kept first,
            // bounded by the length of the restored text.
            const int cursor = std::min(static_cast<int>(last->size()), edit->textCursor().position());
            edit->setPlainText(*last);
            QTextCursor c = edit->textCursor();
            c.setPosition(cursor);
            edit->setTextCursor(c);
            *busy = false;
            return;
        }
        *last = text;
    });
}

// Full UTF-8: the texts may be as long as their limits in any script.
std::string Utf8(const QString& text) { return text.toStdString(); }

} // namespace

QNAddElementDialog::QNAddElementDialog(int kind, bool allowKindChange, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_allowKindChange(allowKindChange)
{
    m_activeLanguageCount = XercesDataElementManager::Instance().ActiveLanguageCount();
    Build();
}

QNAddElementDialog::~QNAddElementDialog() = default;

// Hands back the previous runner so that the caller can put it back later.
QNAddElementDialog::Runner QNAddElementDialog::SetRunner(Runner runner)
{
    Runner previous = std::move(RunnerSlot());
    RunnerSlot() = std::move(runner);
    return previous;
}

// An installed runner replaces the modal loop, and its answer counts as the user's. InitDialog is
// called from showEvent, so a runner that neither shows nor initialises the dialog meets the
// placeholder texts and an empty language list.
bool QNAddElementDialog::Run()
{
    if (RunnerSlot())
        return RunnerSlot()(*this);
    return exec() == QDialog::Accepted;
}

// Only stores the list. It is applied once, in InitDialog, so it must be set before the dialog is
// first shown.
void QNAddElementDialog::SetExcludedLanguages(std::vector<LanguageDefinition*> languages)
{
    m_excluded = std::move(languages);
}

QRadioButton* QNAddElementDialog::KindRadio(int kind) const
{
    return kind >= 0 && kind < 5 ? m_kindRadios[kind] : nullptr;
}

void QNAddElementDialog::Build()
{
    // The template's placeholder texts; InitDialog puts the label texts in.
    setWindowTitle(QStringLiteral("Add Element"));
    m_typeGroup = new QGroupBox(QStringLiteral("Element type"), this);
    ControlId::Set(m_typeGroup, TypeGroupId);
    m_kindButtons = new QButtonGroup(this);
    m_kindButtons->setExclusive(true);
    auto* kinds = new QVBoxLayout(m_typeGroup);
    for (int k = 0; k < 5; ++k) {
        m_kindRadios[k] = new QRadioButton(QString::fromUtf8(KindNames[k]), m_typeGroup);
        ControlId::Set(m_kindRadios[k], FirstKindRadioId + k);
        m_kindButtons->addButton(m_kindRadios[k], k);
        kinds->addWidget(m_kindRadios[k]);
        // Uses clicked, which setChecked does not emit, so SelectElementKind can set the buttons
        // without calling itself.
        connect(m_kindRadios[k], &QRadioButton::clicked, this, [this, k] { SelectElementKind(k); });
    }

    m_languageLabel = new QLabel(QStringLiteral("Language"), this);
    ControlId::Set(m_languageLabel, LanguageLabelId);
    m_languageList = new QListWidget(this);
    ControlId::Set(m_languageList, LanguageListId);
    // Rows are ordered by their label, whatever the order of insertion, so row 0 is the first
    // label in sort order.
    m_languageList->setSortingEnabled(true);
    m_languageList->setSelectionMode(QAbstractItemView::SingleSelection);

    m_titleLabel = new QLabel(QStringLiteral("Title"), this);
    ControlId::Set(m_titleLabel, TitleLabelId);
    m_titleEdit = new QLineEdit(this);
    ControlId::Set(m_titleEdit, TitleEditId);
    m_nameLabel = new QLabel(QStringLiteral("Name"), this);
    ControlId::Set(m_nameLabel, NameLabelId);
    m_nameEdit = new QLineEdit(this);
    ControlId::Set(m_nameEdit, NameEditId);
    m_seenLabel = new QLabel(QStringLiteral("Seen"), this);
    ControlId::Set(m_seenLabel, SeenLabelId);
    m_seenEdit = new QPlainTextEdit(this);
    ControlId::Set(m_seenEdit, SeenEditId);
    m_unseenLabel = new QLabel(QStringLiteral("Unseen"), this);
    ControlId::Set(m_unseenLabel, UnseenLabelId);
    m_unseenEdit = new QPlainTextEdit(this);
    ControlId::Set(m_unseenEdit, UnseenEditId);
    for (QPlainTextEdit* edit : {m_seenEdit, m_unseenEdit}) {
        // Tab moves on to the next control instead of entering a tab character.
        edit->setTabChangesFocus(true);
        // 60 pixels, or two lines of a larger font.
        edit->setFixedHeight(std::max(60, 2 * edit->fontMetrics().lineSpacing() + 16));
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ControlId::Set(ok, OkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ControlId::Set(cancel, CancelId);
    connect(ok, &QPushButton::clicked, this, &QNAddElementDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QNAddElementDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(m_typeGroup, 0, 0, 2, 1);
    top->addWidget(m_languageLabel, 0, 1);
    top->addWidget(m_languageList, 1, 1);
    layout->addLayout(top);
    for (QWidget* w : std::initializer_list<QWidget*>{m_titleLabel, m_titleEdit, m_nameLabel, m_nameEdit,
                                                      m_seenLabel, m_seenEdit, m_unseenLabel, m_unseenEdit})
        layout->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(330, 450);
}

void QNAddElementDialog::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once; a second initialisation would list the languages twice
    // and overwrite what the user typed.
    if (!m_initialised)
        InitDialog();
    QDialog::showEvent(event);
}

void QNAddElementDialog::InitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // The texts go in before LimitGrowth is called, since a maximum length set on an empty edit
    // would cut a longer prefilled text.
    m_titleEdit->setText(m_title);
    m_nameEdit->setText(m_name);
    m_seenEdit->setPlainText(m_seen);
    m_unseenEdit->setPlainText(m_unseen);
    LimitGrowth(m_titleEdit, TitleMaxLength);
    LimitGrowth(m_nameEdit, NameMaxLength);
    LimitGrowth(m_seenEdit, SeenMaxLength);
    LimitGrowth(m_unseenEdit, UnseenMaxLength);

    const QFont font = QNAppFonts::AppDefaultFont();
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(font);

    setWindowTitle(Label("UIDialogAddElement"));
    m_typeGroup->setTitle(Label("UIDialogAddElementType"));
    m_languageLabel->setText(Label("UIDialogAddElementLanguage"));
    m_titleLabel->setText(Label("UIDialogAddElementTitle"));
    m_nameLabel->setText(Label("UIDialogAddElementName"));
    m_seenLabel->setText(Label("UIDialogAddElementSeen"));
    m_unseenLabel->setText(Label("UIDialogAddElementUnseen"));

    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    for (int k = 0; k < 5; ++k) {
        FieldDefinition* category = elements.CategoryByName(KindNames[k]);
        if (category)
            m_kindRadios[k]->setText(QString::fromStdString(category->GetLabelText()));
        // A kind can be chosen only if its category exists and is active and the caller allows a
        // change. The initial kind is still checked below, even when its button is disabled.
        m_kindRadios[k]->setEnabled(category && category->IsActive() && m_allowKindChange);
    }

    for (LanguageDefinition* language : elements.ActiveLanguages()) {
        // Languages with database code 0 are not offered.
        if (!language || language->GetDBCode() == 0)
            continue;
        auto* item = new QListWidgetItem(QString::fromStdString(language->GetLabelText()));
        item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(language)));
        m_languageList->addItem(item);
    }
    m_languageList->clearSelection();
    m_languageList->setCurrentItem(nullptr);
    // The order matters: the default is chosen among the languages that remain, and
    // SelectElementKind comes last because it clears prefilled texts in fields the kind does not
    // use.
    RemoveExcludedLanguages();
    SelectDefaultLanguage();
    SelectElementKind(m_kind);
}

void QNAddElementDialog::RemoveExcludedLanguages()
{
    // With a single active language the exclusions are ignored, as they could leave nothing to
    // choose. With several, excluding all of them does empty the list, and accept then reports an
    // invalid language.
    if (m_activeLanguageCount <= 1)
        return;
    for (LanguageDefinition* language : m_excluded) {
        for (int row = 0; row < m_languageList->count(); ++row) {
            if (LanguageOf(m_languageList->item(row)) == language) {
                // takeItem gives up ownership of the item, so it has to be deleted here.
                delete m_languageList->takeItem(row);
                break;
            }
        }
    }
}

// Falls back to the first row when there is no default language or when it was excluded; an empty
// list gets no selection.
void QNAddElementDialog::SelectDefaultLanguage()
{
    LanguageDefinition* wanted = nullptr;
    try {
        wanted = XercesDataElementManager::Instance().LanguageByLocale(
            XercesConfigurationFile::Instance().GetString("DefaultLocale"));
    } catch (const QN::QNException&) {
        // No default language: the first one is selected.
    }
    QListWidgetItem* chosen = nullptr;
    for (int row = 0; row < m_languageList->count() && !chosen; ++row)
        if (wanted && LanguageOf(m_languageList->item(row)) == wanted)
            chosen = m_languageList->item(row);
    if (!chosen && m_languageList->count() > 0)
        chosen = m_languageList->item(0);
    if (chosen) {
        m_languageList->setCurrentItem(chosen);
        chosen->setSelected(true);
    }
}

// Brings buttons, "seen" label, edits and m_kind into line with the kind. A kind outside 0 to 4
// unchecks all the buttons and leaves the edits alone, but is still stored, so BuildElement then
// answers null.
void QNAddElementDialog::SelectElementKind(int kind)
{
    for (int k = 0; k < 5; ++k) {
        // Clearing one radio button of an exclusive group needs the group out of the way.
        m_kindButtons->setExclusive(false);
        m_kindRadios[k]->setChecked(k == kind);
        m_kindButtons->setExclusive(true);
    }
    if (kind >= 0 && kind < 5) {
        const char* category = KindNames[kind];
        const KindFields& fields = Fields[kind];
        // The label follows the kind because the same edit holds the seen text of one kind and the
        // comment text of another.
        FieldDefinition* seenField = XercesDataElementManager::Instance().FieldByKey(category, fields.seen);
        if (seenField)
            m_seenLabel->setText(QString::fromStdString(seenField->GetLabelText()));
        // A disabled edit is also cleared, so no text of another kind ends up in the element. A
        // title typed for a person is therefore gone after a switch to an event and back.
        const bool title = FieldActive(category, fields.title);
        const bool name = FieldActive(category, fields.name);
        const bool seen = FieldActive(category, fields.seen);
        const bool unseen = FieldActive(category, fields.unseen);
        m_titleEdit->setEnabled(title);
        if (!title)
            m_titleEdit->clear();
        m_nameEdit->setEnabled(name);
        if (!name)
            m_nameEdit->clear();
        m_seenEdit->setEnabled(seen);
        if (!seen)
            m_seenEdit->clear();
        m_unseenEdit->setEnabled(unseen);
        if (!unseen)
            m_unseenEdit->clear();
    }
    m_kind = kind;
}

// Copies the edits to the members only if all four texts fit, so a refusal leaves the members as
// they were. The check is needed although typing is limited, because a long prefilled text may
// still exceed its limit. Lengths count UTF-16 units, so a character outside the basic plane
// counts as two.
bool QNAddElementDialog::ExchangeTexts()
{
    struct Check {
        QWidget* edit;
        QString text;
        int limit;
    };
    const Check checks[] = {{m_titleEdit, m_titleEdit->text(), TitleMaxLength},
                            {m_nameEdit, m_nameEdit->text(), NameMaxLength},
                            {m_seenEdit, m_seenEdit->toPlainText(), SeenMaxLength},
                            {m_unseenEdit, m_unseenEdit->toPlainText(), UnseenMaxLength}};
    // Stops at the first text that is too long, in the order title, name, seen, unseen, and puts
    // the focus there.
    for (const Check& c : checks) {
        if (c.text.size() > c.limit) {
            QNPrompt::Warning(this, LabelFormatter::Format(Label("UIDialogTextTooLong"), {QString::number(c.limit)}));
            c.edit->setFocus();
            return false;
        }
    }
    m_title = checks[0].text;
    m_name = checks[1].text;
    m_seen = checks[2].text;
    m_unseen = checks[3].text;
    return true;
}

void QNAddElementDialog::accept()
{
    QListWidgetItem* item = m_languageList->currentItem();
    // The current item need not be selected, for instance after a Ctrl+click has deselected it, so
    // the selection itself decides.
    if (!item || !item->isSelected())
        item = m_languageList->selectedItems().isEmpty() ? nullptr : m_languageList->selectedItems().front();
    if (!item) {
        QNPrompt::Error(this, Label("UIDialogInvalidLanguage"));
        return;
    }
    // The language is stored even if a text is then refused. The dialog stays open in that case,
    // and the next OK sets it again.
    m_language = LanguageOf(item);
    const bool valid = ExchangeTexts();
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->update();
    if (valid)
        QDialog::accept();
}

// Writes the stored texts in the chosen language, adding the language to the element first if it
// lacks it. The element type selects the setters at compile time, because only a person has a
// title and a name, and a comment takes its text from m_seen.
template <class ElementT> void QNAddElementDialog::FillTexts(ElementT& element) const
{
    if (!element.HasLanguage(m_language))
        element.AddLanguage(m_language);
    if constexpr (std::is_same_v<ElementT, PersonElement>) {
        element.SetSeen(m_language, Utf8(m_seen));
        element.SetUnseen(m_language, Utf8(m_unseen));
        element.SetTitle(m_language, Utf8(m_title));
        element.SetName(m_language, Utf8(m_name));
    } else if constexpr (std::is_same_v<ElementT, CommentElement>) {
        element.SetCommentText(m_language, Utf8(m_seen));
    } else {
        element.SetSeen(m_language, Utf8(m_seen));
        element.SetUnseen(m_language, Utf8(m_unseen));
    }
}

// Answers an element without texts when the dialog's kind is a different one; the four methods
// below do the same for their kinds.
PersonElement QNAddElementDialog::BuildPersonElement() const
{
    PersonElement element;
    if (m_kind == Element::PersonKind)
        FillTexts(element);
    return element;
}

EventElement QNAddElementDialog::BuildEventElement() const
{
    EventElement element;
    if (m_kind == Element::EventKind)
        FillTexts(element);
    return element;
}

LocationElement QNAddElementDialog::BuildLocationElement() const
{
    LocationElement element;
    if (m_kind == Element::LocationKind)
        FillTexts(element);
    return element;
}

OtherElement QNAddElementDialog::BuildOtherElement() const
{
    OtherElement element;
    if (m_kind == Element::OtherKind)
        FillTexts(element);
    return element;
}

CommentElement QNAddElementDialog::BuildCommentElement() const
{
    CommentElement element;
    if (m_kind == Element::CommentKind)
        FillTexts(element);
    return element;
}

// The caller owns the new element. A kind without a class gives null.
QN::Element* QNAddElementDialog::BuildElement() const
{
    switch (m_kind) {
    case Element::PersonKind: return new PersonElement(BuildPersonElement());
    case Element::EventKind: return new EventElement(BuildEventElement());
    case Element::LocationKind: return new LocationElement(BuildLocationElement());
    case Element::OtherKind: return new OtherElement(BuildOtherElement());
    case Element::CommentKind: return new CommentElement(BuildCommentElement());
    default: return nullptr;
    }
}

// Goes through the list version, so one picture gets the same transaction as many. Null means that
// there was no picture or that no element was added.
QN::Element* QNAddElementDialog::AddElementToImage(QN::Image* image) const
{
    if (!image)
        return nullptr;
    const std::vector<QN::Element*> added = AddElementToImages({image});
    return added.empty() ? nullptr : added.front();
}

std::vector<QN::Element*> QNAddElementDialog::AddElementToImages(const std::vector<QN::Image*>& images) const
{
    // The built element is only the pattern for the additions and is deleted on return, also when
    // an exception passes through. For an unknown kind it is null, and AddElementsToImages then
    // answers an empty list without opening a transaction.
    const std::unique_ptr<QN::Element> value(BuildElement());
    return AddElementsToImages(images, {value.get()});
}
