#ifndef QN_CORE_SEARCHTERM_H
#define QN_CORE_SEARCHTERM_H

#include "model/values/DateTime.h"

#include <string>
#include <vector>

namespace QN {

class FieldDefinition;

// One condition of a search: a data-element category and field, a condition code and a value.
// The value lives in the slot that the value type names (int for Integer, Enumeration,
// Language and Country; real for Real; date-time for Date and Time; string for String and
// Group; bool for Boolean). The definitions belong to the data-element manager; a copy points
// to the same ones.
class SearchTerm {
public:
    // Condition codes.
    enum Condition {
        Is = 0,
        IsNot = 1,
        BelongsTo = 2,
        DoesNotBelongTo = 3,
        IsMoreThan = 4,
        IsLessThan = 5,
        IsMoreThanOrEqualTo = 6,
        IsLessThanOrEqualTo = 7,
        BeginsWith = 8,
        EndsWith = 9,
        Contains = 10,
        DoesNotContain = 11
    };

    // No category or field (null), condition Is, value type "Error", empty string, int -1,
    // real -1.0, false, every date-time part unknown.
    SearchTerm();
    SearchTerm(const SearchTerm& other) = default;
    SearchTerm& operator=(const SearchTerm& other) = default;
    virtual ~SearchTerm();

    FieldDefinition* GetCategory() const { return m_category; }
    void SetCategory(FieldDefinition* category) { m_category = category; }
    FieldDefinition* GetField() const { return m_field; }
    void SetField(FieldDefinition* field) { m_field = field; }
    int GetCondition() const { return m_condition; }
    void SetCondition(int condition) { m_condition = condition; }

    std::string GetValueType() const { return m_valueType; }
    void SetValueType(const std::string& valueType) { m_valueType = valueType; }

    const std::string& GetStringValue() const { return m_stringValue; }
    void SetStringValue(const std::string& value) { m_stringValue = value; }
    int GetIntValue() const { return m_intValue; }
    void SetIntValue(int value) { m_intValue = value; }
    double GetRealValue() const { return m_realValue; }
    void SetRealValue(double value) { m_realValue = value; }
    bool GetBoolValue() const { return m_boolValue; }
    void SetBoolValue(bool value) { m_boolValue = value; }
    DateTime GetDateTimeValue() const { return m_dateTimeValue; }
    void SetDateTimeValue(const DateTime& value) { m_dateTimeValue = value; }

    // The conditions offered for a value type, in the order the search dialogs list them;
    // empty for a name that is no value type.
    static std::vector<int> ConditionsForValueType(const std::string& valueType);

private:
    FieldDefinition* m_category;
    FieldDefinition* m_field;
    int m_condition;
    std::string m_valueType;
    std::string m_stringValue;
    int m_intValue;
    double m_realValue;
    bool m_boolValue;
    DateTime m_dateTimeValue;
};

} // namespace QN

using QN::SearchTerm;

#endif
