/*
 * Passes label look-ups to one process-wide function, which SetProvider must have stored before
 * the first call of GetLabel.
 */
#include "model/definitions/LabelProvider.h"

#include "model/exceptions/QNException.h"

#include <atomic>

namespace QN {

namespace {
std::atomic<LabelProvider::Provider>& Slot()
{
    // Atomic, so that one thread may register the provider while another looks up a label.
    static std::atomic<LabelProvider::Provider> provider{nullptr};
    return provider;
}
} // namespace

std::string LabelProvider::GetLabel(const std::string& key)
{
    const Provider provider = Slot().load();
    if (!provider)
        QN_THROW_CORE(1, "No label texts");
    return provider(key);
}

void LabelProvider::SetProvider(Provider provider)
{
    Slot().store(provider);
}

} // namespace QN
