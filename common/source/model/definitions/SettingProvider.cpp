/*
 * Passes setting look-ups to one process-wide function, which SetProvider must have stored before
 * the first call of GetString.
 */
#include "model/definitions/SettingProvider.h"

#include "model/exceptions/QNException.h"

#include <atomic>

namespace QN {

namespace {
std::atomic<SettingProvider::Provider>& Slot()
{
    // Atomic, so that one thread may register the provider while another reads a setting.
    static std::atomic<SettingProvider::Provider> provider{nullptr};
    return provider;
}
} // namespace

std::string SettingProvider::GetString(const std::string& key)
{
    const Provider provider = Slot().load();
    if (!provider)
        QN_THROW_CORE(1, "No settings");
    return provider(key);
}

void SettingProvider::SetProvider(Provider provider)
{
    Slot().store(provider);
}

} // namespace QN
