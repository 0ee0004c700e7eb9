#ifndef QN_TESTS_SEARCH_SEARCHTESTSUPPORT_H
#define QN_TESTS_SEARCH_SEARCHTESTSUPPORT_H

// The suite works in a copy of the shipped profile (the whole run's working folder): the
// definitions, labels and the saved-search and element-collection files come from there.

#include "model/exceptions/DebugSink.h"
#include "model/definitions/FieldDefinition.h"
#include "model/exceptions/QNException.h"
#include "model/search/SearchTerm.h"
#include "xml/XercesDataElementManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SearchTest {

namespace fs = std::filesystem;

// The working folder of the run, holding the shipped profile.
const fs::path& ProfileDir();

// A term on the category and field of the shipped definitions, with the field's value type.
inline SearchTerm Term(const std::string& category, const std::string& fieldKey, int condition)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    SearchTerm t;
    t.SetCategory(d.CategoryByName(category));
    t.SetField(d.FieldByKey(category, fieldKey));
    EXPECT_NE(t.GetField(), d.DefaultField()) << category << "/" << fieldKey;
    t.SetValueType(t.GetField()->GetFieldType());
    t.SetCondition(condition);
    return t;
}

inline SearchTerm TextTerm(const std::string& category, const std::string& fieldKey, int condition,
                           const std::string& value)
{
    SearchTerm t = Term(category, fieldKey, condition);
    t.SetStringValue(value);
    return t;
}

inline SearchTerm IntTerm(const std::string& category, const std::string& fieldKey, int condition,
                          int value)
{
    SearchTerm t = Term(category, fieldKey, condition);
    t.SetIntValue(value);
    return t;
}

// Collects the debug lines written while it lives.
class DebugCapture {
public:
    DebugCapture()
    {
        m_old = QN::SetDebugSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~DebugCapture() { QN::SetDebugSink(m_old); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    QN::DebugSinkFunction m_old;
    std::vector<std::string> m_lines;
};

// Runs f; the code and message of the QNException it raises (-1 and "" for none).
template <class F>
std::pair<int, std::string> Failure(F f)
{
    try {
        f();
    } catch (const QN::QNException& e) {
        return {e.GetCode(), e.GetMessage()};
    }
    return {-1, std::string()};
}

} // namespace SearchTest

#endif
