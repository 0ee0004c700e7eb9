/*
 * Fills and changes a usage-limit record in memory. Construction ends in Reset, which looks up the
 * default type, so the data-element manager must be usable before a limit is made.
 */
#include "model/records/Limit.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/DataElementManager.h"

namespace QN {

Limit::Limit() : m_typeLabel(nullptr), m_dirty(true), m_limitId(-1)
{
    // Named with its class because a derived override cannot run while the base is under
    // construction.
    Limit::Reset();
}

Limit::~Limit() = default;

void Limit::Reset()
{
    m_dirty = true;
    m_limitId = -1;
    m_typeLabel = DataElementManager::Instance().OptionByCode("MetadataLimitType", 0);
}

// Stores the pointer alone; the option must outlive this record.
void Limit::SetTypeLabel(EnumerationOption* value)
{
    m_typeLabel = value;
    m_dirty = true;
}

void Limit::SetStartDate(const DateTime& value)
{
    m_startDate = value;
    m_dirty = true;
}

void Limit::SetStopDate(const DateTime& value)
{
    m_stopDate = value;
    m_dirty = true;
}

void Limit::SetDescription(const std::string& value)
{
    m_description = value;
    m_dirty = true;
}

void Limit::SetLimitId(long value)
{
    m_limitId = value;
    m_dirty = true;
}

} // namespace QN
