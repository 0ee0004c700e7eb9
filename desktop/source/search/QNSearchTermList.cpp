/*
 * Builds the rows of search conditions, checks what the user entered and converts the rows to
 * SearchTerm objects and back. Choosing a category refills the row's field list; choosing a field
 * refills its conditions and swaps its value control to suit the field's type. IsValid judges the
 * rows by selected index, text and type, and GetTerms converts only once that check has passed, so
 * its conversions lean on it. ShowTerm runs the same two change handlers in the same order before
 * it selects anything that depends on them. Definition pointers travel as item data in the combos,
 * and the group names come from one source shared by all lists.
 */
#include "search/QNSearchTermList.h"

#include "model/definitions/CountryDefinition.h"
#include "model/values/DateTime.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "model/records/Group.h"
#include "core/ImageManager.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/values/NumberText.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"

#include "controls/QNCountryList.h"
#include "controls/ComboWidth.h"
#include "controls/ControlId.h"
#include "controls/QNAppFonts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QScrollBar>
#include <QTimeEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

namespace {

// The id ranges lie 100 apart, so the controls' ids stay distinct for rows 0 to 99; row 100's
// category would get 50100, the id of row 0's field.
constexpr int kCategoryId = 50000;
constexpr int kFieldId = 50100;
constexpr int kConditionId = 50200;
constexpr int kValueId = 50300;
// The height of a combo's dropped list below its top (the Part's "bottom").
constexpr int kDropHeight = 125;

// The classic column widths in content pixels (5 pixels apart, 5 from the edges), the least
// the columns take.
constexpr int kColumnWidths[4] = {115, 120, 90, 120};
// With the least widths the columns start at 5, 125, 250 and 345: each start is the previous start
// plus its width plus this gap, for example 5 + 115 + 5 = 125.
constexpr int kColumnGap = 5;

// Definitions are stored in combo items as plain integers, so that findData can match them by
// value. The item does not own the object: it must outlive the combo's list.
template <class T>
QVariant PointerData(T* p)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(p));
}

// The type is not checked: T must be the type that was given to PointerData. Data that is absent,
// as for a combo without a selection, converts to 0 and so gives a null pointer.
template <class T>
T* DataPointer(const QVariant& v)
{
    return reinterpret_cast<T*>(v.value<quintptr>());
}

// Selects the item holding data; item 0 when none does (nothing for an empty combo).
void SelectByData(QComboBox* combo, const QVariant& data)
{
    // An empty combo is a normal case here: the field list of a Group row has no items when
    // ShowTerm selects in it.
    if (!combo || combo->count() == 0)
        return;
    int index = combo->findData(data);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// Gives an empty list while the catalogue is not connected, so a Group row can still be built
// then; it just offers nothing to pick.
std::vector<std::string> CatalogueGroups()
{
    std::vector<std::string> names;
    if (!Database::IsConnected())
        return names;
    for (const Group* group : ImageManager::Instance().GetGroups())
        names.push_back(group->GetName());
    return names;
}

// Holds the one installed source for the whole process, created on first use. An empty function
// means that FillGroups falls back to CatalogueGroups.
QNSearchTermList::GroupSource& GroupSourceSlot()
{
    static QNSearchTermList::GroupSource source;
    return source;
}

// Whole-text checks of the typed values.
bool IsIntegerText(const std::string& text)
{
    // Since regex_match needs the whole text, either branch must cover all of it: "0" and "42"
    // pass, while "", "-5", "+5" and "007" do not.
    static const std::regex pattern("^([1-9][0-9]*)|0$");
    if (!std::regex_match(text, pattern))
        return false;
    try {
        QN::StringToInt(text); // refuses values beyond the int range
        return true;
    } catch (const std::bad_cast&) {
        return false;
    }
}

// Accepts an optional minus, digits and at most one decimal part, with a point or a comma: "-3,25"
// reads as -3.25, while ".5", "5.", "1e3" and "1.000,5" are refused. The value may be null when
// only the check is wanted; it is written only on success.
bool ReadReal(std::string text, double* value)
{
    static const std::regex pattern("^(-)?[[:digit:]]+([\\.,][[:digit:]]+)?$");
    if (!std::regex_match(text, pattern))
        return false;
    // The text is taken by value because the comma is replaced in place before the conversion:
    // "2,5" becomes "2.5".
    std::replace(text.begin(), text.end(), ',', '.');
    try {
        const double v = QN::StringToDouble(text);
        // The pattern sets no limit on the number of digits, so a conversion that ends in infinity
        // is turned down here.
        if (!std::isfinite(v))
            return false;
        if (value)
            *value = v;
        return true;
    } catch (const std::bad_cast&) {
        return false;
    }
}

} // namespace

// The order matters: the content gets its font first, because MeasureColumns takes its sizes from
// probe controls placed on it, and the widths must be known before the content is sized. setWidget
// then hands the content to the scroll area, which owns it from there on.
QNSearchTermList::QNSearchTermList(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::ClickFocus);
    // The scroll area leaves the content's size alone, so each change of rows or value boxes has
    // to resize it, which UpdateContentSize does.
    setWidgetResizable(false);
    m_content->setFont(QNAppFonts::AppDefaultFont());
    MeasureColumns();
    m_content->resize(ContentWidth(), 0);
    setWidget(m_content);
    verticalScrollBar()->setSingleStep(LineStep);
}

QNSearchTermList::~QNSearchTermList() = default;

QSize QNSearchTermList::sizeHint() const
{
    // The vertical bar is always shown and takes its width from the viewport, so it is added along
    // with both frame edges. With the least widths the columns need 345 + 120 + 5 = 470 pixels
    // before those.
    const int columns = m_left[ValueColumn] + m_width[ValueColumn] + kColumnGap;
    const int width = columns + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    return QScrollArea::sizeHint().expandedTo(QSize(width, 0));
}

// Rows already filled keep their names: the new source is asked only the next time a Group list is
// filled. An empty function brings back the default, and the returned one can be passed in again
// to restore it.
QNSearchTermList::GroupSource QNSearchTermList::SetGroupSource(GroupSource source)
{
    GroupSource previous = std::move(GroupSourceSlot());
    GroupSourceSlot() = std::move(source);
    return previous;
}

std::string QNSearchTermList::RealToText(double value)
{
    // Fixed notation writes no exponent, which ReadReal would refuse, so very large and very small
    // values become long: the largest double has 309 digits and the tiniest ones run to well over
    // 300 places. The buffer has room for both.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::string();
    return std::string(buf, r.ptr);
}

// Runs once, from the constructor, so labels or fonts that change later do not move the columns.
// The probes are hidden children of the content, so that they measure with its font, and they are
// gone when the method returns.
void QNSearchTermList::MeasureColumns()
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    QStringList texts[ColumnCount];
    texts[CategoryColumn] << QString::fromStdString(definitions.CategoryByName("NotSet")->GetLabelText());
    for (FieldDefinition* category : definitions.Definitions()) {
        if (!category || !category->IsActive())
            continue;
        texts[CategoryColumn] << QString::fromStdString(category->GetLabelText());
        // Fields are measured whether or not they are active or searchable, so the column may be
        // wider than the offered fields need, but not too narrow for one of them.
        if (const std::vector<FieldDefinition*>* fields = definitions.FieldsOfCategory(category))
            for (FieldDefinition* field : *fields)
                if (field)
                    texts[FieldColumn] << QString::fromStdString(field->GetLabelText());
    }
    for (const char* type : {"Integer", "Real", "Date", "Time", "String", "Group", "Enumeration", "Language",
                             "Country", "Boolean"})
        for (int code : SearchTerm::ConditionsForValueType(type))
            texts[ConditionColumn] << QString::fromStdString(labels.GetConditionLabel(code));
    QComboBox probe(m_content);
    probe.hide();
    m_comboHeight = probe.sizeHint().height();
    // The value column also holds the date and time editors: their digits and arrows at the
    // font in use decide its width and the rows' height as much as the combo boxes do, so
    // that the rows never need a horizontal scroll bar and no arrow is cut.
    QDateEdit dateProbe(m_content);
    dateProbe.hide();
    dateProbe.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateProbe.setDate(QDate(2000, 12, 28));
    QTimeEdit timeProbe(m_content);
    timeProbe.hide();
    timeProbe.setDisplayFormat(QStringLiteral("HH:mm:ss"));
    const QSize pickers = dateProbe.sizeHint().expandedTo(timeProbe.sizeHint());
    // The tallest need wins: with a combo of 28 and pickers of 33 pixels the row gets max(30, 36,
    // 37) = 37. RowRect, FitValueBox and the content height all build on this one figure.
    m_rowHeight = std::max({static_cast<int>(RowHeight), m_comboHeight + 8, pickers.height() + 4});
    int left = kColumnGap;
    for (int c = 0; c < ColumnCount; ++c) {
        m_left[c] = left;
        m_width[c] = std::max(kColumnWidths[c], ComboWidthFor(&probe, texts[c]));
        if (c == ValueColumn)
            m_width[c] = std::max(m_width[c], pickers.width());
        left += m_width[c] + kColumnGap;
    }
}

// Rows are placed by index alone: with 30 pixel rows, row 2 starts at 30 * 2 + 5 = 65. The result
// has the column's measured width; only FitValueBox goes beyond it.
QRect QNSearchTermList::RowRect(int row, Column column) const
{
    return QRect(m_left[column], m_rowHeight * row + 5, m_width[column], std::min(m_comboHeight, kDropHeight));
}

int QNSearchTermList::ContentWidth() const
{
    // Starts from the plain value column, so the width is right without rows too, and then follows
    // the widest value box. QRect's right() is left + width - 1, hence the + 1: a box at 345 of
    // width 120 ends at 465, which gives 470 with the gap.
    int right = m_left[ValueColumn] + m_width[ValueColumn];
    for (const Row& row : m_rows) {
        if (row.value)
            right = std::max(right, row.value->geometry().right() + 1);
        if (row.picker)
            right = std::max(right, row.picker->geometry().right() + 1);
    }
    return right + kColumnGap;
}

// Must run after the value list is filled, because the size hint of a combo depends on its items.
// It starts from RowRect each time, so a box that was wide for an earlier list shrinks again.
void QNSearchTermList::FitValueBox(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= RowCount())
        return;
    Row& row = m_rows[rowIndex];
    QRect r = RowRect(rowIndex, ValueColumn);
    if (row.value) {
        r.setWidth(std::max(r.width(), row.value->sizeHint().width()));
        row.value->setGeometry(r);
    } else if (row.picker) {
        // A date or time editor may need more height than a combo box (a larger font): it
        // takes what it needs, centred on the row, so that its digits are not cut.
        r.setWidth(std::max(r.width(), row.picker->sizeHint().width()));
        // For a combo height of 22, a picker that needs 26 and a row of 30, the height is 26 and
        // the top moves by (22 - 26) / 2 = -2, from 5 to 3 within the row. The cap at the row
        // height keeps it from growing taller than its row.
        const int height = std::min(std::max(r.height(), row.picker->sizeHint().height()), m_rowHeight);
        r.adjust(0, (r.height() - height) / 2, 0, 0);
        r.setHeight(height);
        row.picker->setGeometry(r);
    }
    UpdateContentSize();
}

QComboBox* QNSearchTermList::NewCombo(int id, const QRect& rect, bool editable)
{
    auto* combo = new QComboBox(m_content);
    ControlId::Set(combo, id);
    combo->setFont(QNAppFonts::AppDefaultFont());
    combo->setEditable(editable);
    // Without this, pressing Enter in a typing field would add the typed text to its list as an
    // item.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(8);
    combo->setGeometry(rect);
    // A child created after its parent is on screen stays hidden until it is shown explicitly, and
    // rows are added while the dialog is open.
    combo->show();
    return combo;
}

// Keeps the rule that a row has either a combo or a picker: both old controls go and both pointers
// are cleared before the new one is set. ControlsReplaced is emitted while callers still hold a
// reference into m_rows, so a slot connected to it must not add or remove rows.
void QNSearchTermList::MakeValueCombo(Row& row, int rowIndex, bool editable)
{
    delete row.value;
    delete row.picker;
    row.value = nullptr;
    row.picker = nullptr;
    row.value = NewCombo(kValueId + rowIndex, RowRect(rowIndex, ValueColumn), editable);
    emit ControlsReplaced();
}

void QNSearchTermList::MakePicker(Row& row, int rowIndex, bool timeMode)
{
    delete row.value;
    delete row.picker;
    row.value = nullptr;
    row.picker = nullptr;
    QDateTimeEdit* picker = nullptr;
    // The editor starts at the current date or time, so a Date or Time row has a value at once,
    // and IsValid then waits only for a condition.
    const DateTime now(DateTime::Now);
    if (timeMode) {
        auto* edit = new QTimeEdit(m_content);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        edit->setTime(QTime(now.GetHour(), now.GetMinute(), now.GetSecond()));
        picker = edit;
    } else {
        auto* edit = new QDateEdit(m_content);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setDate(QDate(now.GetYear(), now.GetMonth(), now.GetDay()));
        picker = edit;
    }
    ControlId::Set(picker, kValueId + rowIndex);
    picker->setFont(QNAppFonts::AppDefaultFont());
    picker->setGeometry(RowRect(rowIndex, ValueColumn));
    picker->show();
    row.picker = picker;
    // Here the size can be fitted at once, as a picker has no list to fill; for a combo the caller
    // does this after adding the items.
    FitValueBox(rowIndex);
    emit ControlsReplaced();
}

void QNSearchTermList::UpdateContentSize()
{
    m_content->resize(std::max(ContentWidth(), viewport()->width()), m_rowHeight * RowCount());
}

std::vector<QWidget*> QNSearchTermList::TabWidgets() const
{
    std::vector<QWidget*> widgets;
    for (const Row& row : m_rows) {
        widgets.push_back(row.category);
        widgets.push_back(row.field);
        widgets.push_back(row.condition);
        if (row.value)
            widgets.push_back(row.value);
        if (row.picker)
            widgets.push_back(row.picker);
    }
    return widgets;
}

// The new row's index is the count before it is appended, and its ids and position follow from
// that. The field, condition and value combos start empty; the change handlers fill them.
void QNSearchTermList::AddRow(bool relayout)
{
    const int g = RowCount();
    Row row;
    row.category = NewCombo(kCategoryId + g, RowRect(g, CategoryColumn), false);
    row.field = NewCombo(kFieldId + g, RowRect(g, FieldColumn), false);
    row.condition = NewCombo(kConditionId + g, RowRect(g, ConditionColumn), false);
    row.value = NewCombo(kValueId + g, RowRect(g, ValueColumn), false);

    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    FieldDefinition* notSet = definitions.CategoryByName("NotSet");
    row.category->addItem(QString::fromStdString(notSet->GetLabelText()), PointerData(notSet));
    for (FieldDefinition* category : definitions.Definitions()) {
        if (category->IsActive())
            row.category->addItem(QString::fromStdString(category->GetLabelText()),
                                  PointerData(category));
    }
    // Adding the first item to an empty combo selects it, so the selection is taken back to leave
    // the row blank.
    row.category->setCurrentIndex(-1);

    QComboBox* category = row.category;
    QComboBox* field = row.field;
    // The row is looked up by its combo when the signal arrives. A pointer to the Row itself could
    // not be kept, since m_rows may move its elements when it grows.
    connect(category, qOverload<int>(&QComboBox::activated), this, [this, category] {
        for (int i = 0; i < RowCount(); ++i) {
            if (m_rows[i].category == category) {
                OnCategoryChange(i);
                return;
            }
        }
    });
    connect(field, qOverload<int>(&QComboBox::activated), this, [this, field] {
        for (int i = 0; i < RowCount(); ++i) {
            if (m_rows[i].field == field) {
                OnFieldChange(i);
                return;
            }
        }
    });

    m_rows.push_back(row);
    // Without relayout the content only grows in height, enough to hold the new row; its width is
    // left for a later call with relayout.
    if (relayout)
        UpdateContentSize();
    else
        m_content->resize(m_content->width(), std::max(m_content->height(), m_rowHeight * RowCount()));
    emit ControlsReplaced();
}

// The picker or the value is null in each row, and deleting a null pointer does nothing. On an
// empty list the call removes nothing and returns false, which also ends the loop in ResetRows.
bool QNSearchTermList::RemoveLastRow(bool relayout)
{
    if (!m_rows.empty()) {
        Row row = m_rows.back();
        m_rows.pop_back();
        delete row.category;
        delete row.field;
        delete row.condition;
        delete row.value;
        delete row.picker;
    }
    if (relayout)
        UpdateContentSize();
    return !m_rows.empty();
}

void QNSearchTermList::ResetRows()
{
    while (RemoveLastRow(false)) {
    }
    AddRow(false);
    AddRow(true);
}

FieldDefinition* QNSearchTermList::SelectedDefinition(QComboBox* combo) const
{
    if (!combo || combo->currentIndex() < 0)
        return nullptr;
    return DataPointer<FieldDefinition>(combo->currentData());
}

// A Group row has no field to select, as its field list is empty and disabled, so the group name
// field stands in. The same happens for any other row without a field, which is why IsValid asks
// RowValueType instead.
FieldDefinition* QNSearchTermList::RowField(const Row& row) const
{
    if (FieldDefinition* field = SelectedDefinition(row.field))
        return field;
    return XercesDataElementManager::Instance().FieldByKey("Group", "MetadataGroupName");
}

// Gives an empty type when a row has no field and is not a Group row. IsValid refuses that type,
// so an unfinished row cannot reach GetTerms.
std::string QNSearchTermList::RowValueType(const Row& row) const
{
    if (FieldDefinition* field = SelectedDefinition(row.field))
        return field->GetFieldType();
    FieldDefinition* category = SelectedDefinition(row.category);
    if (category && category->GetCategory() == "Group")
        return "Group";
    return std::string();
}

void QNSearchTermList::FillConditions(QComboBox* combo, const std::string& valueType)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    // The condition's code is the item's data; IsValid and GetTerms read it back from there, so
    // the labels may be in any language.
    for (int code : SearchTerm::ConditionsForValueType(valueType))
        combo->addItem(QString::fromStdString(labels.GetConditionLabel(code)), code);
    // The user picks the condition; nothing is chosen for them.
    combo->setCurrentIndex(-1);
}

void QNSearchTermList::FillGroups(QComboBox* combo)
{
    const GroupSource& source = GroupSourceSlot();
    const std::vector<std::string> names = source ? source() : CatalogueGroups();
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        // The name is stored as data as well as text, because GetTerms reads it from the data and
        // ShowTerm finds the group by it.
        combo->addItem(text, text);
    }
}

// Clears everything to the right of the category, since conditions and values belong to the field
// chosen before. The conditions stay empty until a field is chosen, except for a Group row, which
// needs no field and gets its conditions and names at once.
void QNSearchTermList::OnCategoryChange(int i)
{
    if (i < 0 || i >= RowCount())
        return;
    Row& row = m_rows[i];
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    FieldDefinition* category = SelectedDefinition(row.category);
    if (!category)
        category = definitions.DefaultCategory();
    const std::vector<FieldDefinition*>* fields = definitions.FieldsOfCategory(category);

    row.condition->clear();
    MakeValueCombo(row, i, false);
    row.field->clear();

    if (category->GetCategory() == "Group") {
        row.field->setEnabled(false);
        FillConditions(row.condition, "Group");
        FillGroups(row.value);
        row.value->setCurrentIndex(-1);
        FitValueBox(i);
        return;
    }

    row.field->setEnabled(true);
    if (fields) {
        // Width and height are offered by the active state of the size field, not by their own;
        // the other fields must be both active and searchable themselves.
        const bool sizeActive =
            definitions.FieldByKey("Technical", "MetadataTechnicalSize")->IsActive();
        for (FieldDefinition* field : *fields) {
            const std::string key = field->GetLabel();
            const bool offered = (key == "MetadataTechnicalWidth" || key == "MetadataTechnicalHeight")
                                     ? sizeActive
                                     : field->IsActive() && field->IsSearch();
            if (offered)
                row.field->addItem(QString::fromStdString(field->GetLabelText()), PointerData(field));
        }
    }
    row.field->setCurrentIndex(-1);
    FitValueBox(i);
}

// Rebuilds the conditions and the value control for the chosen field, even when the same field is
// chosen again, so a value entered before is lost. It expects the category's handler to have
// filled the field list.
void QNSearchTermList::OnFieldChange(int i)
{
    if (i < 0 || i >= RowCount())
        return;
    Row& row = m_rows[i];
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    FieldDefinition* field = RowField(row);
    const std::string type = field->GetFieldType();

    row.condition->clear();
    FillConditions(row.condition, type);

    if (type == "Date" || type == "Time") {
        MakePicker(row, i, type == "Time");
        return;
    }
    const bool typed = type == "Integer" || type == "String" || type == "Real";
    // Every other type gets a fresh pick list too: a Boolean row must not keep the value list
    // of the field chosen before it.
    MakeValueCombo(row, i, typed);
    QComboBox* value = row.value;
    if (type == "Enumeration") {
        if (const auto* options = definitions.OptionsOfFieldKey(field->GetLabel())) {
            for (EnumerationOption* option : *options)
                value->addItem(QString::fromStdString(option->GetLabelText()), PointerData(option));
        }
    } else if (type == "Language") {
        for (LanguageDefinition* language : definitions.Languages())
            value->addItem(QString::fromStdString(language->GetLabelText()), PointerData(language));
    } else if (type == "Country") {
        for (CountryDefinition* country : QNCountryList::ByName())
            value->addItem(QString::fromStdString(country->GetLabelText()), PointerData(country));
    } else if (type == "Group") {
        FillGroups(value);
    }
    // No value is chosen for the user.
    value->setCurrentIndex(-1);
    if (typed)
        value->setEditText(QString());
    FitValueBox(i);
}

// A row is blank, finished or wrong, and one wrong row fails the whole list. Two blank rows give
// false because there is nothing to search for; one finished row and one blank row give true.
bool QNSearchTermList::IsValid()
{
    bool allBlank = true;
    for (const Row& row : m_rows) {
        const int c = row.category->currentIndex();
        const int f = row.field->currentIndex();
        const int o = row.condition->currentIndex();
        const std::string text = row.value ? row.value->currentText().toStdString() : std::string();
        const bool pickerHasValue =
            row.picker && (qobject_cast<QTimeEdit*>(row.picker) ? row.picker->time().isValid()
                                                                : row.picker->date().isValid());
        const std::string type = RowValueType(row);

        // Index 0 is the "not set" entry, so choosing it counts the same as having no category, as
        // long as the rest of the row is empty.
        if ((c == -1 || c == 0) && f == -1 && o == -1 && text.empty())
            continue;
        if (c == -1 || o == -1)
            return false;
        // Text fields are let through here because an empty text has a meaning with Is and IsNot;
        // the check by type below settles them.
        if (type != "String" && text.empty() && !pickerHasValue)
            return false;

        bool ok = false;
        if (type == "Date" || type == "Time") {
            ok = pickerHasValue;
        } else if (type == "String") {
            const int code = row.condition->currentData().toInt();
            ok = !text.empty() || code == SearchTerm::Is || code == SearchTerm::IsNot;
        } else if (type == "Integer") {
            ok = IsIntegerText(text);
        } else if (type == "Real") {
            ok = ReadReal(text, nullptr);
        } else if (type == "Enumeration" || type == "Language" || type == "Country" ||
                   type == "Group") {
            ok = row.value && row.value->currentIndex() >= 0;
        } else {
            // Boolean and unknown types have no value control that gives a value.
            ok = false;
        }
        if (!ok)
            return false;
        allBlank = false;
    }
    return !allBlank;
}

// The conversions below do not check again: fields, selected items and number texts are used as
// they are because IsValid has refused rows where they are missing or unreadable. A type added
// here needs its check there as well.
std::vector<SearchTerm> QNSearchTermList::GetTerms()
{
    std::vector<SearchTerm> terms;
    if (!IsValid())
        return terms;
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    for (const Row& row : m_rows) {
        const int c = row.category->currentIndex();
        if (c == -1 || c == 0)
            continue;
        FieldDefinition* category = SelectedDefinition(row.category);
        FieldDefinition* field = category->GetCategory() == "Group"
                                     ? definitions.FieldByKey("Group", "MetadataGroupName")
                                     : SelectedDefinition(row.field);
        const std::string type = field->GetFieldType();
        SearchTerm term;
        term.SetCategory(category);
        term.SetField(field);
        term.SetValueType(type);
        term.SetCondition(row.condition->currentData().toInt());
        const std::string text = row.value ? row.value->currentText().toStdString() : std::string();
        if (type == "Date") {
            const QDate d = row.picker->date();
            // Only the half that the field is about is filled: a Date term leaves the time parts
            // Unknown, and a Time term leaves the date parts Unknown.
            term.SetDateTimeValue(DateTime(d.year(), d.month(), d.day(), DateTime::Unknown,
                                           DateTime::Unknown, DateTime::Unknown));
        } else if (type == "Time") {
            const QTime t = row.picker->time();
            term.SetDateTimeValue(DateTime(DateTime::Unknown, DateTime::Unknown, DateTime::Unknown,
                                           t.hour(), t.minute(), t.second()));
        } else if (type == "String") {
            term.SetStringValue(text);
        } else if (type == "Integer") {
            term.SetIntValue(QN::StringToInt(text));
        } else if (type == "Real") {
            double value = 0.0;
            ReadReal(text, &value);
            term.SetRealValue(value);
        } else if (type == "Enumeration") {
            // Lists of definitions give their database code as the number to search for, not the
            // label or the position in the list. ShowTerm goes the opposite way, from the code to
            // the definition to the item.
            term.SetIntValue(DataPointer<EnumerationOption>(row.value->currentData())->GetDBCode());
        } else if (type == "Language") {
            term.SetIntValue(DataPointer<LanguageDefinition>(row.value->currentData())->GetDBCode());
        } else if (type == "Country") {
            term.SetIntValue(DataPointer<CountryDefinition>(row.value->currentData())->GetDBCode());
        } else if (type == "Group") {
            term.SetStringValue(row.value->currentData().toString().toStdString());
        }
        terms.push_back(term);
    }
    return terms;
}

// Works from left to right because each step fills the list the next one selects from: the
// category fills the fields, and the field fills the conditions and makes the value control.
// Selecting the condition or value earlier would be undone by the handlers.
void QNSearchTermList::ShowTerm(int i, const SearchTerm& term)
{
    if (i < 0 || i >= RowCount())
        return;
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    SelectByData(m_rows[i].category, PointerData(term.GetCategory()));
    OnCategoryChange(i);
    SelectByData(m_rows[i].field, PointerData(term.GetField()));
    OnFieldChange(i);
    Row& row = m_rows[i];
    SelectByData(row.condition, term.GetCondition());

    FieldDefinition* field = RowField(row);
    const std::string type = field->GetFieldType();
    const DateTime value = term.GetDateTimeValue();
    if (type == "Date") {
        const QDate d(value.GetYear(), value.GetMonth(), value.GetDay());
        // A term whose parts form no valid date leaves the picker at the current date it was
        // created with; the time below is treated alike.
        if (row.picker && d.isValid())
            row.picker->setDate(d);
    } else if (type == "Time") {
        const QTime t(value.GetHour(), value.GetMinute(), value.GetSecond());
        if (row.picker && t.isValid())
            row.picker->setTime(t);
    } else if (!row.value) {
        return;
    } else if (type == "String") {
        row.value->setEditText(QString::fromStdString(term.GetStringValue()));
    } else if (type == "Integer") {
        row.value->setEditText(QString::fromStdString(QN::IntToText(term.GetIntValue())));
    } else if (type == "Real") {
        // RealToText writes a point and no exponent, so the text shown here passes ReadReal when
        // the terms are read again.
        row.value->setEditText(QString::fromStdString(RealToText(term.GetRealValue())));
    } else if (type == "Enumeration") {
        SelectByData(row.value,
                     PointerData(definitions.OptionByCode(field->GetLabel(), term.GetIntValue())));
    } else if (type == "Language") {
        SelectByData(row.value, PointerData(definitions.LanguageByCode(term.GetIntValue())));
    } else if (type == "Country") {
        SelectByData(row.value, PointerData(definitions.CountryByCode(term.GetIntValue())));
    } else if (type == "Group") {
        SelectByData(row.value, QString::fromStdString(term.GetStringValue()));
    }
}

// This and the accessors below give null for a row index out of range. A value combo or picker
// should be fetched anew after a category or field change, as both handlers delete the old
// control.
QComboBox* QNSearchTermList::CategoryCombo(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[row].category : nullptr;
}

QComboBox* QNSearchTermList::FieldCombo(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[row].field : nullptr;
}

QComboBox* QNSearchTermList::OperatorCombo(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[row].condition : nullptr;
}

QComboBox* QNSearchTermList::ValueCombo(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[row].value : nullptr;
}

QDateTimeEdit* QNSearchTermList::DatePicker(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[row].picker : nullptr;
}
