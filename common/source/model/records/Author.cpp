/*
 * Adds three plain texts to AddressRecord; setters store without comparing, then raise the
 * inherited dirty flag through MarkDirty.
 */
#include "model/records/Author.h"

namespace QN {

Author::Author() = default;

Author::~Author() = default;

void Author::SetTitle(const std::string& value)
{
    m_title = value;
    MarkDirty();
}

void Author::SetEmail(const std::string& value)
{
    m_email = value;
    MarkDirty();
}

void Author::SetPhone(const std::string& value)
{
    m_phone = value;
    MarkDirty();
}

} // namespace QN
