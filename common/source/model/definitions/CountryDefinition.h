#ifndef QN_CORE_COUNTRYDEFINITION_H
#define QN_CORE_COUNTRYDEFINITION_H

#include <string>

namespace QN {

// A country (ISO 3166-1 alpha-2 code) of the data-element file.
class CountryDefinition {
public:
    CountryDefinition(const std::string& iso, int dbCode);

    std::string GetISO() const { return m_iso; }
    int GetDBCode() const { return m_dbCode; }
    std::string GetLabelText() const { return m_labelText; }

private:
    std::string m_iso;
    int m_dbCode;
    std::string m_labelText;
};

} // namespace QN

using QN::CountryDefinition;

#endif
