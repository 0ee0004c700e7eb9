/*
 * Keeps its own dirty flag and row id, without AddressRecord; a new group is dirty before any
 * setter runs.
 */
#include "model/records/Group.h"

namespace QN {

Group::Group()
    : m_dirty(true),
      m_groupId(-1)
{
}

Group::~Group() = default;

void Group::SetName(const std::string& value)
{
    m_name = value;
    m_dirty = true;
}

void Group::SetDescription(const std::string& value)
{
    m_description = value;
    m_dirty = true;
}

void Group::SetGroupId(long value)
{
    m_groupId = value;
    m_dirty = true;
}

} // namespace QN
