/*
 * Holds what blocks for a single record share: header buttons or a notice, checking and saving of
 * dates, reverting and deleting. Derived blocks supply the record through LoadValues, HasRecord,
 * RemoveRecord and RenumberItems. Message boxes run an event loop in which the block can vanish,
 * so they are opened inside a QNBlockModalScope, and code that goes on afterwards asks Gone()
 * before it uses a member.
 */
#include "limits/QNRecordBlock.h"

#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNDateTimeCtrl.h"
#include "system/QNPrompt.h"
#include "metadata/QNBlockModalScope.h"
#include "limits/QNRecordListBlock.h"
#include "metadata/QNBlockTree.h"
#include "metadata/QNMetadataView.h"
#include "tray/QNImageTray.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include <algorithm>
#include <exception>

using QN::EnumerationOption;

QNRecordBlock::QNRecordBlock(const Kind& kind, QNRecordListBlock* owner, QWidget* parent)
    : QNMetadataBlock(235, Label(kind.caption), true, parent), m_kind(kind), m_owner(owner)
{
}

QNRecordBlock::~QNRecordBlock() = default;

QString QNRecordBlock::Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Fits only combos whose item data hold an option's address as an integer. Null means that there
// is no combo or no selection.
EnumerationOption* QNRecordBlock::OptionOf(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return nullptr;
    return reinterpret_cast<EnumerationOption*>(combo->currentData().value<quintptr>());
}

QString QNRecordBlock::OptionText(const EnumerationOption* option)
{
    return option ? QString::fromStdString(option->GetLabelText()) : QString();
}

// True means the buttons were made and the caller goes on to its rows. False means the notice was
// put at y, and y now points one row step further down. The buttons sit in the header and leave y
// unchanged.
bool QNRecordBlock::CreateNoticeOrButtons(int& y)
{
    QWidget* window = Window();
    SetAllFieldsHidden(AreAllFieldsHidden(XercesDataElementManager::Instance().CategoryByName(m_kind.category)));
    if (IsAllFieldsHidden()) {
        m_notice = new QLabel(Label("UIBlockFieldAllHidden"), window);
        m_notice->setFont(DefaultFont());
        m_notice->setGeometry(40, y, 260, RowHeight());
        m_notice->show();
        y += RowStep();
        return false;
    }
    CreateButtons(false);
    m_delete = new QPushButton(Label("UIBlockDelete"), window);
    ControlId::Set(m_delete, DeleteButtonId);
    m_delete->setFont(DefaultFont());
    // At least 40 wide, and room for its text where the font needs it.
    m_delete->setGeometry(QRect(QPoint(210, 6), ButtonSize(m_delete, 40)));
    m_delete->setToolTip(OnToolTipText(m_delete));
    m_delete->show();
    // Queued: deleting takes the block's window, and so the button, away.
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); }, Qt::QueuedConnection);
    return true;
}

void QNRecordBlock::ShowDeleteButton()
{
    // There is no button when the notice took its place.
    if (m_delete)
        m_delete->setVisible(IsEditable());
}

void QNRecordBlock::PlaceDeleteButton()
{
    // Left of Save (at width - 114 in the classic sizes).
    PlaceHeaderButton(m_delete);
}

void QNRecordBlock::OnDestroy()
{
    m_delete = nullptr;
    m_notice = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNRecordBlock::OnToolTipText(QWidget* tool)
{
    // Without the null test, a null tool would match a delete button that was not made.
    if (tool && tool == m_delete)
        return Label(m_kind.deleteToolTip);
    return QNMetadataBlock::OnToolTipText(tool);
}

// The control gives its fields as day, month, year, while DateTime takes the year first, hence the
// reversed order: 24, 12, 2020 becomes DateTime(2020, 12, 24, 0, 0, 0). Hour, minute and second
// already stand in the right order, and their date parts are left unknown.
bool QNRecordBlock::OnValidateDate(const QNDateTimeCtrl& control)
{
    const int first = control.GetDayOrHour();
    const int second = control.GetMonthOrMinute();
    const int third = control.GetYearOrSecond();
    if (control.IsTimeMode())
        return DateTime(DateTime::Unknown, DateTime::Unknown, DateTime::Unknown, first, second, third).IsTimeValid();
    return DateTime(third, second, first, 0, 0, 0).IsValid();
}

// Merges only the edited parts into a copy, and value changes only on success. If 10 May 2020 is
// stored and just the day was edited to 12, SetDay alone runs, and month, year and time of day
// stay as stored.
bool QNRecordBlock::ApplyEditedParts(const QNDateTimeCtrl& control, DateTime& value)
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
        // The merged date is checked again, since it mixes edited parts with stored ones.
        if (!result.IsDateValid())
            return false;
    }
    value = result;
    return true;
}

// False tells the caller that the block or its record is gone and that it must return at once.
// True covers the other outcomes: nothing to save, value stored, or value refused and the control
// set back.
bool QNRecordBlock::SaveDateTimeField(QNDateTimeCtrl* control, int id, const DateTime& current, QLabel* text,
                                      const char* invalidLabel,
                                      const std::function<void(const DateTime&)>& store)
{
    if (!control || !IsModified(id))
        return true;
    DateTime value = current;
    if (ApplyEditedParts(*control, value)) {
        store(value);
        if (text)
            text->setText(QString::fromStdString(control->IsTimeMode() ? value.GetTimeText() : value.GetDateText()));
    } else {
        {
            QNBlockModalScope scope(this);
            QNPrompt::Error(Window(), Label(invalidLabel));
            // Gone() has to be asked first, because HasRecord already reads the block.
            if (scope.Gone() || !HasRecord())
                return false;
        }
        control->SetValue(current);
    }
    control->ClearModified();
    return true;
}

// The marks are cleared before the parent hears of the save, so it finds a block with no pending
// edits.
void QNRecordBlock::FinishSave()
{
    ClearModifiedMap();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockSaved);
}

void QNRecordBlock::RevertChanges()
{
    if (IsAllFieldsHidden())
        return;
    // Loading comes before the clearing, so a mark set while loading would be wiped too.
    LoadValues();
    ClearModifiedMap();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockReverted);
}

void QNRecordBlock::OnDelete()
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

// The order matters: edits are dropped while the record still exists, then the record goes, then
// the block leaves view and tree, and the object itself goes last. An exception from RemoveRecord
// ends it early, with the block still in both.
void QNRecordBlock::Delete()
{
    // The pictures asked about: the selection when the question was put.
    QNImageTray* tray = QNImageTray::Instance();
    const std::vector<Image*> images = tray ? tray->SelectedImages() : std::vector<Image*>();
    {
        QNBlockModalScope scope(this);
        const bool yes = QNPrompt::AskYesNo(Window(), Label(m_kind.confirmDelete), {}, QMessageBox::Warning);
        if (scope.Gone() || !yes || !HasRecord())
            return;
    }
    // Must precede RemoveRecord, as LoadValues reads the record that it takes away.
    RevertChanges();
    RemoveRecord(images);
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->RemoveBlock(this);
    DestroyWindow();
    if (QNBlockTree* tree = QNBlockTree::Instance()) {
        tree->RemoveItemOfBlock(this);
        RenumberItems(*tree);
    }
    // Only now is the record gone from the pictures, so the list's caption can reflect that.
    if (m_owner)
        m_owner->UpdateCaption();
    // The object has to outlive this call, since OnDelete is still running on it; Qt frees it once
    // control is back in the event loop.
    deleteLater();
}
