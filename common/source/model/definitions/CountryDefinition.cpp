/*
 * Copies the label text at construction, so GetLabelText never asks LabelProvider again.
 */
#include "model/definitions/CountryDefinition.h"

#include "model/definitions/LabelProvider.h"

namespace QN {

CountryDefinition::CountryDefinition(const std::string& iso, int dbCode)
    : m_iso(iso), m_dbCode(dbCode), m_labelText(LabelProvider::GetLabel(iso))
{
}

} // namespace QN
