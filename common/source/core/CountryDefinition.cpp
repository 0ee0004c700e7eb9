#include "core/CountryDefinition.h"

namespace QN {

CountryDefinition::CountryDefinition(const std::string& iso, int dbCode)
    : m_iso(iso), m_dbCode(dbCode), m_labelText(iso)
{
}

} // namespace QN
