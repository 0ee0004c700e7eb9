/*
 * Stores a country's codes and looks up its label once, on construction.
 */
#include "model/CountryDefinition.h"

#include "model/LabelProvider.h"

namespace QN {

CountryDefinition::CountryDefinition(const std::string& iso, int dbCode)
    : m_iso(iso), m_dbCode(dbCode), m_labelText(LabelProvider::GetLabel(iso))
{
}

} // namespace QN
