/*
 * Builds, shows, stores and lays out the text fields that a derived block registers, one language
 * at a time. CreateFields makes the controls of the active fields; ShowLanguage fills them from
 * the element through each field's getter, and StoreLanguage writes modified ones back through the
 * setter. The m_showing flag separates filling by the program from edits by the user. AddLanguage
 * settles pending edits, runs the dialog, merges its result and shows the element again. Fields
 * without controls are legal throughout, so the methods test the pointers.
 */
#include "elements/QNElementTextBlock.h"

#include "model/elements/Element.h"
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "elements/QNAddElementDialog.h"
#include "controls/QNHistoryCombo.h"
#include "metadata/QNBlockModalScope.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

QNElementTextBlock::QNElementTextBlock(Image* image, Element* element, QNElementsBlock* owner,
                                       int fullHeight, bool headerButtons, QWidget* parent,
                                       const char* category, const char* languageFieldKey)
    : QNMultiLanguageElementBlock(image, element, owner, fullHeight, headerButtons, parent),
      m_category(category),
      m_languageFieldKey(languageFieldKey)
{
}

QNElementTextBlock::~QNElementTextBlock()
{
    // A block deleted with its window still shown runs its window's end here, while the
    // fields are still known (the remembered entries are written back then).
    if (HasWindow())
        DestroyWindow();
}

int QNElementTextBlock::CreateFields(int top)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    const FieldDefinition* languageField = definitions.FieldByKey(m_category, m_languageFieldKey);
    // A missing definition counts as an inactive language field.
    int y = CreateLanguageControls(top, languageField && languageField->IsActive());
    if (IsAllFieldsHidden())
        return y;
    QWidget* window = Window();
    const QFont font = DefaultFont();
    for (Field& field : m_fields) {
        // An inactive field gets no controls; its pointers stay null and storing and layout pass
        // over it.
        const FieldDefinition* definition = definitions.FieldByKey(m_category, field.key);
        if (!definition || !definition->IsActive())
            continue;
        field.label = new QLabel(QString::fromStdString(definition->GetLabelText()), window);
        ControlId::Set(field.label, StaticId);
        field.label->setFont(font);
        field.label->setGeometry(10, y, std::max(170, NeededWidth(field.label)), TextHeight());
        field.label->show();
        // The field below its label.
        const int below = y + TextHeight();
        // The handlers below outlive this loop, so they capture the id by value and not the field
        // reference.
        const int id = field.id;
        // The history prefix decides the control: without one a multi-line edit, with one a combo
        // of remembered entries plus a label for read-only display.
        if (!field.historyPrefix) {
            field.edit = new QPlainTextEdit(window);
            ControlId::Set(field.edit, id);
            field.edit->setFont(font);
            // Two lines of text at the least.
            const int height = std::max(45, 2 * QFontMetrics(font).lineSpacing() + 10);
            // With a line spacing of 20 the height is max(45, 2 * 20 + 10) = 50; with 16 it would
            // be 42, so 45 applies.
            field.edit->setGeometry(10, below, 190, height);
            field.edit->setTabChangesFocus(true);
            field.edit->setFrameShape(QFrame::StyledPanel);
            field.edit->setFrameShadow(QFrame::Sunken);
            field.edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            field.edit->setToolTip(OnToolTipText(field.edit));
            field.edit->show();
            // setPlainText emits textChanged too; without the flag, showing a language would mark
            // its fields as modified.
            connect(field.edit, &QPlainTextEdit::textChanged, this, [this, id] {
                if (!m_showing)
                    OnFieldChanged(id);
            });
            y = below + height + 5;
            continue;
        }
        field.combo = new QNHistoryCombo(false, window);
        field.combo->setEditable(true);
        ControlId::Set(field.combo, id);
        field.combo->setFont(font);
        field.combo->setGeometry(10, below, 190, RowHeight());
        field.combo->setFocusPolicy(Qt::StrongFocus);
        field.combo->setToolTip(OnToolTipText(field.combo));
        field.combo->hide();
        field.combo->LoadHistory(QStringLiteral("Settings"), QString::fromLatin1(field.historyPrefix),
                                 false);
        // Choosing an entry and typing arrive by different signals, so both are connected to the
        // same handler.
        connect(field.combo, qOverload<int>(&QComboBox::activated), this, [this, id](int) {
            if (!m_showing)
                OnFieldChanged(id);
        });
        if (QLineEdit* line = field.combo->lineEdit())
            connect(line, &QLineEdit::textEdited, this, [this, id] {
                if (!m_showing)
                    OnFieldChanged(id);
            });
        field.text = new QLabel(window);
        field.text->setFont(font);
        field.text->setGeometry(10, below, 190, RowHeight() + 5);
        // Combo and label lie on the same spot and both start hidden; ApplyEditable passes the
        // pair to ShowEditOrText.
        field.text->hide();
        y = below + RowHeight() + 10;
    }
    LoadLanguages();
    return y + 10;
}

void QNElementTextBlock::ApplyEditable()
{
    QNMultiLanguageElementBlock::ApplyEditable();
    if (IsAllFieldsHidden())
        return;
    const bool editable = IsEditable();
    for (Field& field : m_fields) {
        // Combo fields swap between two controls, while a multi-line edit stays in place and just
        // turns read-only.
        if (field.combo && field.text)
            ShowEditOrText(field.combo, field.text, nullptr);
        if (field.edit)
            field.edit->setReadOnly(!editable);
    }
}

void QNElementTextBlock::SetShownText(Field& field, const QString& text)
{
    if (field.edit) {
        field.edit->setPlainText(text);
    } else if (field.combo && field.text) {
        // Both twins get the text, so switching between editable and read-only needs no refill.
        field.combo->ShowText(text);
        field.text->setText(text);
    }
}

void QNElementTextBlock::ShowLanguage(LanguageDefinition* language)
{
    QNMultiLanguageElementBlock::ShowLanguage(language);
    if (!GetElement())
        return;
    // Set around the filling only, so that the change handlers ignore it.
    m_showing = true;
    for (Field& field : m_fields)
        SetShownText(field, QString::fromStdString(field.get(language)));
    m_showing = false;
}

void QNElementTextBlock::StoreLanguage(LanguageDefinition* language)
{
    if (IsAllFieldsHidden() || !GetElement())
        return;
    // With one active language the block shows that language even when the element has no
    // texts in it yet; what the user typed there must not be dropped by the setters.
    const bool edited = std::any_of(m_fields.begin(), m_fields.end(), [this](const Field& f) {
        return (f.edit || f.combo) && IsModified(f.id);
    });
    // Only an edit adds the language; storing an untouched block leaves the element's languages as
    // they were.
    if (edited && language && !GetElement()->HasLanguage(language))
        GetElement()->AddLanguage(language);
    for (Field& field : m_fields) {
        if (!field.edit && !field.combo)
            continue;
        // Unmodified fields are skipped, so their setters do not run and their histories are not
        // saved here.
        if (!IsModified(field.id))
            continue;
        field.set(language, ValueText(field.id).toStdString());
        if (field.combo)
            field.combo->SaveHistory(true);
    }
    // Cleared after the loop, which still reads the marks; a second store without new edits then
    // writes nothing.
    ClearModifiedMap();
}

void QNElementTextBlock::LayoutFields(int type, int cx, int cy)
{
    QNMultiLanguageElementBlock::LayoutFields(type, cx, cy);
    if (IsAllFieldsHidden())
        return;
    // Leaves 10 pixels at each side: a block 210 wide gives controls of 190, and one narrower than
    // 20 gives 0 instead of a negative width.
    const int width = std::max(0, GetWidth() - 20);
    auto place = [this, width](QWidget* control) {
        if (!control)
            return;
        control->setGeometry(10, control->y(), width, control->height());
        RequireWidth(10 + NeededWidth(control) + 10);
    };
    for (Field& field : m_fields) {
        if (field.label)
            RequireWidth(field.label->x() + NeededWidth(field.label) + 10);
        // Only the twin in use is placed and counted towards the required width. Fields without
        // controls pass null, which place ignores.
        if (field.historyPrefix)
            place(IsEditable() ? static_cast<QWidget*>(field.combo) : field.text);
        else
            place(field.edit);
    }
}

void QNElementTextBlock::AddLanguage()
{
    Element* element = GetElement();
    if (!element)
        return;
    // What was typed into the shown language is stored or dropped first, as when another
    // language is chosen: the dialog's merge shows the element's texts afterwards.
    if (!HasHeaderButtons())
        SaveChanges();
    else if (!ResolveEditsOfShownLanguage() || GetElement() != element)
        return;
    // The kind is fixed to the element's own. Prefilled texts and excluded languages must be set
    // before Run, because the dialog fills its controls when first shown.
    QNAddElementDialog dialog(element->GetKind(), false, nullptr);
    PrefillDialog(dialog);
    dialog.SetExcludedLanguages(element->GetLanguages());
    {
        // The dialog runs a loop of its own: the block or its element may be gone after it.
        QNBlockModalScope scope(this);
        // The order matters: Gone must be asked before GetElement, since the block itself may have
        // been deleted during the dialog and its members could not be read.
        if (!dialog.Run() || scope.Gone() || GetElement() != element)
            return;
    }
    MergeFromDialog(dialog);
    // The new language is stored as a Save stores (the edits of the shown language were
    // settled above); the element editor dialog ignores the notice.
    PostToParent(QNBlockEvent::BlockSaved);
    if (AddLanguageButton())
        AddLanguageButton()->setEnabled(true);
    LoadLanguages();
    // Read again after the merge so that the new language is included. The first language is
    // shown, which need not be the one just added; an empty list shows null.
    const std::vector<LanguageDefinition*> languages = element->GetLanguages();
    ShowLanguage(languages.empty() ? nullptr : languages.front());
    RefreshCaption();
}

void QNElementTextBlock::OnFieldChanged(int id) { FieldChanged(id); }

void QNElementTextBlock::OnDestroy()
{
    // The histories are saved while the combos exist. Clearing the pointers before the base call
    // makes later lookups answer null or an empty text instead of reaching dead controls.
    for (Field& field : m_fields) {
        // The remembered entries outlast the block, stored or not.
        if (field.combo)
            field.combo->SaveHistory(false);
        field.label = nullptr;
        field.edit = nullptr;
        field.combo = nullptr;
        field.text = nullptr;
    }
    QNMultiLanguageElementBlock::OnDestroy();
}

QString QNElementTextBlock::OnToolTipText(QWidget* tool)
{
    // A null tool must not enter the loop: it would equal the unused edit or combo pointer of a
    // field and return that field's tip.
    if (tool) {
        for (const Field& field : m_fields)
            if (field.toolTipKey && (tool == field.edit || tool == field.combo))
                return Label(field.toolTipKey);
    }
    return QNMultiLanguageElementBlock::OnToolTipText(tool);
}

const QNElementTextBlock::Field* QNElementTextBlock::FieldById(int id) const
{
    // The first match wins, so ids have to be unique within a block.
    for (const Field& field : m_fields)
        if (field.id == id)
            return &field;
    return nullptr;
}

QWidget* QNElementTextBlock::ValueControl(int id) const
{
    const Field* field = FieldById(id);
    if (!field)
        return nullptr;
    // A field has a combo or an edit, not both; before its controls are made the result is null.
    return field->combo ? static_cast<QWidget*>(field->combo) : field->edit;
}

QString QNElementTextBlock::ValueText(int id) const
{
    const Field* field = FieldById(id);
    if (!field)
        return QString();
    // Reads the live control, including text not yet stored; an unknown id or a field without
    // controls gives an empty string.
    if (field->combo)
        return field->combo->currentText();
    if (field->edit)
        return field->edit->toPlainText();
    return QString();
}

QPlainTextEdit* QNElementTextBlock::Edit(int id) const
{
    const Field* field = FieldById(id);
    return field ? field->edit : nullptr;
}

QNHistoryCombo* QNElementTextBlock::Combo(int id) const
{
    const Field* field = FieldById(id);
    return field ? field->combo : nullptr;
}

QLabel* QNElementTextBlock::ReadOnlyText(int id) const
{
    const Field* field = FieldById(id);
    // Null for multi-line fields, which have no separate read-only label.
    return field ? field->text : nullptr;
}

QLabel* QNElementTextBlock::FieldLabel(int id) const
{
    const Field* field = FieldById(id);
    return field ? field->label : nullptr;
}
