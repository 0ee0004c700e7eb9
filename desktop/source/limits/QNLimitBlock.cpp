/*
 * Shows one limit as rows of a label, a plain text and an edit control, and writes the edits back
 * into the limit object. CreateFields builds a row for each active field and calls LoadValues,
 * which fills text and control alike; ApplyEditable then decides which of the two is seen. Change
 * handlers mark a control id as modified, and SaveChanges writes only marked fields. A field that
 * is not active leaves its row with null pointers, so code that touches a row's widgets has to
 * allow for null.
 */
#include "limits/QNLimitBlock.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "model/records/Limit.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNDateTimeCtrl.h"
#include "limits/QNLimitsBlock.h"
#include "metadata/QNBlockTree.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>


using QN::EnumerationOption;
using QN::FieldDefinition;

namespace {

struct FieldInfo {
    const char* key;
    int id;
};

// The entries must stand in the order of RowIndex, because CreateFields uses one index for this
// table and for m_rows. Index 2, for example, is RowType and has to carry the type's key and id,
// or the combo would be built for another field.
const FieldInfo Fields[QNLimitBlock::RowCount] = {
    {"MetadataLimitStartDate", QNLimitBlock::StartDateId},
    {"MetadataLimitStopDate", QNLimitBlock::StopDateId},
    {"MetadataLimitType", QNLimitBlock::TypeId},
    {"MetadataLimitDescription", QNLimitBlock::DescriptionId},
};

const QNRecordBlock::Kind LimitKind = {"Limit", "UIBlockCaptionLimit", "UIToolTipLimitDelete",
                                       "UIBlockLimitConfirmDelete"};

} // namespace

QNLimitBlock::QNLimitBlock(Limit* limit, QNLimitsBlock* owner, QWidget* parent)
    : QNRecordBlock(LimitKind, owner, parent), m_limit(limit)
{
}

QNLimitBlock::~QNLimitBlock() = default;

// Null when the start date field is not active or the rows were dropped by OnDestroy, since
// qobject_cast passes a null pointer through.
QNDateTimeCtrl* QNLimitBlock::StartControl() const
{
    return qobject_cast<QNDateTimeCtrl*>(m_rows[RowStart].control);
}

QNDateTimeCtrl* QNLimitBlock::StopControl() const
{
    return qobject_cast<QNDateTimeCtrl*>(m_rows[RowStop].control);
}

QComboBox* QNLimitBlock::TypeCombo() const { return qobject_cast<QComboBox*>(m_rows[RowType].control); }

QLineEdit* QNLimitBlock::DescriptionEdit() const
{
    return qobject_cast<QLineEdit*>(m_rows[RowDescription].control);
}

// Returns the y below the last row. y moves on only for rows that are really made, so a field that
// is not active leaves no gap.
int QNLimitBlock::CreateFields(int top)
{
    int y = top + 5;
    // On false the notice stands in place of the rows and y has already been moved past it through
    // the reference.
    if (!CreateNoticeOrButtons(y))
        return y;
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    QWidget* window = Window();
    QStringList labels;
    // This first pass applies the same test as the loop below, so the label column is fitted to
    // exactly the labels that will be shown, before the first row is placed.
    for (int index = 0; index < RowCount; ++index)
        if (FieldDefinition* field = elements.FieldByKey(LimitKind.category, Fields[index].key);
            field && field != elements.DefaultField() && field->IsActive())
            labels << QString::fromStdString(field->GetLabelText());
    FitLabelColumn(labels);
    for (int index = 0; index < RowCount; ++index) {
        FieldDefinition* field = elements.FieldByKey(LimitKind.category, Fields[index].key);
        // The manager's default field counts as not found, just like null.
        if (!field || field == elements.DefaultField() || !field->IsActive())
            continue;
        Row& row = m_rows[index];
        const int id = Fields[index].id;
        row.label = new QLabel(QString::fromStdString(field->GetLabelText()), window);
        row.label->setGeometry(LabelRect(y));
        row.label->setFont(DefaultFont());
        row.label->show();
        const bool date = index == RowStart || index == RowStop;
        if (date) {
            row.help = new QLabel(Label("UIBlockFieldHelpDDMMYYYY"), window);
            row.help->setFont(DefaultFont());
            row.help->setGeometry(300, y, 70, RowHeight());
            row.help->show();
        }
        row.text = new QLabel(window);
        row.text->setGeometry(ValueRect(y));
        row.text->setFont(DefaultFont());
        // Text and control both start hidden; ApplyEditable brings out one of them later.
        row.text->hide();
        if (date) {
            auto* control = new QNDateTimeCtrl;
            control->Create(window, ValueRect(y), id, false);
            // The check needs nothing from this block, so the lambda captures nothing and ignores
            // the control id.
            control->SetValidator([](int, QNDateTimeCtrl& c) { return OnValidateDate(c); });
            connect(control, &QNDateTimeCtrl::Changed, this, [this, id](int) { OnDateChanged(id); });
            control->hide();
            row.control = control;
        } else {
            if (index == RowType) {
                auto* combo = new QComboBox(window);
                combo->setEditable(false);
                // Without an option list the combo stays empty. Each item carries the address of
                // its option, which OptionOf turns back into a pointer.
                if (const std::vector<EnumerationOption*>* options = elements.OptionsOfField(field))
                    for (EnumerationOption* option : *options)
                        if (option)
                            combo->addItem(OptionText(option), ItemPointerData(option));
                // The activated signal comes only from a choice by the user, so selecting an item
                // in LoadValues does not mark the type as modified.
                connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id] { OnFieldChanged(id); });
                row.control = combo;
            } else {
                auto* edit = new QLineEdit(window);
                edit->setFrame(true);
                // For the same reason textEdited is used and not textChanged: setText in
                // LoadValues must not count as an edit.
                connect(edit, &QLineEdit::textEdited, this, [this, id] { OnFieldChanged(id); });
                row.control = edit;
            }
            ControlId::Set(row.control, id);
            row.control->setGeometry(ValueRect(y));
            row.control->setFont(DefaultFont());
            row.control->setToolTip(OnToolTipText(row.control));
            row.control->hide();
        }
        y += RowStep();
    }
    // Called after the loop because the description's state depends on two rows, the combo and the
    // edit.
    LoadValues();
    return y + 10;
}

// Also serves RevertChanges: whatever was typed is overwritten with the values the limit holds.
// Without a limit the widgets stay as they are.
void QNLimitBlock::LoadValues()
{
    if (IsAllFieldsHidden() || !m_limit)
        return;
    for (int index : {RowStart, RowStop}) {
        auto* control = qobject_cast<QNDateTimeCtrl*>(m_rows[index].control);
        if (!control || !m_rows[index].text)
            continue;
        const DateTime& value = index == RowStart ? m_limit->GetStartDate() : m_limit->GetStopDate();
        m_rows[index].text->setText(QString::fromStdString(value.GetDateText()));
        control->SetValue(value);
        // ApplyEditedParts asks the control which parts were modified, so a freshly loaded value
        // must start with no part marked.
        control->ClearModified();
    }
    if (QComboBox* combo = TypeCombo(); combo && m_rows[RowType].text) {
        m_rows[RowType].text->setText(OptionText(m_limit->GetTypeLabel()));
        SelectComboItemByData(combo, ItemPointerData(m_limit->GetTypeLabel()), true);
    }
    if (QLineEdit* edit = DescriptionEdit(); edit && m_rows[RowDescription].text) {
        const QString text = QString::fromStdString(m_limit->GetDescription());
        m_rows[RowDescription].text->setText(text);
        edit->setText(text);
        // Puts a long description's beginning in view, as setText leaves the cursor at the end.
        edit->setCursorPosition(0);
    }
    UpdateDescriptionState();
}

// Goes by the combo and not by the stored limit, so a choice that is not yet saved already takes
// effect. A type with code 3 disables label, text and edit; code 0 enables them. With nothing
// selected the state is left alone.
void QNLimitBlock::UpdateDescriptionState()
{
    QLineEdit* edit = DescriptionEdit();
    QComboBox* combo = TypeCombo();
    if (!edit || !m_rows[RowDescription].text || !combo || combo->currentIndex() < 0)
        return;
    const EnumerationOption* option = OptionOf(combo);
    const bool other = option && option->GetDBCode() == 0;
    edit->setEnabled(other);
    m_rows[RowDescription].text->setEnabled(other);
    if (m_rows[RowDescription].label)
        m_rows[RowDescription].label->setEnabled(other);
}

void QNLimitBlock::ApplyEditable()
{
    if (IsAllFieldsHidden())
        return;
    for (Row& row : m_rows)
        ShowEditOrText(row.control, row.text, nullptr);
    ShowButtons(IsEditable());
    ShowDeleteButton();
    UpdateDescriptionState();
}

// With all fields hidden there is only the notice to place. Otherwise the widgets of the current
// mode are laid out, controls when editable and texts when not.
void QNLimitBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    if (IsAllFieldsHidden()) {
        PlaceNotice(Notice(), 40);
        return;
    }
    if (IsEditable()) {
        PlaceButtons();
        // The date controls keep their own width, so that the help text beside them stays
        // free to read and to click past.
        StretchToRightEdge(m_rows[RowType].control, -1, RightMargin);
        StretchToRightEdge(m_rows[RowDescription].control, -1, RightMargin);
        PlaceDeleteButton();
        for (int index : {RowStart, RowStop})
            PlaceBeside(m_rows[index].control, m_rows[index].help);
    } else {
        // The texts of the dates keep to their column, so that the help texts beside them
        // stay where the controls put them.
        for (int index : {RowType, RowDescription})
            StretchToRightEdge(m_rows[index].text, -1, RightMargin);
        for (int index : {RowStart, RowStop})
            if (QLabel* text = m_rows[index].text) {
                // The width is never below ValueWidth but grows for a longer date text. The help
                // text is placed after the resize so that it goes by the new width.
                text->resize(std::max(ValueWidth, NeededWidth(text)), RowHeight());
                PlaceBeside(text, m_rows[index].help);
            }
    }
}

// Only forgets the pointers and deletes nothing. From here on the accessors return null, and
// methods that test them skip their work.
void QNLimitBlock::OnDestroy()
{
    for (Row& row : m_rows)
        row = Row();
    QNRecordBlock::OnDestroy();
}

QString QNLimitBlock::OnToolTipText(QWidget* tool)
{
    // A row that was not made has a null control, which a null tool would match.
    if (tool) {
        if (tool == m_rows[RowType].control)
            return Label("UIToolTipLimitType");
        if (tool == m_rows[RowDescription].control)
            return Label("UIToolTipLimitOtherType");
    }
    return QNRecordBlock::OnToolTipText(tool);
}

void QNLimitBlock::OnFieldChanged(int id)
{
    FieldChanged(id);
    if (id == TypeId)
        UpdateDescriptionState();
}

void QNLimitBlock::OnDateChanged(int id) { FieldChanged(id); }

// The dates come first because they alone can open a message box. False from SaveDateTimeField
// means that the block or its record is gone, so no member may be touched after it; the || also
// keeps the stop date from being tried. A refused date with the block still there gives true, and
// the other fields are saved as usual.
void QNLimitBlock::SaveChanges()
{
    if (IsAllFieldsHidden() || !m_limit)
        return;
    // A refused date shows a box; the block may be gone when it closes.
    if (!SaveDateTimeField(StartControl(), StartDateId, m_limit->GetStartDate(), m_rows[RowStart].text,
                           "UIBlockFieldInvalidStartDate",
                           [this](const DateTime& value) { m_limit->SetStartDate(value); }) ||
        !SaveDateTimeField(StopControl(), StopDateId, m_limit->GetStopDate(), m_rows[RowStop].text,
                           "UIBlockFieldInvalidStopDate",
                           [this](const DateTime& value) { m_limit->SetStopDate(value); }))
        return;
    // The index test matters: OptionOf gives null without a selection, and that would replace the
    // stored type.
    if (QComboBox* combo = TypeCombo(); combo && IsModified(TypeId) && combo->currentIndex() >= 0) {
        m_limit->SetTypeLabel(OptionOf(combo));
        if (m_rows[RowType].text)
            m_rows[RowType].text->setText(OptionText(m_limit->GetTypeLabel()));
    }
    if (QLineEdit* edit = DescriptionEdit(); edit && IsModified(DescriptionId)) {
        m_limit->SetDescription(ToUtf8String(edit->text()));
        if (m_rows[RowDescription].text)
            m_rows[RowDescription].text->setText(edit->text());
    }
    // Comes last because it clears the modified marks that the tests above rely on.
    FinishSave();
}

// Takes the limit from each given picture and then drops the pointer. After that HasRecord is
// false, and LoadValues and SaveChanges return at once. If a removal throws, m_limit keeps its
// value.
void QNLimitBlock::RemoveRecord(const std::vector<Image*>& images)
{
    for (Image* image : images)
        if (image && m_limit)
            image->RemoveLimit(m_limit);
    m_limit = nullptr;
}

bool QNLimitBlock::HasRecord() const { return m_limit != nullptr; }

void QNLimitBlock::RenumberItems(QNBlockTree& tree) { tree.RenumberLimitItems(); }
