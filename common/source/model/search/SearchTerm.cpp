/*
 * Sets up an empty search condition and tells which comparisons suit a value type.
 */
#include "model/search/SearchTerm.h"

namespace QN {

// "Error" matches no branch of ConditionsForValueType, so an unfilled term offers no conditions.
SearchTerm::SearchTerm()
    : m_category(nullptr), m_field(nullptr), m_condition(Is), m_valueType("Error"),
      m_intValue(-1), m_realValue(-1.0), m_boolValue(false), m_dateTimeValue(DateTime::Unknown)
{
}

SearchTerm::~SearchTerm() = default;

// Names must match exactly, including case.
std::vector<int> SearchTerm::ConditionsForValueType(const std::string& valueType)
{
    if (valueType == "Integer" || valueType == "Real" || valueType == "Date" || valueType == "Time")
        return {Is, IsNot, IsMoreThan, IsMoreThanOrEqualTo, IsLessThan, IsLessThanOrEqualTo};
    if (valueType == "String")
        return {Is, IsNot, BeginsWith, EndsWith, Contains, DoesNotContain};
    if (valueType == "Group")
        return {BelongsTo, DoesNotBelongTo};
    if (valueType == "Enumeration" || valueType == "Language" || valueType == "Country")
        return {Is, IsNot};
    // Is alone suffices: "is not true" can be asked as "is false".
    if (valueType == "Boolean")
        return {Is};
    return {};
}

} // namespace QN
