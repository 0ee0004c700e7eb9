/*
 * Stores the contact texts beside the inherited address; setting an equal value still marks the
 * record dirty through the base class.
 */
#include "model/records/Company.h"

namespace QN {

Company::Company() = default;

Company::~Company() = default;

void Company::SetContactName(const std::string& value)
{
    m_contactName = value;
    MarkDirty();
}

void Company::SetContactEmail(const std::string& value)
{
    m_contactEmail = value;
    MarkDirty();
}

void Company::SetContactPhone(const std::string& value)
{
    m_contactPhone = value;
    MarkDirty();
}

} // namespace QN
