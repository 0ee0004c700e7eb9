#include "limits/QNLimitBlock.h"

#include "core/EnumerationOption.h"
#include "core/FieldDefinition.h"
#include "core/Image.h"
#include "core/Limit.h"
#include "core/QNException.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "tray/ImageFileHelpers.h"
#include "controls/LabelFormatter.h"
#include "controls/QNDateTimeCtrl.h"
#include "tray/QNImageTray.h"
#include "limits/QNLimitsBlock.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNMetadataView.h"
#include "controls/QNPrompt.h"
#include "metadata/QNBlockModalScope.h"
#include "controls/TextConversion.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

#include <algorithm>
#include <exception>

using QN::EnumerationOption;
using QN::FieldDefinition;

namespace {

const char* const Category = "Limit";

struct FieldInfo {
    const char* key;
    int id;
};

const FieldInfo Fields[QNLimitBlock::RowCount] = {
    {"MetadataLimitStartDate", QNLimitBlock::StartDateId},
    {"MetadataLimitStopDate", QNLimitBlock::StopDateId},
    {"MetadataLimitType", QNLimitBlock::TypeId},
    {"MetadataLimitDescription", QNLimitBlock::DescriptionId},
};

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

EnumerationOption* OptionOf(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return nullptr;
    return reinterpret_cast<EnumerationOption*>(combo->currentData().value<quintptr>());
}

QString OptionText(const EnumerationOption* option)
{
    return option ? QString::fromStdString(option->GetLabelText()) : QString();
}

} // namespace

QNLimitBlock::QNLimitBlock(Limit* limit, QNLimitsBlock* owner, QWidget* parent)
    : QNMetadataBlock(235, Label("UIBlockCaptionLimit"), true, parent), m_limit(limit), m_owner(owner)
{
}

QNLimitBlock::~QNLimitBlock() = default;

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

int QNLimitBlock::CreateFields(int top)
{
    int y = top + 5;
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    QWidget* window = Window();
    SetAllFieldsHidden(AreAllFieldsHidden(elements.CategoryByName(Category)));
    if (IsAllFieldsHidden()) {
        m_notice = new QLabel(Label("UIBlockFieldAllHidden"), window);
        m_notice->setGeometry(40, y, 260, 20);
        m_notice->setFont(DefaultFont());
        m_notice->show();
        return y + RowStep;
    }
    CreateButtons(false);
    m_delete = new QPushButton(Label("UIBlockDelete"), window);
    ControlId::Set(m_delete, DeleteButtonId);
    m_delete->setFont(DefaultFont());
    // At least 40 wide, and room for its text where the font needs it (Save stands 55 to
    // the right).
    m_delete->setGeometry(210, 6, std::clamp(m_delete->sizeHint().width(), 40, 52), 22);
    m_delete->setToolTip(OnToolTipText(m_delete));
    m_delete->show();
    // Queued: deleting takes the block's window, and so the button, away.
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); }, Qt::QueuedConnection);

    for (int index = 0; index < RowCount; ++index) {
        FieldDefinition* field = elements.FieldByKey(Category, Fields[index].key);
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
            row.help->setGeometry(300, y, 70, 20);
            row.help->setFont(DefaultFont());
            row.help->show();
        }
        row.text = new QLabel(window);
        row.text->setGeometry(ValueRect(y));
        row.text->setFont(DefaultFont());
        row.text->hide();
        if (date) {
            auto* control = new QNDateTimeCtrl;
            control->Create(window, ValueRect(y), id, false);
            control->SetValidator([](int, QNDateTimeCtrl& c) { return OnValidateDate(c); });
            connect(control, &QNDateTimeCtrl::Changed, this, [this, id](int) { OnDateChanged(id); });
            control->hide();
            row.control = control;
        } else {
            if (index == RowType) {
                auto* combo = new QComboBox(window);
                combo->setEditable(false);
                if (const std::vector<EnumerationOption*>* options = elements.OptionsOfField(field))
                    for (EnumerationOption* option : *options)
                        if (option)
                            combo->addItem(OptionText(option), ItemPointerData(option));
                connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id] { OnFieldChanged(id); });
                row.control = combo;
            } else {
                auto* edit = new QLineEdit(window);
                edit->setFrame(true);
                connect(edit, &QLineEdit::textEdited, this, [this, id] { OnFieldChanged(id); });
                row.control = edit;
            }
            ControlId::Set(row.control, id);
            row.control->setGeometry(ValueRect(y));
            row.control->setFont(DefaultFont());
            row.control->setToolTip(OnToolTipText(row.control));
            row.control->hide();
        }
        y += RowStep;
    }
    LoadValues();
    return y + 10;
}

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
        edit->setCursorPosition(0);
    }
    UpdateDescriptionState();
}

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
    if (m_delete)
        m_delete->setVisible(IsEditable());
    UpdateDescriptionState();
}

void QNLimitBlock::OnSize(int cx, int)
{
    SetWidth(std::min(cx, MaxLayoutWidth));
    if (IsAllFieldsHidden())
        return;
    if (IsEditable()) {
        PlaceButtons();
        // The date controls keep their own width, so that the help text beside them stays
        // free to read and to click past.
        StretchToRightEdge(m_rows[RowType].control, -1, 20);
        StretchToRightEdge(m_rows[RowDescription].control, -1, 20);
        if (m_delete)
            m_delete->move(GetWidth() - 114, m_delete->y());
    } else {
        for (Row& row : m_rows)
            StretchToRightEdge(row.text, -1, 20);
    }
}

void QNLimitBlock::OnDestroy()
{
    for (Row& row : m_rows)
        row = Row();
    m_delete = nullptr;
    m_notice = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNLimitBlock::OnToolTipText(QWidget* tool)
{
    if (tool) {
        if (tool == m_rows[RowType].control)
            return Label("UIToolTipLimitType");
        if (tool == m_rows[RowDescription].control)
            return Label("UIToolTipLimitOtherType");
        if (tool == m_delete)
            return Label("UIToolTipLimitDelete");
    }
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNLimitBlock::OnFieldChanged(int id)
{
    FieldChanged(id);
    if (id == TypeId)
        UpdateDescriptionState();
}

void QNLimitBlock::OnDateChanged(int id) { FieldChanged(id); }

bool QNLimitBlock::OnValidateDate(const QNDateTimeCtrl& control)
{
    const DateTime value(control.GetYearOrSecond(), control.GetMonthOrMinute(), control.GetDayOrHour(), 0, 0, 0);
    return value.IsValid();
}

bool QNLimitBlock::ApplyEditedParts(const QNDateTimeCtrl& control, DateTime& value)
{
    // Checked here too: a click on Save takes no focus from the field being typed in, so the
    // check of a field being left may not have run.
    if (control.HasInvalidField() || !control.IsValueValid())
        return false;
    const DateTime entry = control.GetValue();
    DateTime result = value;
    if (control.IsTimeMode()) {
        if (control.IsDayOrHourModified())
            result.SetHour(entry.GetHour());
        if (control.IsMonthOrMinuteModified())
            result.SetMinute(entry.GetMinute());
        if (control.IsYearOrSecondModified())
            result.SetSecond(entry.GetSecond());
        if (!result.IsTimeValid())
            return false;
    } else {
        if (control.IsDayOrHourModified())
            result.SetDay(entry.GetDay());
        if (control.IsMonthOrMinuteModified())
            result.SetMonth(entry.GetMonth());
        if (control.IsYearOrSecondModified())
            result.SetYear(entry.GetYear());
        if (!result.IsDateValid())
            return false;
    }
    value = result;
    return true;
}

bool QNLimitBlock::SaveDate(int row)
{
    const int id = Fields[row].id;
    auto* control = qobject_cast<QNDateTimeCtrl*>(m_rows[row].control);
    if (!control || !IsModified(id))
        return true;
    const bool start = row == RowStart;
    DateTime value = start ? m_limit->GetStartDate() : m_limit->GetStopDate();
    if (ApplyEditedParts(*control, value)) {
        if (start)
            m_limit->SetStartDate(value);
        else
            m_limit->SetStopDate(value);
        if (m_rows[row].text)
            m_rows[row].text->setText(QString::fromStdString(value.GetDateText()));
    } else {
        {
            QNBlockModalScope scope(this);
            QNPrompt::Error(Window(), Label(start ? "UIBlockFieldInvalidStartDate" : "UIBlockFieldInvalidStopDate"));
            if (scope.Gone() || !m_limit)
                return false;
        }
        control->SetValue(start ? m_limit->GetStartDate() : m_limit->GetStopDate());
    }
    control->ClearModified();
    return true;
}

void QNLimitBlock::SaveChanges()
{
    if (IsAllFieldsHidden() || !m_limit)
        return;
    // A refused date shows a box; the block may be gone when it closes.
    if (!SaveDate(RowStart) || !SaveDate(RowStop))
        return;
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
    ClearModifiedMap();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockSaved);
}

void QNLimitBlock::RevertChanges()
{
    if (IsAllFieldsHidden())
        return;
    LoadValues();
    ClearModifiedMap();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockReverted);
}

void QNLimitBlock::OnDelete()
{
    // The command's entry: a failure of the catalogue is shown, never passed on.
    try {
        Delete();
    } catch (const QNException& e) {
        QNBlockModalScope scope(this);
        QNPrompt::ReportException(Window(), e);
    } catch (const std::exception& e) {
        QNBlockModalScope scope(this);
        QNPrompt::ReportUnexpected(Window(), e.what());
    }
}

void QNLimitBlock::Delete()
{
    // The pictures asked about: the selection when the question was put.
    QNImageTray* tray = QNImageTray::Instance();
    const std::vector<Image*> images = tray ? tray->SelectedImages() : std::vector<Image*>();
    {
        QNBlockModalScope scope(this);
        const bool yes = QNPrompt::AskYesNo(Window(), Label("UIBlockLimitConfirmDelete"), {}, QMessageBox::Warning);
        if (scope.Gone() || !yes || !m_limit)
            return;
    }
    RevertChanges();
    // The picture that holds the limit deletes its row and the object; the others ignore it.
    for (Image* image : images)
        if (image && m_limit)
            image->RemoveLimit(m_limit);
    m_limit = nullptr;
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->RemoveBlock(this);
    DestroyWindow();
    if (QNMetadataTree* tree = QNMetadataTree::Instance()) {
        tree->RemoveItemOfBlock(this);
        tree->RenumberLimitItems();
    }
    if (m_owner)
        m_owner->UpdateCaption();
    deleteLater();
}
