/*
 * Holds one usage record and its change flag. Construction takes the default medium and language
 * from the data-element manager, so that manager must be usable first; the setters then replace
 * single values and raise the flag, even for an equal value.
 */
#include "model/records/Usage.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/definitions/DataElementManager.h"

namespace QN {

Usage::Usage()
    : m_mediaLabel(DataElementManager::Instance().OptionByCode("MetadataUsageMedia", 0)),
      m_languageLabel(DataElementManager::Instance().LanguageByCode(0)),
      m_dirty(true),
      m_usageId(-1)
{
}

Usage::~Usage() = default;

void Usage::SetUsageDateTime(const DateTime& value)
{
    m_usageDateTime = value;
    m_dirty = true;
}

void Usage::SetUsername(const std::string& value)
{
    m_username = value;
    m_dirty = true;
}

void Usage::SetMethod(const std::string& value)
{
    m_method = value;
    m_dirty = true;
}

void Usage::SetMediaLabel(EnumerationOption* value)
{
    m_mediaLabel = value;
    m_dirty = true;
}

void Usage::SetLanguageLabel(LanguageDefinition* value)
{
    m_languageLabel = value;
    m_dirty = true;
}

// Raises the flag too, so after a save the id has to be set before SetDirty(false).
void Usage::SetUsageId(long value)
{
    m_usageId = value;
    m_dirty = true;
}

} // namespace QN
