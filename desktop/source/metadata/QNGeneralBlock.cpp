/*
 * Shows and edits the general fields of the selected pictures, one row per field. CreateFields
 * builds a label, a read-only text and an edit control for each active field; a row without a
 * control is one that is not shown. LoadValues compares the records and fills both views of each
 * row, and user edits mark the row's id as modified. OnSave writes only marked rows, to every
 * record, with the date and time last because their entries can be refused. The row index ties
 * m_rows to the record helpers, while the control id ties a row to its modified mark and conflict
 * icon.
 */
#include "metadata/QNGeneralBlock.h"

#include "core/ParallelSlices.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "model/records/ImageRecord.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/QNCountryList.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "text/NumberConversion.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNDigitEdit.h"
#include "system/QNPrompt.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/RecentCountries.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <string>

using QN::EnumerationOption;
using QN::FieldDefinition;

namespace {

const char* const Category = "General";

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Combo items carry the address of their option or country as an integer. Nothing checks the type
// on the way back, so the caller has to name the type that the row's combo was filled with. An
// empty variant gives null.
template <class T>
T* PointerOf(const QVariant& data)
{
    return reinterpret_cast<T*>(data.value<quintptr>());
}

// The row is an index into m_rows, not a control id. A row that is not an option row gives null,
// which PointerText turns into an empty text.
EnumerationOption* RecordOption(const ImageRecord& r, int row)
{
    switch (row) {
    case QNGeneralBlock::RowLight: return r.GetLightLabel();
    case QNGeneralBlock::RowSeason: return r.GetSeasonLabel();
    case QNGeneralBlock::RowColor: return r.GetColorLabel();
    case QNGeneralBlock::RowTexture: return r.GetTextureLabel();
    default: return nullptr;
    }
}

void SetRecordOption(ImageRecord& r, int row, EnumerationOption* option)
{
    switch (row) {
    case QNGeneralBlock::RowLight: r.SetLightLabel(option); break;
    case QNGeneralBlock::RowSeason: r.SetSeasonLabel(option); break;
    case QNGeneralBlock::RowColor: r.SetColorLabel(option); break;
    case QNGeneralBlock::RowTexture: r.SetTextureLabel(option); break;
    default: break;
    }
}

// A new number row needs a case here and in SetRecordNumber. Without them the row would show 0 for
// every record, and saving it would change nothing.
double RecordNumber(const ImageRecord& r, int row)
{
    switch (row) {
    case QNGeneralBlock::RowLatitude: return r.GetLatitude();
    case QNGeneralBlock::RowLongitude: return r.GetLongitude();
    case QNGeneralBlock::RowAltitude: return r.GetAltitude();
    case QNGeneralBlock::RowDirection: return r.GetDirection();
    case QNGeneralBlock::RowIncline: return r.GetIncline();
    default: return 0;
    }
}

void SetRecordNumber(ImageRecord& r, int row, double value)
{
    switch (row) {
    case QNGeneralBlock::RowLatitude: r.SetLatitude(value); break;
    case QNGeneralBlock::RowLongitude: r.SetLongitude(value); break;
    case QNGeneralBlock::RowAltitude: r.SetAltitude(value); break;
    case QNGeneralBlock::RowDirection: r.SetDirection(value); break;
    case QNGeneralBlock::RowIncline: r.SetIncline(value); break;
    default: break;
    }
}

// The pointer a row of one record shows (option or country), compared by identity.
const void* RecordPointer(const ImageRecord& r, int row)
{
    // The country has its own getter and is tested first, because RecordOption answers null for
    // its row and all records would then seem to share an empty country.
    if (row == QNGeneralBlock::RowCountry)
        return r.GetCreationCountryLabel();
    return RecordOption(r, row);
}

QString PointerText(int row, const void* pointer)
{
    if (!pointer)
        return QString();
    // The void pointer has lost its type, so the row alone decides the cast. It must be the same
    // row that RecordPointer was asked for.
    if (row == QNGeneralBlock::RowCountry)
        return QString::fromStdString(static_cast<const CountryDefinition*>(pointer)->GetLabelText());
    return QString::fromStdString(static_cast<const EnumerationOption*>(pointer)->GetLabelText());
}

} // namespace

// The rows are listed in the order of the row indexes, since the code reaches them by position, as
// in m_rows[RowDate]. The kind decides which control a row gets and how it is compared and saved.
// Date and time have no tooltip key and so fall through to the base class in OnToolTipText.
QNGeneralBlock::QNGeneralBlock(QWidget* parent)
    : QNMetadataBlock(225, Label("UIBlockCaptionGeneral"), true, parent),
      m_rows{{{"MetadataGeneralLight", LightId, Kind::Option, "UIToolTipGeneralLight"},
              {"MetadataGeneralSeason", SeasonId, Kind::Option, "UIToolTipGeneralSeason"},
              {"MetadataGeneralColor", ColorId, Kind::Option, "UIToolTipGeneralColor"},
              {"MetadataGeneralTexture", TextureId, Kind::Option, "UIToolTipGeneralTexture"},
              {"MetadataGeneralCreationCountry", CountryId, Kind::Country,
               "UIToolTipGeneralCreationCountry"},
              {"MetadataGeneralLatitude", LatitudeId, Kind::Number, "UIToolTipGeneralLatitude"},
              {"MetadataGeneralLongitude", LongitudeId, Kind::Number, "UIToolTipGeneralLongitude"},
              {"MetadataGeneralAltitude", AltitudeId, Kind::Number, "UIToolTipGeneralAltitude"},
              {"MetadataGeneralDirection", DirectionId, Kind::Number, "UIToolTipGeneralDirection"},
              {"MetadataGeneralIncline", InclineId, Kind::Number, "UIToolTipGeneralIncline"},
              {"MetadataGeneralCreationDate", DateId, Kind::Date, nullptr},
              {"MetadataGeneralCreationTime", TimeId, Kind::Time, nullptr}}}
{
}

QNGeneralBlock::~QNGeneralBlock() = default;

void QNGeneralBlock::SetRecords(std::vector<ImageRecord*> records)
{
    // Nulls are dropped here because the loading and saving code dereferences each entry without a
    // test. The block keeps plain pointers and deletes none, so the records must outlive their use
    // here. The controls still show the earlier values until LoadValues runs.
    records.erase(std::remove(records.begin(), records.end(), nullptr), records.end());
    m_records = std::move(records);
}

int QNGeneralBlock::RowId(int row)
{
    // The table repeats the ids given to m_rows in the constructor, in the same order, so a new
    // row belongs in both. An index outside the table gives 0.
    static const int ids[RowCount] = {LightId,    SeasonId,    ColorId,  TextureId,
                                      CountryId,  LatitudeId,  LongitudeId, AltitudeId,
                                      DirectionId, InclineId,  DateId,   TimeId};
    return row >= 0 && row < RowCount ? ids[row] : 0;
}

QComboBox* QNGeneralBlock::RowCombo(int row) const
{
    // The cast gives null both for a row of another kind and for a field that is not shown, whose
    // control is null. The row index itself is not checked.
    return qobject_cast<QComboBox*>(m_rows[row].control);
}

QLineEdit* QNGeneralBlock::RowEdit(int row) const
{
    return qobject_cast<QLineEdit*>(m_rows[row].control);
}

QNDateTimeCtrl* QNGeneralBlock::DateControl() const
{
    return qobject_cast<QNDateTimeCtrl*>(m_rows[RowDate].control);
}

QNDateTimeCtrl* QNGeneralBlock::TimeControl() const
{
    return qobject_cast<QNDateTimeCtrl*>(m_rows[RowTime].control);
}

// Reads the number at the start of the text and ignores what follows it; text without one gives 0.
// For " -12,5 m" the comma becomes a point, the space is skipped, the sign is noted, 12.5 is read
// up to the next space, and the answer is -12.5.
double QNGeneralBlock::ParseNumber(const QString& text)
{
    std::string s = text.toStdString();
    std::replace(s.begin(), s.end(), ',', '.');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no plus sign. The test after it
    // then also turns down a second sign, so "--5" gives 0.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Only a decimal number: digits or a point come first (no "inf", "nan" or hexadecimal).
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.'))
        return 0;
    double value = 0;
    // from_chars does not depend on the locale, so the point works everywhere. A lone point or a
    // number too large for a double, such as 1e999, reports an error and gives 0.
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

// Builds the widgets of one row at the given top. The field must exist, since it is used without a
// test; CreateFields calls this only for rows that passed its check. The label is shown at once,
// but the text and the control stay hidden until ApplyEditable chooses between them.
void QNGeneralBlock::CreateRow(Row& row, int top)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    FieldDefinition* field = elements.FieldByKey(Category, row.key);
    QWidget* window = Window();

    row.label = new QLabel(QString::fromStdString(field->GetLabelText()), window);
    row.label->setGeometry(LabelRect(top));
    row.label->setFont(DefaultFont());
    row.label->show();

    auto makeText = [&] {
        row.text = new QLabel(window);
        row.text->setGeometry(ValueRect(top));
        row.text->setFont(DefaultFont());
        row.text->hide();
    };

    switch (row.kind) {
    case Kind::Option:
    case Kind::Country: {
        makeText();
        auto* combo = new QComboBox(window);
        combo->setEditable(false);
        // StrongFocus takes the focus by Tab or click but not by the mouse wheel.
        combo->setFocusPolicy(Qt::StrongFocus);
        if (row.kind == Kind::Option) {
            // A field without an option list leaves the combo empty. Each item carries its
            // option's address, by which LoadValues selects it and OnSave reads it back.
            if (const std::vector<EnumerationOption*>* options = elements.OptionsOfField(field))
                for (EnumerationOption* option : *options)
                    if (option)
                        combo->addItem(QString::fromStdString(option->GetLabelText()),
                                       ItemPointerData(option));
        } else {
            for (CountryDefinition* country : QNCountryList::ByName())
                if (country)
                    combo->addItem(QString::fromStdString(country->GetLabelText()),
                                   ItemPointerData(country));
            InsertRecentCountries(combo, 1, false);
        }
        const int id = row.id;
        // The activated signal comes only from a choice by the user, so the selection that
        // LoadValues makes in code does not mark the row as modified.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id] { OnFieldChanged(id); });
        row.control = combo;
        break;
    }
    case Kind::Number: {
        makeText();
        auto* edit = new QLineEdit(window);
        edit->setFrame(true);
        const int id = row.id;
        // For the same reason this is textEdited and not textChanged, which setText and clear
        // would also trigger.
        connect(edit, &QLineEdit::textEdited, this, [this, id] { OnFieldChanged(id); });
        row.control = edit;
        break;
    }
    case Kind::Date:
    case Kind::Time: {
        const bool time = row.kind == Kind::Time;
        row.help = new QLabel(Label(time ? "UIBlockFieldHelpHHMMSS" : "UIBlockFieldHelpDDMMYYYY"), window);
        row.help->setFont(DefaultFont());
        row.help->setGeometry(300, top, 70, RowHeight());
        row.help->show();
        makeText();
        auto* control = new QNDateTimeCtrl;
        control->Create(window, ValueRect(top), row.id, time);
        control->SetValidator(
            [this](int part, QNDateTimeCtrl& c) { return OnValidateDateTimePart(part, c); });
        const int id = row.id;
        connect(control, &QNDateTimeCtrl::Changed, this, [this, id](int) { OnFieldChanged(id); });
        control->hide();
        row.control = control;
        // Create has already received the window, the place and the id, so the common steps after
        // the switch are left out for this control.
        return;
    }
    }
    ControlId::Set(row.control, row.id);
    row.control->setGeometry(ValueRect(top));
    row.control->setFont(DefaultFont());
    // OnToolTipText finds the row by comparing controls, so row.control has to be set before this
    // call.
    row.control->setToolTip(OnToolTipText(row.control));
    row.control->hide();
}

// Answers the top for whatever follows the rows. With a row step of 20, three shown fields
// starting at 30 take the tops 30, 50 and 70, and the answer is 90. Fields that are not shown take
// no space.
int QNGeneralBlock::CreateFields(int top)
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    SetAllFieldsHidden(AreAllFieldsHidden(elements.CategoryByName(Category)));
    // In this state there are no rows and no buttons, only the notice. That is why saving,
    // reverting, applying the edit state and resizing each test IsAllFieldsHidden before they do
    // anything else.
    if (IsAllFieldsHidden()) {
        m_notice = new QLabel(Label("UIBlockFieldAllHidden"), Window());
        m_notice->setFont(DefaultFont());
        m_notice->setGeometry(40, top, 260, RowHeight());
        m_notice->show();
        return top + RowStep();
    }
    CreateButtons(false);
    // A missing field may come back as null or as the manager's default field, and both count as
    // not shown, like an inactive one. The controls of such rows stay null, which the other
    // methods test.
    auto shown = [&](const Row& row) {
        FieldDefinition* field = elements.FieldByKey(Category, row.key);
        return field && field != elements.DefaultField() && field->IsActive() ? field : nullptr;
    };
    // The labels of all shown rows are gathered and fitted before the first CreateRow, because
    // each row takes its places from LabelRect and ValueRect as it is built.
    QStringList labels;
    for (const Row& row : m_rows)
        if (FieldDefinition* field = shown(row))
            labels << QString::fromStdString(field->GetLabelText());
    FitLabelColumn(labels);
    for (Row& row : m_rows) {
        if (!shown(row))
            continue;
        CreateRow(row, top);
        top += RowStep();
    }
    // A conflict icon for every field that has a control, at the left edge until the first
    // layout places it.
    for (int id = LightId; id <= InclineId; ++id) {
        // The loop counts through control ids, not row indexes, so the ids from LightId to
        // InclineId have to be consecutive. An id without a control gets a null icon, and users of
        // ConflictIcon test for that.
        QWidget* control = nullptr;
        for (const Row& row : m_rows)
            if (row.id == id)
                control = row.control;
        if (control) {
            const QRect r = control->geometry();
            SetConflictIcon(id, MakeConflictIconStatic(QRect(0, r.top(), 0, r.height())));
        } else {
            SetConflictIcon(id, nullptr);
        }
    }
    return top;
}

void QNGeneralBlock::OnFieldChanged(int id) { FieldChanged(id); }

// Marks a row whose records differ. The icon may be missing, but the tooltip tool is added all the
// same. LoadValues takes both away again before it judges the row anew.
void QNGeneralBlock::ShowConflict(int id)
{
    if (QLabel* icon = ConflictIcon(id))
        icon->show();
    AddConflictTool(id, Label("UIBlockFieldConflictingValues"));
}

void QNGeneralBlock::ShowTextValue(Row& row, const QString& text, bool multiple)
{
    if (!row.text)
        return;
    row.text->setText(text);
    // Italics set the multiple-values text apart from a real value that happens to read the same.
    // The font is set on each call, so a row returns to the normal font once its values agree.
    row.text->setFont(multiple ? ItalicFont() : DefaultFont());
}

namespace {

// The three parts a date (day, month, year) or time (hour, minute, second) row shows, in the
// order of the date and time control's fields.
void PartsOf(const DateTime& v, bool time, int out[3])
{
    out[0] = time ? v.GetHour() : v.GetDay();
    out[1] = time ? v.GetMinute() : v.GetMonth();
    out[2] = time ? v.GetSecond() : v.GetYear();
}

} // namespace

// Needs at least one record, which LoadValues makes sure of. The flags matter only for several
// records; a single one is shown as it is.
void QNGeneralBlock::LoadDateTimeRow(Row& row, const bool partMixed[3], bool textMixed)
{
    auto* control = qobject_cast<QNDateTimeCtrl*>(row.control);
    if (!control || !row.text)
        return;
    const bool time = row.kind == Kind::Time;
    const DateTime& v = m_records.front()->GetCreationDateTime();
    if (m_records.size() == 1) {
        ShowTextValue(row, QString::fromStdString(time ? v.GetTimeText() : v.GetDateText()), false);
        control->SetValue(v);
    } else {
        // The control gets the first record's value and learns which parts the others do not
        // share. For 5 March 2020 and 5 April 2020 only the month is flagged, so the day and the
        // year count as shared.
        control->SetSharedParts(v, partMixed);
        // Read-only: the shared text, or the multiple-values text when the values differ.
        if (!textMixed)
            ShowTextValue(row, QString::fromStdString(time ? v.GetTimeText() : v.GetDateText()), false);
        else
            ShowTextValue(row, Label("UIBlockElementMultipleValues"), true);
        if (control->HasMixedValues())
            ShowConflict(row.id);
    }
    // Filling the control is not an edit. ComposeEdited reads the modified state of each part, so
    // it has to start clear.
    control->ClearModified();
}

// Fills every shown row from the records and so discards unsaved edits; reverting and
// ApplyEditable both rely on that. It first finds out which rows are mixed, then sets the texts
// and controls, and last clears the modified marks and reports the block as reverted. Without
// records it leaves everything as it is.
void QNGeneralBlock::LoadValues()
{
    if (m_records.empty())
        return;
    const QString multipleText = Label("UIBlockElementMultipleValues");

    // One pass over the records compares every shown row with the first record on the stored
    // fields; a row leaves the pass once it is known to be mixed. The date and time rows
    // compare their parts (for the control) and their texts; equal parts give equal texts, so a
    // text is made only for a record whose parts differ.
    const ImageRecord& front = *m_records.front();
    std::array<bool, RowCount> mixed{};
    // Holds the indexes of the rows that still agree; only the first openCount entries count. Date
    // and time rows are left out, as they are compared part by part below.
    std::array<int, RowCount> open{};
    int openCount = 0;
    for (int index = 0; index < RowCount; ++index) {
        const Row& row = m_rows[index];
        if (row.control && row.text && row.kind != Kind::Date && row.kind != Kind::Time)
            open[openCount++] = index;
    }
    struct DatePass {
        bool shown;
        bool time;
        int first[3];
        std::string firstText;
        bool partMixed[3] = {false, false, false};
        bool textMixed = false;
        // A row that is not shown counts as done from the start, so it costs nothing in the pass
        // and cannot keep it running.
        bool Done() const { return !shown || (textMixed && partMixed[0] && partMixed[1] && partMixed[2]); }
    };
    DatePass dates[2];
    for (int d = 0; d < 2; ++d) {
        const Row& row = m_rows[d == 0 ? RowDate : RowTime];
        DatePass& pass = dates[d];
        pass.shown = row.control && row.text;
        pass.time = d == 1;
        PartsOf(front.GetCreationDateTime(), pass.time, pass.first);
        if (pass.shown && m_records.size() > 1)
            pass.firstText = pass.time ? front.GetCreationDateTime().GetTimeText()
                                       : front.GetCreationDateTime().GetDateText();
    }
    // A large selection is compared in slices on several threads, each from the first record
    // on its own; what the slices found is joined. The first record is compared too: a number
    // that is not equal to itself shows as mixed.
    struct SlicePass {
        std::array<bool, RowCount> mixed{};
        DatePass dates[2];
    };
    // There is one result per slice, made before the threads start. Each slice writes only to its
    // own element, so the comparison needs no lock.
    std::vector<SlicePass> slices(ParallelSlices::Count(m_records.size()));
    ParallelSlices::Run(m_records.size(), [&](std::size_t slice, std::size_t begin, std::size_t end) {
        SlicePass& found = slices[slice];
        // The copies bring along the first record's parts and text, with all mixed flags still
        // false.
        found.dates[0] = dates[0];
        found.dates[1] = dates[1];
        std::array<int, RowCount> sliceOpen = open;
        int sliceOpenCount = openCount;
        for (std::size_t at = begin;
             at < end && (sliceOpenCount > 0 || !found.dates[0].Done() || !found.dates[1].Done()); ++at) {
            const ImageRecord& r = *m_records[at];
            for (int i = 0; i < sliceOpenCount;) {
                const int index = sliceOpen[i];
                const bool same = m_rows[index].kind == Kind::Number
                                      ? RecordNumber(r, index) == RecordNumber(front, index)
                                      : RecordPointer(r, index) == RecordPointer(front, index);
                if (same) {
                    ++i;
                } else {
                    found.mixed[index] = true;
                    // The last open row moves into the freed place, and i stays put so that this
                    // row is compared next. With rows 0, 1 and 4 open, a difference in row 0
                    // leaves 4 and 1, and row 4 follows.
                    sliceOpen[i] = sliceOpen[--sliceOpenCount];
                }
            }
            for (DatePass& pass : found.dates) {
                if (pass.Done())
                    continue;
                const DateTime& v = r.GetCreationDateTime();
                int parts[3];
                PartsOf(v, pass.time, parts);
                bool differs = false;
                for (int p = 0; p < 3; ++p)
                    if (parts[p] != pass.first[p]) {
                        pass.partMixed[p] = true;
                        differs = true;
                    }
                // The text is compared as well because different parts need not give different
                // texts. Once the texts are known to differ, no more are made.
                if (differs && !pass.textMixed)
                    pass.textMixed = (pass.time ? v.GetTimeText() : v.GetDateText()) != pass.firstText;
            }
        }
    });
    // A difference found in one slice is enough to make the row or part mixed for the whole
    // selection.
    for (const SlicePass& found : slices) {
        for (int index = 0; index < RowCount; ++index)
            mixed[index] = mixed[index] || found.mixed[index];
        for (int d = 0; d < 2; ++d) {
            for (int p = 0; p < 3; ++p)
                dates[d].partMixed[p] = dates[d].partMixed[p] || found.dates[d].partMixed[p];
            dates[d].textMixed = dates[d].textMixed || found.dates[d].textMixed;
        }
    }

    for (int index = 0; index < RowCount; ++index) {
        Row& row = m_rows[index];
        if (!row.control || !row.text)
            continue;
        // Marks from an earlier load go first, since the row may no longer be mixed; a mixed row
        // gets them again below.
        if (QLabel* icon = ConflictIcon(row.id))
            icon->hide();
        RemoveTool(row.id);
        switch (row.kind) {
        case Kind::Option:
        case Kind::Country: {
            auto* combo = static_cast<QComboBox*>(row.control);
            const void* first = RecordPointer(front, index);
            if (!mixed[index]) {
                ShowTextValue(row, PointerText(index, first), false);
                SelectComboItemByData(combo, ItemPointerData(first), true);
            } else {
                ShowTextValue(row, multipleText, true);
                // With no item selected, OnSave has nothing to write for this combo, so a mixed
                // row keeps the separate value of each record until the user picks one.
                combo->setCurrentIndex(-1);
                ShowConflict(row.id);
            }
            break;
        }
        case Kind::Number: {
            auto* edit = static_cast<QLineEdit*>(row.control);
            if (!mixed[index]) {
                const QString text = QString::fromStdString(DoubleToString(RecordNumber(front, index)));
                ShowTextValue(row, text, false);
                edit->setText(text);
            } else {
                ShowTextValue(row, multipleText, true);
                // The empty field is not saved as 0 by itself: clearing it in code leaves the row
                // unmarked, and OnSave passes over unmarked rows.
                edit->clear();
                ShowConflict(row.id);
            }
            edit->setCursorPosition(0);
            break;
        }
        case Kind::Date:
        case Kind::Time: {
            const DatePass& pass = dates[row.kind == Kind::Time ? 1 : 0];
            LoadDateTimeRow(row, pass.partMixed, pass.textMixed);
            break;
        }
        }
    }
    // The marks are cleared only after all controls are filled, so the block ends in a state
    // without edits before it says so to its parent.
    ClearModifiedMap();
    PostToParent(QNBlockEvent::BlockReverted);
    EnableButtons(false);
}

// Puts the edited parts into a value that already holds one record's date and time, and leaves the
// other parts alone. If only the month is edited to 04, 5 March 2020 becomes 5 April 2020 and 17
// August 2019 becomes 17 April 2019. On false the value may be partly changed, so callers pass a
// copy.
bool QNGeneralBlock::ComposeEdited(const QNDateTimeCtrl& control, DateTime& value)
{
    // Each edited part comes from its own field: a part that the shown values do not share is
    // empty, so the control's composed value would not be a date of its own.
    const QNDigitEdit* fields[3] = {control.FirstField(), control.SecondField(), control.ThirdField()};
    const bool edited[3] = {control.IsDayOrHourModified(), control.IsMonthOrMinuteModified(),
                            control.IsYearOrSecondModified()};
    const int parts[3] = {control.GetDayOrHour(), control.GetMonthOrMinute(), control.GetYearOrSecond()};
    const bool time = control.IsTimeMode();
    for (int i = 0; i < 3; ++i) {
        if (!edited[i])
            continue;
        const QString text = fields[i]->text();
        // The year, third field of a date, is checked with a width of 4 and every other part with
        // 2. Parts that were not edited are not checked, as they may be empty.
        if (!QNDateTimeCtrl::MatchesDigits(text, (!time && i == 2) ? 4 : 2))
            return false;
        if (time) {
            if (i == 0)
                value.SetHour(parts[0]);
            else if (i == 1)
                value.SetMinute(parts[1]);
            else
                value.SetSecond(parts[2]);
        } else {
            if (i == 0)
                value.SetDay(parts[0]);
            else if (i == 1)
                value.SetMonth(parts[1]);
            else
                value.SetYear(parts[2]);
        }
    }
    return true;
}

// Accepts a part only if it gives a valid value for every selected record, because the same entry
// goes into each of them. A day of 31 has to fit the month of each picture, not just that of the
// first.
bool QNGeneralBlock::OnValidateDateTimePart(int part, QNDateTimeCtrl& control)
{
    for (const ImageRecord* r : m_records) {
        DateTime copy = r->GetCreationDateTime();
        // Parts edited earlier go in first, so the new part is judged together with them and not
        // against the stored month or year.
        if (!ComposeEdited(control, copy))
            return false;
        switch (part) {
        case 0: copy.SetDay(control.GetDayOrHour()); break;
        case 1: copy.SetMonth(control.GetMonthOrMinute()); break;
        case 2: copy.SetYear(control.GetYearOrSecond()); break;
        // The time parts are numbered from the second back to the hour, against the order of the
        // fields: part 3 is read from the third field and part 5 from the first.
        case 3: copy.SetSecond(control.GetYearOrSecond()); break;
        case 4: copy.SetMinute(control.GetMonthOrMinute()); break;
        case 5: copy.SetHour(control.GetDayOrHour()); break;
        default: continue;
        }
        if (!copy.IsValid())
            return false;
    }
    return true;
}

// Writes an edited date or time to all records or to none: every new value is made and checked
// before the first is stored. False means only that the block went away while the error box was
// open. A refused entry answers true, after the control has gone back to the stored values.
bool QNGeneralBlock::SaveDateTimeRow(Row& row)
{
    auto* control = qobject_cast<QNDateTimeCtrl*>(row.control);
    if (!control || !IsModified(row.id))
        return true;
    // The entry is checked here too: a click on Save takes no focus from the field, so the
    // check of a field being left may not have run.
    std::vector<DateTime> values;
    bool valid = !control->HasInvalidField();
    for (const ImageRecord* r : m_records) {
        DateTime copy = r->GetCreationDateTime();
        if (!ComposeEdited(*control, copy) || !copy.IsValid())
            valid = false;
        // A value is added even for a refused record, which keeps the list in step with m_records.
        values.push_back(copy);
    }
    if (!valid) {
        {
            // The scope covers just the box. A refresh asked for meanwhile is queued when the
            // scope closes and cannot run before this handler returns, so the controls can still
            // be refilled below.
            QNBlockModalScope scope(this);
            QNPrompt::Error(Window(), Label(row.kind == Kind::Time ? "UIBlockFieldInvalidCreationTime"
                                                                    : "UIBlockFieldInvalidCreationDate"));
            if (scope.Gone())
                return false;
        }
        std::vector<DateTime> stored;
        for (const ImageRecord* r : m_records)
            stored.push_back(r->GetCreationDateTime());
        control->SetValues(stored);
        if (control->HasMixedValues())
            ShowConflict(row.id);
    } else {
        for (size_t i = 0; i < m_records.size(); ++i)
            m_records[i]->SetCreationDateTime(values[i]);
    }
    control->ClearModified();
    return true;
}

// Gives each modified row's value to all records, so an edit in a mixed row makes them equal,
// while unmodified rows keep their differences. The date goes before the time, and each starts
// from the records as they then stand, so edits to both are combined.
void QNGeneralBlock::OnSave()
{
    if (IsAllFieldsHidden())
        return;
    static const int order[] = {RowLight,    RowSeason,   RowColor,     RowTexture, RowLatitude,
                                RowLongitude, RowAltitude, RowDirection, RowIncline, RowCountry};
    for (ImageRecord* r : m_records) {
        for (const int index : order) {
            const Row& row = m_rows[index];
            if (!row.control || !IsModified(row.id))
                continue;
            if (row.kind == Kind::Option) {
                auto* combo = static_cast<QComboBox*>(row.control);
                // A combo without a selection has no pointer to store, so the record keeps its
                // value.
                if (combo->currentIndex() >= 0)
                    SetRecordOption(*r, index, PointerOf<EnumerationOption>(combo->currentData()));
            } else if (row.kind == Kind::Number) {
                // The text is read leniently: an emptied field or one without a number stores 0.
                SetRecordNumber(*r, index, ParseNumber(static_cast<QLineEdit*>(row.control)->text()));
            } else if (row.kind == Kind::Country) {
                auto* combo = static_cast<QComboBox*>(row.control);
                if (combo->currentIndex() >= 0) {
                    CountryDefinition* country = PointerOf<CountryDefinition>(combo->currentData());
                    r->SetCreationCountryLabel(country);
                    RememberRecentCountry(country);
                }
            }
        }
    }
    // A refused entry shows a box; the block may be gone when it closes.
    if (!SaveDateTimeRow(m_rows[RowDate]) || !SaveDateTimeRow(m_rows[RowTime]))
        return;
    // Reached only while the block still exists; after a false answer above, these calls would
    // touch a block or window that is gone.
    EnableButtons(false);
    ClearModifiedMap();
    PostToParent(QNBlockEvent::BlockSaved);
}

void QNGeneralBlock::OnRevertButton()
{
    if (!IsAllFieldsHidden())
        LoadValues();
}

void QNGeneralBlock::ApplyEditable()
{
    if (IsAllFieldsHidden())
        return;
    // The values are loaded before the views are switched, so the text and the control hold the
    // same state whichever is shown. Unsaved edits are lost here.
    LoadValues();
    for (Row& row : m_rows)
        ShowEditOrText(row.control, row.text, nullptr);
    ShowButtons(IsEditable());
}

// Lays out only the widgets in use: controls, buttons and conflict icons when editable, otherwise
// the read-only texts. Rows that are not shown have null pointers and are skipped.
void QNGeneralBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    if (IsAllFieldsHidden()) {
        PlaceNotice(m_notice, 40);
        return;
    }
    StretchCaption();
    if (IsEditable()) {
        PlaceButtons();
        for (Row& row : m_rows) {
            if (!row.control)
                continue;
            // The date and time controls keep their own width; the help text stands beside them.
            if (row.kind != Kind::Date && row.kind != Kind::Time)
                StretchToRightEdge(row.control, -1, RightMargin);
            else
                PlaceBeside(row.control, row.help);
            // The icon is placed from its control, so the control must have its final size first.
            PlaceConflictIcon(row.control, nullptr, RightMargin);
        }
    } else {
        for (Row& row : m_rows) {
            if (row.text && row.kind != Kind::Date && row.kind != Kind::Time)
                StretchToRightEdge(row.text, -1, RightMargin);
            else if (row.text) {
                // A date or time text keeps at least ValueWidth and grows only when it needs more,
                // as the multiple-values text may. The help text is placed afterwards, beside the
                // new width.
                row.text->resize(std::max(ValueWidth, NeededWidth(row.text)), RowHeight());
                PlaceBeside(row.text, row.help);
            }
        }
    }
}

// Only forgets the widgets, which were created in the block's window, and deletes none. With the
// pointers null, the row accessors and the tests on row.control treat every row as not shown.
void QNGeneralBlock::OnDestroy()
{
    for (Row& row : m_rows) {
        row.label = nullptr;
        row.text = nullptr;
        row.control = nullptr;
        row.help = nullptr;
    }
    m_notice = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNGeneralBlock::OnToolTipText(QWidget* tool)
{
    if (tool) {
        // Controls with a tooltip key are answered here; all other tools, and null, go to the base
        // class.
        for (const Row& row : m_rows)
            if (row.control == tool && row.toolTipKey)
                return Label(row.toolTipKey);
    }
    return QNMetadataBlock::OnToolTipText(tool);
}
