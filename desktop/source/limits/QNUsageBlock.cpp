#include "limits/QNUsageBlock.h"

#include "core/EnumerationOption.h"
#include "core/FieldDefinition.h"
#include "core/Image.h"
#include "core/QNException.h"
#include "core/Usage.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "tray/ImageFileHelpers.h"
#include "controls/LabelFormatter.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNHistoryCombo.h"
#include "tray/QNImageTray.h"
#include "limits/QNLimitBlock.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNMetadataView.h"
#include "controls/QNPrompt.h"
#include "metadata/QNBlockModalScope.h"
#include "limits/QNUsagesBlock.h"
#include "controls/TextConversion.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>

#include <algorithm>
#include <exception>

using QN::EnumerationOption;
using QN::FieldDefinition;

namespace {

const char* const Category = "Usage";
const char* const SettingsSection = "Settings";
const char* const HistoryPrefix = "UsageUser";

struct FieldInfo {
    const char* key;
    int id;
};

const FieldInfo Fields[QNUsageBlock::RowCount] = {
    {"MetadataUsageUser", QNUsageBlock::UserId},     {"MetadataUsageUsageDate", QNUsageBlock::DateId},
    {"MetadataUsageUsageTime", QNUsageBlock::TimeId}, {"MetadataUsageMedia", QNUsageBlock::MediaId},
    {"MetadataUsageMethod", QNUsageBlock::MethodId},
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

QNUsageBlock::QNUsageBlock(Usage* usage, QNUsagesBlock* owner, QWidget* parent)
    : QNMetadataBlock(235, Label("UIBlockCaptionUsage"), true, parent), m_usage(usage), m_owner(owner)
{
}

QNUsageBlock::~QNUsageBlock() = default;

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
        if (index == RowMethod) {
            // The method spans the block below its label, in read-only mode too.
            y += 20;
            auto* edit = new QPlainTextEdit(window);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setTabChangesFocus(true);
            connect(edit, &QPlainTextEdit::textChanged, this, [this, id] {
                if (!m_loading)
                    OnFieldChanged(id);
            });
            ControlId::Set(edit, id);
            edit->setGeometry(ValueRect(y, -1, -1, 45));
            edit->setFont(DefaultFont());
            edit->setToolTip(OnToolTipText(edit));
            edit->show();
            row.control = edit;
            y += 50;
            continue;
        }
        const bool date = index == RowDate || index == RowTime;
        if (date) {
            row.help = new QLabel(Label(index == RowTime ? "UIBlockFieldHelpHHMMSS" : "UIBlockFieldHelpDDMMYYYY"), window);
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
                connect(history->lineEdit(), &QLineEdit::textEdited, this, [this, id] { OnFieldChanged(id); });
                combo = history;
            } else {
                combo = new QComboBox(window);
                combo->setEditable(false);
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
        y += RowStep;
    }
    LoadValues();
    return y;
}

void QNUsageBlock::LoadValues()
{
    if (IsAllFieldsHidden() || !m_usage)
        return;
    m_loading = true;
    const DateTime& when = m_usage->GetUsageDateTime();
    if (QNHistoryCombo* combo = UserCombo(); combo && m_rows[RowUser].text) {
        const QString user = QString::fromStdString(m_usage->GetUsername());
        m_rows[RowUser].text->setText(user);
        combo->setEditText(user);
    }
    for (int index : {RowDate, RowTime}) {
        auto* control = qobject_cast<QNDateTimeCtrl*>(m_rows[index].control);
        if (!control || !m_rows[index].text)
            continue;
        m_rows[index].text->setText(QString::fromStdString(index == RowDate ? when.GetDateText() : when.GetTimeText()));
        control->SetValue(when);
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
    for (int index : {RowUser, RowDate, RowTime, RowMedia})
        ShowEditOrText(m_rows[index].control, m_rows[index].text, nullptr);
    if (QPlainTextEdit* edit = MethodEdit())
        edit->setReadOnly(!IsEditable());
    if (m_delete)
        m_delete->setVisible(IsEditable());
}

void QNUsageBlock::OnSize(int cx, int)
{
    SetWidth(std::min(cx, MaxLayoutWidth));
    if (IsAllFieldsHidden())
        return;
    if (IsEditable()) {
        PlaceButtons();
        // The date and time controls keep their own width, so that the help texts beside
        // them stay free to read and to click past.
        StretchToRightEdge(m_rows[RowUser].control, -1, 20);
        StretchToRightEdge(m_rows[RowMedia].control, -1, 20);
        if (m_delete)
            m_delete->move(GetWidth() - 114, m_delete->y());
    } else {
        StretchToRightEdge(m_rows[RowUser].text, -1, 20);
        StretchToRightEdge(m_rows[RowMedia].text, -1, 20);
    }
    if (QWidget* edit = m_rows[RowMethod].control)
        edit->setGeometry(10, edit->y(), std::max(0, GetWidth() - 20), edit->height());
}

void QNUsageBlock::OnDestroy()
{
    if (QNHistoryCombo* combo = UserCombo())
        combo->SaveHistory(false);
    for (Row& row : m_rows)
        row = Row();
    m_delete = nullptr;
    m_notice = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNUsageBlock::OnToolTipText(QWidget* tool)
{
    if (tool) {
        if (tool == m_rows[RowUser].control)
            return Label("UIToolTipUsageUser");
        if (tool == m_rows[RowMedia].control)
            return Label("UIToolTipUsageMedia");
        if (tool == m_rows[RowMethod].control)
            return Label("UIToolTipUsageMethod");
        if (tool == m_delete)
            return Label("UIToolTipUsageDelete");
    }
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNUsageBlock::OnFieldChanged(int id) { FieldChanged(id); }

bool QNUsageBlock::OnValidateDate(const QNDateTimeCtrl& control)
{
    const int first = control.GetDayOrHour();
    const int second = control.GetMonthOrMinute();
    const int third = control.GetYearOrSecond();
    if (control.IsTimeMode())
        return DateTime(DateTime::Unknown, DateTime::Unknown, DateTime::Unknown, first, second, third).IsTimeValid();
    return DateTime(third, second, first, 0, 0, 0).IsValid();
}

bool QNUsageBlock::SaveDateTime(int row)
{
    const int id = Fields[row].id;
    auto* control = qobject_cast<QNDateTimeCtrl*>(m_rows[row].control);
    if (!control || !IsModified(id))
        return true;
    const bool time = row == RowTime;
    // A fresh copy each time: the time goes onto the date saved just before.
    DateTime value = m_usage->GetUsageDateTime();
    if (QNLimitBlock::ApplyEditedParts(*control, value)) {
        m_usage->SetUsageDateTime(value);
        if (m_rows[row].text)
            m_rows[row].text->setText(QString::fromStdString(time ? value.GetTimeText() : value.GetDateText()));
    } else {
        {
            QNBlockModalScope scope(this);
            QNPrompt::Error(Window(), Label(time ? "UIBlockFieldInvalidCreationTime" : "UIBlockFieldInvalidCreationDate"));
            if (scope.Gone() || !m_usage)
                return false;
        }
        control->SetValue(m_usage->GetUsageDateTime());
    }
    control->ClearModified();
    return true;
}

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
        combo->setEditText(user);
    }
    // A refused entry shows a box; the block may be gone when it closes.
    if (!SaveDateTime(RowDate) || !SaveDateTime(RowTime))
        return;
    if (QComboBox* combo = MediaCombo(); combo && IsModified(MediaId) && combo->currentIndex() >= 0) {
        m_usage->SetMediaLabel(OptionOf(combo));
        if (m_rows[RowMedia].text)
            m_rows[RowMedia].text->setText(OptionText(m_usage->GetMediaLabel()));
    }
    if (QPlainTextEdit* edit = MethodEdit(); edit && IsModified(MethodId))
        m_usage->SetMethod(ToUtf8String(edit->toPlainText()));
    ClearModifiedMap();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockSaved);
}

void QNUsageBlock::RevertChanges()
{
    if (IsAllFieldsHidden())
        return;
    LoadValues();
    ClearModifiedMap();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockReverted);
}

void QNUsageBlock::OnDelete()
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

void QNUsageBlock::Delete()
{
    // The pictures asked about: the selection when the question was put.
    QNImageTray* tray = QNImageTray::Instance();
    const std::vector<Image*> images = tray ? tray->SelectedImages() : std::vector<Image*>();
    {
        QNBlockModalScope scope(this);
        const bool yes = QNPrompt::AskYesNo(Window(), Label("UIBlockUsageConfirmDelete"), {}, QMessageBox::Warning);
        if (scope.Gone() || !yes || !m_usage)
            return;
    }
    RevertChanges();
    for (Image* image : images)
        if (image && m_usage)
            image->RemoveUsage(m_usage);
    m_usage = nullptr;
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->RemoveBlock(this);
    DestroyWindow();
    if (QNMetadataTree* tree = QNMetadataTree::Instance()) {
        tree->RemoveItemOfBlock(this);
        tree->RenumberUsageItems();
    }
    if (m_owner)
        m_owner->UpdateCaption();
    deleteLater();
}
