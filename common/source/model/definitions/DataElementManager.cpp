/*
 * Holds one process-wide function pointer through which Instance reaches the manager, so
 * SetProvider must have run before the first call of Instance, which throws otherwise.
 */
#include "model/definitions/DataElementManager.h"

#include "model/exceptions/QNException.h"

#include <atomic>

namespace QN {

namespace {
std::atomic<DataElementManager::Provider>& Slot()
{
    // A function-local static is initialised on first use, so a provider may register even while
    // other files' statics are still being set up.
    static std::atomic<DataElementManager::Provider> provider{nullptr};
    return provider;
}
} // namespace

DataElementManager& DataElementManager::Instance()
{
    const Provider provider = Slot().load();
    if (!provider)
        QN_THROW_CORE(1, "No data-element definitions");
    return provider();
}

void DataElementManager::SetProvider(Provider provider)
{
    Slot().store(provider);
}

} // namespace QN
