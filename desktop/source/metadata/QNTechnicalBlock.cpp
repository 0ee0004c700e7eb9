/*
 * Shows twelve technical properties of the selected images and lets six of them be edited. A row
 * table drives everything: CreateFields builds a label, a value text and, for editable rows, a
 * combo box on top of it. LoadValues compares all records with the first and shows either the
 * common value or a conflict mark. Edits stay in the combo boxes until SaveChanges writes the
 * modified rows into every selected record; RevertChanges simply loads again. Row pointers are
 * valid only between CreateFields and OnDestroy, and a null pointer marks a row that is not shown.
 */
#include "metadata/QNTechnicalBlock.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "core/ParallelSlices.h"
#include "core/Image.h"
#include "model/records/ImageRecord.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNHistoryCombo.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>

using QN::EnumerationOption;
using QN::FieldDefinition;
using QN::Image;
using QN::ImageRecord;
using QN::XercesDataElementManager;
using QN::XercesLabelFile;

namespace {

const char* const Category = "Technical";
const char* const SettingsSection = "Settings";

// The combo items carry their option as an untyped pointer, stored by CreateFields. Index -1,
// which Qt uses for no selection, gives null.
EnumerationOption* OptionOf(const QComboBox* combo, int index)
{
    if (!combo || index < 0 || index >= combo->count())
        return nullptr;
    return static_cast<EnumerationOption*>(combo->itemData(index).value<void*>());
}

QString OptionText(const EnumerationOption* option)
{
    return option ? ToWideString(option->GetLabelText()) : QString();
}

// What a row shows for one record, and what is compared across records.
struct RowValue {
    QString text;
    QString key;
};

// Options are keyed by their address, so two distinct option objects count as different even when
// their labels read the same. The switch has to agree with SameValue row by row, or a row could be
// shown as common although its texts differ.
RowValue ValueOf(int row, const ImageRecord& r, bool severalImages)
{
    auto option = [](const EnumerationOption* o) {
        return RowValue{OptionText(o), QString::number(reinterpret_cast<quintptr>(o))};
    };
    auto text = [](const std::string& s) {
        const QString t = ToWideString(s);
        return RowValue{t, t};
    };
    switch (row) {
    case QNTechnicalBlock::RowId:
        return {QString::number(r.GetImageId()), QString::number(r.GetImageId())};
    case QNTechnicalBlock::RowSize:
        return {LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIBlockSize")),
                                       {QString::number(r.GetWidth()), QString::number(r.GetHeight())}),
                QStringLiteral("%1x%2").arg(r.GetWidth()).arg(r.GetHeight())};
    case QNTechnicalBlock::RowFormat:
        return option(r.GetFormat());
    case QNTechnicalBlock::RowSource:
        return option(r.GetSourceLabel());
    case QNTechnicalBlock::RowCamera:
        return text(r.GetCamera());
    case QNTechnicalBlock::RowScanner:
        return text(r.GetScanner());
    case QNTechnicalBlock::RowProgram:
        return text(r.GetProgram());
    case QNTechnicalBlock::RowPriorMedium:
        return option(r.GetPriorMediumLabel());
    case QNTechnicalBlock::RowPriorSize:
        return option(r.GetPriorSizeLabel());
    case QNTechnicalBlock::RowPriorFileName:
        return text(r.GetPriorFileName());
    case QNTechnicalBlock::RowColorDepth: {
        const QString depth = QString::number(r.GetColorDepthLabel());
        // The number of records changes only the wording of this row, never the key.
        const QString format = severalImages
                                   ? LabelText(XercesLabelFile::Instance().GetLabel("UIBlockBits"))
                                   : LabelText(XercesLabelFile::Instance().GetLabel("UIBlockBitDepth"));
        return {LabelFormatter::Format(format, {depth}), depth};
    }
    case QNTechnicalBlock::RowColorSpace:
    default:
        return option(r.GetColorSpaceLabel());
    }
}

// Whether two records show the same value in the row: the comparison of ValueOf's keys on the
// stored fields, without building the texts (a selection of every picture compares them all).
bool SameValue(int row, const ImageRecord& a, const ImageRecord& b)
{
    switch (row) {
    case QNTechnicalBlock::RowId:
        return a.GetImageId() == b.GetImageId();
    case QNTechnicalBlock::RowSize:
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
    case QNTechnicalBlock::RowFormat:
        return a.GetFormat() == b.GetFormat();
    case QNTechnicalBlock::RowSource:
        return a.GetSourceLabel() == b.GetSourceLabel();
    case QNTechnicalBlock::RowCamera:
        return a.CameraView() == b.CameraView();
    case QNTechnicalBlock::RowScanner:
        return a.ScannerView() == b.ScannerView();
    case QNTechnicalBlock::RowProgram:
        return a.ProgramView() == b.ProgramView();
    case QNTechnicalBlock::RowPriorMedium:
        return a.GetPriorMediumLabel() == b.GetPriorMediumLabel();
    case QNTechnicalBlock::RowPriorSize:
        return a.GetPriorSizeLabel() == b.GetPriorSizeLabel();
    case QNTechnicalBlock::RowPriorFileName:
        return a.PriorFileNameView() == b.PriorFileNameView();
    case QNTechnicalBlock::RowColorDepth:
        return a.GetColorDepthLabel() == b.GetColorDepthLabel();
    case QNTechnicalBlock::RowColorSpace:
    default:
        return a.GetColorSpaceLabel() == b.GetColorSpaceLabel();
    }
}

QString ToolTipLabel(int id)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    switch (id) {
    case QNTechnicalBlock::SourceId:
        return LabelText(labels.GetLabel("UIToolTipTechnicalSource"));
    case QNTechnicalBlock::CameraId:
        return LabelText(labels.GetLabel("UIToolTipTechnicalCamera"));
    case QNTechnicalBlock::ScannerId:
        return LabelText(labels.GetLabel("UIToolTipTechnicalScanner"));
    case QNTechnicalBlock::ProgramId:
        return LabelText(labels.GetLabel("UIToolTipTechnicalProgram"));
    case QNTechnicalBlock::PriorMediumId:
        return LabelText(labels.GetLabel("UIToolTipTechnicalPriorMedium"));
    case QNTechnicalBlock::PriorSizeId:
        return LabelText(labels.GetLabel("UIToolTipTechnicalPriorSize"));
    default:
        return {};
    }
}

} // namespace

// The entries stand in the order of the Row constants, because m_rows is indexed by them; a new
// row must be added at the same position in both. An id of 0 marks a row that is only displayed. A
// history prefix makes the row a free text combo with remembered entries, and an id without a
// prefix makes it a choice from the field's options.
QNTechnicalBlock::QNTechnicalBlock(QWidget* parent)
    : QNMetadataBlock(320, LabelText(XercesLabelFile::Instance().GetLabel("UIBlockCaptionTechnical")),
                      true, parent),
      m_rows{{{"MetadataTechnicalId", 0, nullptr},
              {"MetadataTechnicalSize", 0, nullptr},
              {"MetadataTechnicalFormat", 0, nullptr},
              {"MetadataTechnicalSource", SourceId, nullptr},
              {"MetadataTechnicalCamera", CameraId, "CameraCombo"},
              {"MetadataTechnicalScanner", ScannerId, "ScannerCombo"},
              {"MetadataTechnicalProgram", ProgramId, "ProgramCombo"},
              {"MetadataTechnicalPriorMedium", PriorMediumId, nullptr},
              {"MetadataTechnicalPriorSize", PriorSizeId, nullptr},
              {"MetadataTechnicalPriorFilename", 0, nullptr},
              {"MetadataTechnicalColorDepth", 0, nullptr},
              {"MetadataTechnicalColorSpace", 0, nullptr}}}
{
}

QNTechnicalBlock::~QNTechnicalBlock() = default;

// The editable rows that are not listed here are the history rows. SaveChanges relies on that
// split when it casts their controls.
bool QNTechnicalBlock::IsOptionRow(int row) const
{
    return row == RowSource || row == RowPriorMedium || row == RowPriorSize;
}

// The cast holds because CreateFields builds a QNHistoryCombo for exactly the rows with a prefix.
// A row that is not shown gives null.
QNHistoryCombo* QNTechnicalBlock::HistoryCombo(int row) const
{
    return m_rows[row].historyPrefix ? static_cast<QNHistoryCombo*>(m_rows[row].control) : nullptr;
}

// Forgets the widgets without deleting them; they are children of the block's window.
void QNTechnicalBlock::ClearRowPointers()
{
    for (Row& row : m_rows) {
        row.label = nullptr;
        row.text = nullptr;
        row.control = nullptr;
    }
    m_notice = nullptr;
}

// Takes the y position of the first row and returns the one below the last, so the caller learns
// how much room the fields took.
int QNTechnicalBlock::CreateFields(int top)
{
    ClearRowPointers();
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    // Determined anew for each window. The other methods test this flag before they touch rows,
    // since a hidden block has nothing but the notice.
    SetAllFieldsHidden(AreAllFieldsHidden(elements.CategoryByName(Category)));
    QWidget* window = Window();
    const QFont font = DefaultFont();
    if (IsAllFieldsHidden()) {
        m_notice = new QLabel(LabelText(XercesLabelFile::Instance().GetLabel("UIBlockFieldAllHidden")), window);
        m_notice->setFont(font);
        m_notice->setGeometry(40, top, 260, RowHeight());
        m_notice->show();
        return top + RowStep();
    }
    CreateButtons(false);
    QStringList labels;
    // The labels are collected in a pass of their own, because the label column must be fitted to
    // all of them before LabelRect and ValueRect are asked for the first row.
    for (const Row& row : m_rows)
        if (FieldDefinition* field = elements.FieldByKey(Category, row.key); field && field->IsActive())
            labels << ToWideString(field->GetLabelText());
    FitLabelColumn(labels);
    for (int i = 0; i < RowCount; ++i) {
        Row& row = m_rows[i];
        FieldDefinition* field = elements.FieldByKey(Category, row.key);
        // An undefined or inactive field leaves its pointers null and does not advance top, so the
        // following rows close up without a gap.
        if (!field || !field->IsActive())
            continue;
        row.label = new QLabel(ToWideString(field->GetLabelText()), window);
        row.label->setGeometry(LabelRect(top));
        row.label->setFont(font);
        row.label->show();
        row.text = new QLabel(window);
        row.text->setGeometry(ValueRect(top));
        row.text->setFont(font);
        if (row.id == 0) {
            row.text->show();
        } else {
            // Text and combo box share one rectangle and both start hidden. ApplyEditable later
            // shows the one that suits the edit state.
            row.text->hide();
            QComboBox* combo = nullptr;
            if (row.historyPrefix) {
                auto* history = new QNHistoryCombo(false, window);
                history->setEditable(true);
                history->LoadHistory(SettingsSection, row.historyPrefix, false);
                combo = history;
                // textEdited reports typing but not text set by the program, so filling the combo
                // does not count as an edit. The id is captured by value because the row reference
                // ends with the loop step.
                connect(history->lineEdit(), &QLineEdit::textEdited, this,
                        [this, id = row.id] { OnFieldChanged(id); });
            } else {
                combo = new QComboBox(window);
                // A field without options leaves its list empty.
                if (const auto* options = elements.OptionsOfFieldKey(row.key)) {
                    // The items keep pointers to the manager's options, so these must live as long
                    // as the combo box.
                    for (EnumerationOption* option : *options) {
                        if (option)
                            combo->addItem(OptionText(option), QVariant::fromValue<void*>(option));
                    }
                }
            }
            // activated fires on a choice by the user, not on setCurrentIndex, so the selections
            // made in LoadValues raise no change.
            connect(combo, qOverload<int>(&QComboBox::activated), this,
                    [this, id = row.id] { OnFieldChanged(id); });
            ControlId::Set(combo, row.id);
            combo->setGeometry(ValueRect(top));
            combo->setFont(font);
            combo->setToolTip(ToolTipLabel(row.id));
            combo->hide();
            row.control = combo;
        }
        top += RowStep();
    }
    // Each editable id gets an entry, null for a row that is not shown, so no icon pointer of an
    // earlier window is left behind. The zero width is provisional; OnSize places the icon beside
    // the stretched combo box.
    for (Row& row : m_rows) {
        if (row.id == 0)
            continue;
        if (!row.control) {
            SetConflictIcon(row.id, nullptr);
            continue;
        }
        SetConflictIcon(row.id, MakeConflictIconStatic(QRect(row.control->x(), row.control->y(), 0, 16)));
    }
    return top;
}

void QNTechnicalBlock::ShowRowValue(int row, const QString& text, bool multiple)
{
    Row& r = m_rows[row];
    // A row without a text label was not created, so there is nothing to fill.
    if (!r.text)
        return;
    const QFont font = multiple ? ItalicFont() : DefaultFont();
    r.text->setFont(font);
    r.text->setText(multiple ? LabelText(XercesLabelFile::Instance().GetLabel("UIBlockElementMultipleValues"))
                             : text);
    if (!r.control)
        return;
    // On a conflict the combo box is emptied, so it does not suggest one of the differing values.
    // For an option row the index -1 also means that SaveChanges finds no option to write.
    if (multiple) {
        if (r.historyPrefix)
            static_cast<QNHistoryCombo*>(r.control)->ShowText(QString());
        else
            r.control->setCurrentIndex(-1);
        if (QLabel* icon = ConflictIcon(r.id))
            icon->show();
        AddConflictTool(r.id, LabelText(XercesLabelFile::Instance().GetLabel("UIBlockFieldConflictingValues")));
    } else if (r.historyPrefix) {
        static_cast<QNHistoryCombo*>(r.control)->ShowText(text);
    }
}

void QNTechnicalBlock::LoadValues()
{
    const std::vector<Image*>& images = GetImages();
    if (images.empty() || IsAllFieldsHidden() || !HasWindow())
        return;
    // While this is set, OnFieldChanged ignores reports, so filling the controls cannot mark
    // fields as modified.
    m_loading = true;
    // A large selection is read in slices on several threads.
    std::vector<ImageRecord*> records(images.size());
    ParallelSlices::Run(images.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            records[i] = images[i] ? images[i]->GetRecord() : nullptr;
    });
    // Erased after the threads are done. The order is kept, so the front record is that of the
    // first image that has one.
    records.erase(std::remove(records.begin(), records.end(), nullptr), records.end());
    if (!records.empty()) {
        const bool several = records.size() > 1;
        const ImageRecord& front = *records.front();
        // One pass over the records (slice by slice) for all shown rows; a row leaves the
        // comparison once it is known to be mixed, and a slice ends when every row is.
        std::array<int, RowCount> shown{};
        int shownCount = 0;
        for (int row = 0; row < RowCount; ++row)
            if (m_rows[row].text)
                shown[shownCount++] = row;
        // Each slice has its own entry to write to. Count must be asked with the same size as Run
        // below, or a slice number could lie outside the vector.
        std::vector<std::array<bool, RowCount>> sliceMultiple(ParallelSlices::Count(records.size()));
        ParallelSlices::Run(records.size(), [&](std::size_t slice, std::size_t begin, std::size_t end) {
            std::array<bool, RowCount> multiple{};
            std::array<int, RowCount> open = shown;
            int openCount = shownCount;
            // Comparing with the front record is enough, since values that all equal it also equal
            // each other. Record 0 is the front itself, so the first slice begins at 1.
            for (std::size_t at = std::max<std::size_t>(begin, 1); at < end && openCount > 0; ++at) {
                const ImageRecord& rec = *records[at];
                for (int i = 0; i < openCount;) {
                    const int row = open[i];
                    if (SameValue(row, front, rec)) {
                        ++i;
                    } else {
                        multiple[row] = true;
                        // The last open row takes the place of the mixed one and i stays put, so
                        // the moved row is compared next. With open rows 0, 1, 2, 3 and a
                        // difference in row 1, the list becomes 0, 3, 2 and row 3 follows.
                        open[i] = open[--openCount];
                    }
                }
            }
            sliceMultiple[slice] = multiple;
        });
        std::array<bool, RowCount> multiple{};
        // A row is mixed as soon as one slice found a difference.
        for (const std::array<bool, RowCount>& found : sliceMultiple)
            for (int row = 0; row < RowCount; ++row)
                multiple[row] = multiple[row] || found[row];
        for (int row = 0; row < RowCount; ++row) {
            Row& r = m_rows[row];
            if (!r.text)
                continue;
            const bool mixed = multiple[row];
            ShowRowValue(row, mixed ? QString() : ValueOf(row, front, several).text, mixed);
            if (!mixed && IsOptionRow(row) && r.control) {
                EnumerationOption* option = row == RowSource        ? front.GetSourceLabel()
                                            : row == RowPriorMedium ? front.GetPriorMediumLabel()
                                                                    : front.GetPriorSizeLabel();
                // The lookup goes by pointer, not by label. If the list lacks the record's option,
                // the first entry is selected, or none in an empty list. That selection does not
                // mark the row as modified, so SaveChanges will not write it by itself.
                const int at = r.control->findData(QVariant::fromValue<void*>(option));
                r.control->setCurrentIndex(at >= 0 ? at : (r.control->count() > 0 ? 0 : -1));
            }
            // Removes the conflict mark an earlier load may have left on a row whose value is now
            // common.
            if (!mixed && r.control) {
                if (QLabel* icon = ConflictIcon(r.id))
                    icon->hide();
                RemoveTool(r.id);
            }
        }
        // The new texts may need a different layout at the same width, so it is redone without
        // waiting for a resize.
        LayOut(Window()->width(), Window()->height());
    }
    // From here on changes by the user count again. The modified map is emptied before the parent
    // is told, so the block holds no pending edits when BlockReverted is handled. This also runs
    // when none of the images had a record.
    m_loading = false;
    m_valuesCurrent = true;
    ClearModifiedMap();
    PostToParent(QNBlockEvent::BlockReverted);
    EnableButtons(false);
}

// Loads first and then chooses between combo box and text for each editable row, so the widget
// that becomes visible already holds its value.
void QNTechnicalBlock::ApplyEditable()
{
    if (IsAllFieldsHidden())
        return;
    LoadValues();
    ShowButtons(IsEditable());
    for (Row& r : m_rows) {
        if (r.control)
            ShowEditOrText(r.control, r.text, nullptr);
    }
}

void QNTechnicalBlock::OnReload()
{
    // The view asks a block it has just made to load; the window's creation has loaded the
    // values already, and nothing changed since: a second pass over a large selection would
    // only repeat it.
    if (m_valuesCurrent) {
        // The skip is used up by one request; the next one reads the records again unless another
        // load has run in between.
        m_valuesCurrent = false;
        return;
    }
    ApplyEditable();
}

void QNTechnicalBlock::OnFieldChanged(int id)
{
    if (m_loading)
        return;
    // The controls now differ from the records, so a later reload must not be skipped.
    m_valuesCurrent = false;
    FieldChanged(id);
}

void QNTechnicalBlock::SaveChanges()
{
    if (IsAllFieldsHidden())
        return;
    std::vector<QNHistoryCombo*> written;
    for (int row = 0; row < RowCount; ++row) {
        Row& r = m_rows[row];
        // Rows the user did not touch are left out. That keeps the differing values of a mixed row
        // intact in their records.
        if (!r.control || !IsModified(r.id))
            continue;
        if (IsOptionRow(row)) {
            // No selection (an empty list, or a conflict nobody resolved) writes nothing.
            EnumerationOption* option = OptionOf(r.control, r.control->currentIndex());
            if (!option)
                continue;
            // The choice goes to every selected record, so a row that was mixed ends up with one
            // common value.
            for (Image* image : GetImages()) {
                ImageRecord* record = image ? image->GetRecord() : nullptr;
                if (!record)
                    continue;
                if (row == RowSource)
                    record->SetSourceLabel(option);
                else if (row == RowPriorMedium)
                    record->SetPriorMediumLabel(option);
                else
                    record->SetPriorSizeLabel(option);
            }
        } else {
            // Text rows have no counterpart to the missing option above: an emptied field is
            // written as an empty string.
            const std::string text = ToUtf8String(r.control->currentText());
            for (Image* image : GetImages()) {
                ImageRecord* record = image ? image->GetRecord() : nullptr;
                if (!record)
                    continue;
                if (row == RowCamera)
                    record->SetCamera(text);
                else if (row == RowScanner)
                    record->SetScanner(text);
                else
                    record->SetProgram(text);
            }
            // The histories are saved after the loop, once the records hold their new values. The
            // cast is valid because a row with a control that is no option row has a history
            // prefix.
            written.push_back(static_cast<QNHistoryCombo*>(r.control));
        }
        // The text label behind the combo box is brought up to date too, and its normal font
        // replaces the italics of a former conflict.
        if (r.text) {
            r.text->setFont(DefaultFont());
            r.text->setText(r.control->currentText());
        }
    }
    for (QNHistoryCombo* combo : written)
        combo->SaveHistory(true);
    EnableButtons(false);
    // Cleared before BlockSaved is posted, so the saved rows no longer count as modified when the
    // parent reacts.
    ClearModifiedMap();
    PostToParent(QNBlockEvent::BlockSaved);
}

void QNTechnicalBlock::RevertChanges()
{
    if (IsAllFieldsHidden())
        return;
    // Edits live only in the controls until they are saved, so reading the records again discards
    // them.
    LoadValues();
}

void QNTechnicalBlock::OnSize(int cx, int)
{
    // The width is stored first, before the placing below. The height is ignored, because the rows
    // keep the y positions CreateFields gave them.
    SetWidth(cx);
    if (IsAllFieldsHidden()) {
        PlaceNotice(m_notice, 40);
        return;
    }
    StretchCaption();
    // These rows have no combo box, so their texts are stretched in either edit state, like the
    // three at the end.
    for (int row : {RowId, RowSize, RowFormat})
        StretchToRightEdge(m_rows[row].text, -1, RightMargin);
    if (IsEditable()) {
        PlaceButtons();
        for (Row& r : m_rows) {
            if (!r.control)
                continue;
            // The combo box gets its final width before the icon is placed, since the icon is
            // positioned by that control.
            StretchToRightEdge(r.control, -1, RightMargin);
            PlaceConflictIcon(r.control, nullptr, RightMargin);
        }
    } else {
        // Without editing, the texts stand in for the combo boxes and are stretched instead.
        for (Row& r : m_rows) {
            if (r.control)
                StretchToRightEdge(r.text, -1, RightMargin);
        }
    }
    for (int row : {RowPriorFileName, RowColorDepth, RowColorSpace})
        StretchToRightEdge(m_rows[row].text, -1, RightMargin);
}

void QNTechnicalBlock::OnDestroy()
{
    // A window made later starts with empty controls, so values loaded into this one must not
    // count as current.
    m_valuesCurrent = false;
    if (!IsAllFieldsHidden()) {
        for (Row& r : m_rows) {
            if (r.id == 0)
                continue;
            // The icon entry is set to null right after the delete, so nothing can reach the dead
            // label. Deleting a null icon of a row that is not shown has no effect.
            delete ConflictIcon(r.id);
            SetConflictIcon(r.id, nullptr);
            // The row number is the distance from the start of the table. The history has to be
            // saved before ClearRowPointers, which would make HistoryCombo return null, and while
            // the combo box still exists.
            if (QNHistoryCombo* combo = HistoryCombo(static_cast<int>(&r - m_rows.data())))
                combo->SaveHistory(false);
        }
    }
    ClearRowPointers();
    QNMetadataBlock::OnDestroy();
}

QString QNTechnicalBlock::OnToolTipText(QWidget* tool)
{
    for (const Row& r : m_rows) {
        // The null test matters: without it a null tool would match the first row that has no
        // control. Widgets that are not one of the combo boxes are left to the base class.
        if (r.control && r.control == tool)
            return ToolTipLabel(r.id);
    }
    return QNMetadataBlock::OnToolTipText(tool);
}
