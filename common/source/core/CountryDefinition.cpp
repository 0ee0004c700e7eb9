/*
 * Builds a country definition, fetching its label text by ISO code at construction.
 */
#include "core/CountryDefinition.h"

#include "core/Xerces/XercesLabelFile.h"

namespace QN {

CountryDefinition::CountryDefinition(const std::string& iso, int dbCode)
    : m_iso(iso), m_dbCode(dbCode), m_labelText(XercesLabelFile::Instance().GetLabel(iso))
{
}

} // namespace QN
