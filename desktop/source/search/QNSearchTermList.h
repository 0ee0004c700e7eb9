#ifndef QN_UI_QNSEARCHTERMLIST_H
#define QN_UI_QNSEARCHTERMLIST_H

#include "model/search/SearchTerm.h"

#include <QRect>
#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QWidget;

namespace QN {
class FieldDefinition;
}

// The rows of conditions of the advanced search: per row a category, a field of it, a
// condition and a value. The value control follows the field's value type: a combo the user
// types into (Integer, String, Real), a pick list (Enumeration, Language, Country, Group and
// rows without a field yet) or a date or time editor (Date, Time). Rows are 30 pixels apart
// on a content widget that scrolls vertically.
//
// Control ids (ControlId) of row i: category 50000 + i, field 50100 + i, condition 50200 + i,
// value 50300 + i (the combo or the date-time editor, whichever the row shows).
class QNSearchTermList : public QScrollArea {
    Q_OBJECT

public:
    // The smallest row: rows are as high as a combo box of the list's font needs, plus 8.
    static constexpr int RowHeight = 30;
    static constexpr int LineStep = 10;

    explicit QNSearchTermList(QWidget* parent = nullptr);
    ~QNSearchTermList() override;

    // As wide as the four columns need (the rows scroll up and down; a value box that a long
    // list widens scrolls sideways).
    QSize sizeHint() const override;

    // Appends an empty row: the category list offers "not set" and every active category.
    // With relayout the content size follows at once.
    void AddRow(bool relayout);
    // Deletes the last row; true while rows remain.
    bool RemoveLastRow(bool relayout);
    // Removes every row and adds two empty ones.
    void ResetRows();
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    // True when at least one row is filled and every row is blank or filled correctly.
    bool IsValid();
    // The terms of the filled rows in row order; empty when IsValid is false.
    std::vector<SearchTerm> GetTerms();
    // Sets the row from a term (category, field, condition and value).
    void ShowTerm(int row, const SearchTerm& term);

    // What a user's choice in the category or field column runs (a program's selection does
    // not; ShowTerm calls them itself).
    void OnCategoryChange(int row);
    void OnFieldChange(int row);

    // The controls of a row; ValueCombo is null while the row shows a date-time editor and
    // DatePicker null while it shows a combo.
    QComboBox* CategoryCombo(int row) const;
    QComboBox* FieldCombo(int row) const;
    QComboBox* OperatorCombo(int row) const;
    QComboBox* ValueCombo(int row) const;
    QDateTimeEdit* DatePicker(int row) const;
    // The controls of every row in placement order (category, field, condition, value).
    std::vector<QWidget*> TabWidgets() const;

signals:
    // Rows were added or a value control was replaced: the Tab order needs putting back.
    void ControlsReplaced();

public:

    // The group names the Group rows offer, in the order shown. By default the groups of the
    // image manager (none while the catalogue is not connected); tests may install another
    // source. Returns the previous source.
    using GroupSource = std::function<std::vector<std::string>()>;
    static GroupSource SetGroupSource(GroupSource source);

    // The text a real value is shown with: the shortest fixed-point decimal that reads back
    // as the same number, so that it passes the row's own check again.
    static std::string RealToText(double value);

private:
    struct Row {
        QComboBox* category = nullptr;
        QComboBox* field = nullptr;
        QComboBox* condition = nullptr;
        QComboBox* value = nullptr;
        QDateTimeEdit* picker = nullptr;
    };

    // The columns: category, field, condition, value.
    enum Column { CategoryColumn, FieldColumn, ConditionColumn, ValueColumn, ColumnCount };
    // Sizes the columns for every text they may show (every active category, every field,
    // every condition) and the rows for the combo boxes' height, in the list's font.
    void MeasureColumns();
    QRect RowRect(int row, Column column) const;
    // A value box as wide as its items need (the column's width at the least); the content
    // widens with it and scrolls.
    void FitValueBox(int rowIndex);
    int ContentWidth() const;
    QComboBox* NewCombo(int id, const QRect& rect, bool editable);
    // Replaces the row's value control by a combo (pick list or typing field).
    void MakeValueCombo(Row& row, int rowIndex, bool editable);
    // Replaces the row's value control by a date or a time editor.
    void MakePicker(Row& row, int rowIndex, bool timeMode);
    void FillConditions(QComboBox* combo, const std::string& valueType);
    void FillGroups(QComboBox* combo);
    void UpdateContentSize();
    QN::FieldDefinition* SelectedDefinition(QComboBox* combo) const;
    QN::FieldDefinition* RowField(const Row& row) const;
    std::string RowValueType(const Row& row) const;

    QWidget* m_content;
    std::vector<Row> m_rows;
    int m_left[ColumnCount] = {5, 125, 250, 345};
    int m_width[ColumnCount] = {115, 120, 90, 120};
    int m_rowHeight = RowHeight;
    int m_comboHeight = 22;
};

#endif
