/*
 * A per-thread count of live charges decides which one touches the shared budget.
 */
#include "picture/DecodeCharge.h"

#include "picture/DecodeBudget.h"

namespace {

thread_local int t_charges = 0;

} // namespace

DecodeCharge::DecodeCharge(std::int64_t bytes, const std::string& what)
{
    if (t_charges == 0) {
        // When this throws, no destructor runs, so the count must not have risen yet.
        DecodeBudget::Instance().Acquire(bytes, what);
        m_bytes = bytes;
        m_outer = true;
    }
    ++t_charges;
}

DecodeCharge::~DecodeCharge()
{
    --t_charges;
    if (m_outer)
        DecodeBudget::Instance().Release(m_bytes);
}

bool DecodeCharge::ThreadIsCharged()
{
    return t_charges > 0;
}
