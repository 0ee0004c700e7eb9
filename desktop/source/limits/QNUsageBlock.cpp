/*
 * Edits one usage record through rows of label, read-only text and control. CreateFields builds
 * the rows from a table and calls LoadValues, ApplyEditable chooses between control and text,
 * OnSize places what is shown, and SaveChanges writes the fields marked as changed back into the
 * record. A row whose field is missing or inactive stays empty, so code that uses m_rows has to
 * expect null pointers. Once RemoveRecord has cleared m_usage, loading and saving do nothing.
 */
#include "limits/QNUsageBlock.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "model/records/Usage.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNHistoryCombo.h"
#include "metadata/QNBlockTree.h"
#include "limits/QNUsagesBlock.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

#include <algorithm>

using QN::EnumerationOption;
using QN::FieldDefinition;

namespace {

const char* const SettingsSection = "Settings";
const char* const HistoryPrefix = "UsageUser";

struct FieldInfo {
    const char* key;
    int id;
};

// Indexed by RowIndex, so the entries must keep the order of that enum: entry 3 is the medium
// because RowMedia is 3. The ids follow no such order; DateId is 50004 but stands in row 1.
const FieldInfo Fields[QNUsageBlock::RowCount] = {
    {"MetadataUsageUser", QNUsageBlock::UserId},     {"MetadataUsageUsageDate", QNUsageBlock::DateId},
    {"MetadataUsageUsageTime", QNUsageBlock::TimeId}, {"MetadataUsageMedia", QNUsageBlock::MediaId},
    {"MetadataUsageMethod", QNUsageBlock::MethodId},
};

const QNRecordBlock::Kind UsageKind = {"Usage", "UIBlockCaptionUsage", "UIToolTipUsageDelete",
                                       "UIBlockUsageConfirmDelete"};

} // namespace

QNUsageBlock::QNUsageBlock(Usage* usage, QNUsagesBlock* owner, QWidget* parent)
    : QNRecordBlock(UsageKind, owner, parent), m_usage(usage)
{
}

QNUsageBlock::~QNUsageBlock() = default;

// The cast gives null when the row was not created or has been reset, so callers test the result.
// The other accessors work the same way.
QNHistoryCombo* QNUsageBlock::UserCombo() const { return qobject_cast<QNHistoryCombo*>(m_rows[RowUser].control); }

QNDateTimeCtrl* QNUsageBlock::DateControl() const
{
    return qobject_cast<QNDateTimeCtrl*>(m_rows[RowDate].control);
}

QNDateTimeCtrl* QNUsageBlock::TimeControl() const
{
    return qobject_cast<QNDateTimeCtrl*>(m_rows[RowTime].control);
}

QComboBox* QNUsageBlock::MediaCombo() const { return qobject_cast<QComboBox*>(m_rows[RowMedia].control); }

QPlainTextEdit* QNUsageBlock::MethodEdit() const
{
    return qobject_cast<QPlainTextEdit*>(m_rows[RowMethod].control);
}

int QNUsageBlock::CreateFields(int top)
{
    int y = top + 5;
    // With every field hidden no row is made and nothing is loaded; y already lies below the
    // notice.
    if (!CreateNoticeOrButtons(y))
        return y;
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    QWidget* window = Window();
    QStringList labels;
    // This pass only gathers the labels, because FitLabelColumn wants them together before the
    // first row is placed. Its conditions must match those of the next loop, or the column would
    // be fitted to labels that never appear. The manager's default field counts as no field.
    for (int index = 0; index < RowCount; ++index)
        if (FieldDefinition* field = elements.FieldByKey(UsageKind.category, Fields[index].key);
            field && field != elements.DefaultField() && field->IsActive())
            labels << QString::fromStdString(field->GetLabelText());
    FitLabelColumn(labels);
    for (int index = 0; index < RowCount; ++index) {
        FieldDefinition* field = elements.FieldByKey(UsageKind.category, Fields[index].key);
        if (!field || field == elements.DefaultField() || !field->IsActive())
            continue;
        Row& row = m_rows[index];
        const int id = Fields[index].id;
        row.label = new QLabel(QString::fromStdString(field->GetLabelText()), window);
        row.label->setGeometry(LabelRect(y));
        row.label->setFont(DefaultFont());
        row.label->show();
        if (index == RowMethod) {
            // The method spans the block below its label, in read-only mode too.
            y += RowHeight();
            auto* edit = new QPlainTextEdit(window);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setTabChangesFocus(true);
            // setPlainText in LoadValues emits textChanged as well; m_loading keeps that from
            // being marked as the user's edit.
            connect(edit, &QPlainTextEdit::textChanged, this, [this, id] {
                if (!m_loading)
                    OnFieldChanged(id);
            });
            ControlId::Set(edit, id);
            edit->setFont(DefaultFont());
            // Two lines of text at the least.
            const int height = std::max(45, 2 * QFontMetrics(DefaultFont()).lineSpacing() + 10);
            // A line spacing of 20 gives max(45, 2 * 20 + 10) = 50, and the next row then starts
            // 55 further down. With a spacing of 15 the minimum of 45 wins.
            edit->setGeometry(ValueRect(y, -1, -1, height));
            edit->setToolTip(OnToolTipText(edit));
            edit->show();
            // This row gets no separate read-only text: the same edit serves both modes, and
            // ApplyEditable only switches its read-only state.
            row.control = edit;
            y += height + 5;
            continue;
        }
        const bool date = index == RowDate || index == RowTime;
        if (date) {
            row.help = new QLabel(Label(index == RowTime ? "UIBlockFieldHelpHHMMSS" : "UIBlockFieldHelpDDMMYYYY"), window);
            row.help->setFont(DefaultFont());
            row.help->setGeometry(300, y, 70, RowHeight());
            row.help->show();
        }
        row.text = new QLabel(window);
        row.text->setGeometry(ValueRect(y));
        row.text->setFont(DefaultFont());
        // Text and control share one place and both start hidden; ApplyEditable later decides
        // which of them shows.
        row.text->hide();
        if (date) {
            auto* control = new QNDateTimeCtrl;
            control->Create(window, ValueRect(y), id, index == RowTime);
            control->SetValidator([](int, QNDateTimeCtrl& c) { return OnValidateDate(c); });
            connect(control, &QNDateTimeCtrl::Changed, this, [this, id](int) { OnFieldChanged(id); });
            control->hide();
            row.control = control;
        } else {
            QComboBox* combo = nullptr;
            if (index == RowUser) {
                auto* history = new QNHistoryCombo(false, window);
                history->setEditable(true);
                history->LoadHistory(SettingsSection, HistoryPrefix, false);
                // textEdited comes only from typing, not from text set by the program, so loading
                // needs no m_loading test here. The activated signal below likewise reports only
                // the user's picks.
                connect(history->lineEdit(), &QLineEdit::textEdited, this, [this, id] { OnFieldChanged(id); });
                combo = history;
            } else {
                combo = new QComboBox(window);
                combo->setEditable(false);
                // A field without an option list leaves the combo box empty. Each item carries its
                // option's pointer, by which LoadValues selects the item and SaveChanges gets the
                // option back.
                if (const std::vector<EnumerationOption*>* options = elements.OptionsOfField(field))
                    for (EnumerationOption* option : *options)
                        if (option)
                            combo->addItem(OptionText(option), ItemPointerData(option));
            }
            connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id] { OnFieldChanged(id); });
            row.control = combo;
            ControlId::Set(combo, id);
            combo->setGeometry(ValueRect(y));
            combo->setFont(DefaultFont());
            combo->setToolTip(OnToolTipText(combo));
            combo->hide();
        }
        y += RowStep();
    }
    LoadValues();
    return y;
}

// Fills the read-only text together with the control, so a change between the two modes needs no
// new load.
void QNUsageBlock::LoadValues()
{
    if (IsAllFieldsHidden() || !m_usage)
        return;
    m_loading = true;
    const DateTime& when = m_usage->GetUsageDateTime();
    if (QNHistoryCombo* combo = UserCombo(); combo && m_rows[RowUser].text) {
        const QString user = QString::fromStdString(m_usage->GetUsername());
        m_rows[RowUser].text->setText(user);
        combo->ShowText(user);
    }
    for (int index : {RowDate, RowTime}) {
        auto* control = qobject_cast<QNDateTimeCtrl*>(m_rows[index].control);
        if (!control || !m_rows[index].text)
            continue;
        m_rows[index].text->setText(QString::fromStdString(index == RowDate ? when.GetDateText() : when.GetTimeText()));
        // Both controls receive the whole date and time, though each shows only its own part.
        control->SetValue(when);
        // The loaded parts must not count as edited, since a save replaces just the parts the user
        // edited.
        control->ClearModified();
    }
    if (QComboBox* combo = MediaCombo(); combo && m_rows[RowMedia].text) {
        m_rows[RowMedia].text->setText(OptionText(m_usage->GetMediaLabel()));
        SelectComboItemByData(combo, ItemPointerData(m_usage->GetMediaLabel()), true);
    }
    if (QPlainTextEdit* edit = MethodEdit())
        edit->setPlainText(QString::fromStdString(m_usage->GetMethod()));
    m_loading = false;
}

void QNUsageBlock::ApplyEditable()
{
    if (IsAllFieldsHidden())
        return;
    ShowButtons(IsEditable());
    // RowMethod is left out because it has no text to swap with; its edit is handled below.
    for (int index : {RowUser, RowDate, RowTime, RowMedia})
        ShowEditOrText(m_rows[index].control, m_rows[index].text, nullptr);
    if (QPlainTextEdit* edit = MethodEdit())
        edit->setReadOnly(!IsEditable());
    ShowDeleteButton();
}

void QNUsageBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    if (IsAllFieldsHidden()) {
        PlaceNotice(Notice(), 40);
        return;
    }
    // Only the visible half of each row is stretched, so after a change of mode the other half
    // gets its width from the next OnSize.
    if (IsEditable()) {
        PlaceButtons();
        // The date and time controls keep their own width, so that the help texts beside
        // them stay free to read and to click past.
        StretchToRightEdge(m_rows[RowUser].control, -1, RightMargin);
        StretchToRightEdge(m_rows[RowMedia].control, -1, RightMargin);
        PlaceDeleteButton();
    } else {
        StretchToRightEdge(m_rows[RowUser].text, -1, RightMargin);
        StretchToRightEdge(m_rows[RowMedia].text, -1, RightMargin);
    }
    // The help text follows whichever of the two is shown.
    for (int index : {RowDate, RowTime})
        PlaceBeside(IsEditable() ? m_rows[index].control : m_rows[index].text, m_rows[index].help);
    // Leaves 10 free on both sides: a block 400 wide gives an edit of 380. Below a width of 20 the
    // result is held at 0 instead of going negative.
    if (QWidget* edit = m_rows[RowMethod].control)
        edit->setGeometry(10, edit->y(), std::max(0, GetWidth() - 20), edit->height());
}

void QNUsageBlock::OnDestroy()
{
    if (QNHistoryCombo* combo = UserCombo())
        combo->SaveHistory(false);
    // Resetting the rows makes the accessors return null from here on, so the history has to be
    // saved before this loop.
    for (Row& row : m_rows)
        row = Row();
    QNRecordBlock::OnDestroy();
}

QString QNUsageBlock::OnToolTipText(QWidget* tool)
{
    // Without this test a null tool would match the null control of a row that was not created.
    if (tool) {
        if (tool == m_rows[RowUser].control)
            return Label("UIToolTipUsageUser");
        if (tool == m_rows[RowMedia].control)
            return Label("UIToolTipUsageMedia");
        if (tool == m_rows[RowMethod].control)
            return Label("UIToolTipUsageMethod");
    }
    return QNRecordBlock::OnToolTipText(tool);
}

void QNUsageBlock::OnFieldChanged(int id) { FieldChanged(id); }

// The date is stored before the time, and the second call reads the record again. If the record
// holds day 2, 10:15:00 and the user enters day 5 and hour 12, the first call stores day 5,
// 10:15:00 and the second day 5, 12:15:00. When either call returns false, the method leaves at
// once without touching a member, as the block may no longer exist. FinishSave comes last because
// it clears the marks that the IsModified tests read.
void QNUsageBlock::SaveChanges()
{
    if (IsAllFieldsHidden() || !m_usage)
        return;
    if (QNHistoryCombo* combo = UserCombo(); combo && IsModified(UserId)) {
        const QString user = combo->currentText();
        m_usage->SetUsername(ToUtf8String(user));
        if (m_rows[RowUser].text)
            m_rows[RowUser].text->setText(user);
        combo->SaveHistory(true);
        // The history may have moved the entry; the edit keeps what was saved.
        combo->ShowText(user);
    }
    // The time goes onto the date saved just before.
    const auto store = [this](const DateTime& value) { m_usage->SetUsageDateTime(value); };
    // A refused entry shows a box; the block may be gone when it closes.
    if (!SaveDateTimeField(DateControl(), DateId, m_usage->GetUsageDateTime(), m_rows[RowDate].text,
                           "UIBlockFieldInvalidCreationDate", store) ||
        !SaveDateTimeField(TimeControl(), TimeId, m_usage->GetUsageDateTime(), m_rows[RowTime].text,
                           "UIBlockFieldInvalidCreationTime", store))
        return;
    // An index of -1 means that no item is chosen; the record then keeps its medium.
    if (QComboBox* combo = MediaCombo(); combo && IsModified(MediaId) && combo->currentIndex() >= 0) {
        m_usage->SetMediaLabel(OptionOf(combo));
        if (m_rows[RowMedia].text)
            m_rows[RowMedia].text->setText(OptionText(m_usage->GetMediaLabel()));
    }
    if (QPlainTextEdit* edit = MethodEdit(); edit && IsModified(MethodId))
        m_usage->SetMethod(ToUtf8String(edit->toPlainText()));
    FinishSave();
}

void QNUsageBlock::RemoveRecord(const std::vector<Image*>& images)
{
    // The pointer is passed on to the remaining pictures even after its holder has deleted the
    // object, so it may serve there for comparison only. If RemoveUsage throws, m_usage stays set
    // and the block still has its record.
    for (Image* image : images)
        if (image && m_usage)
            image->RemoveUsage(m_usage);
    m_usage = nullptr;
}

bool QNUsageBlock::HasRecord() const { return m_usage != nullptr; }

void QNUsageBlock::RenumberItems(QNBlockTree& tree) { tree.RenumberUsageItems(); }
