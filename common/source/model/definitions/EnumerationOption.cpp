/*
 * Builds one option of an enumerated field and looks up its label text once, at construction.
 */
#include "model/definitions/EnumerationOption.h"

#include "model/definitions/LabelProvider.h"

namespace QN {

// A label provider must be registered before the first option is built, as GetLabel throws without
// one. Label texts that change later do not reach m_labelText.
EnumerationOption::EnumerationOption(const std::string& type, int dbCode, const std::string& xmlValue,
                                     const std::string& label, const std::string& extension,
                                     const std::string& extraData, bool canCompress, bool canSetQuality)
    : m_type(type), m_dbCode(dbCode), m_xmlValue(xmlValue), m_label(label), m_extension(extension),
      m_extraData(extraData), m_canCompress(canCompress), m_canSetQuality(canSetQuality),
      m_labelText(LabelProvider::GetLabel(label))
{
}

} // namespace QN
