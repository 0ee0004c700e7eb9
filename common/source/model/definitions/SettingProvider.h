#ifndef QN_CORE_SETTINGPROVIDER_H
#define QN_CORE_SETTINGPROVIDER_H

#include <string>

namespace QN {

// A string setting of the configuration file (the configuration store), for the
// records and definitions that need one without depending on the XML stores: the store
// registers itself as the provider. QNCoreException 1 when no provider is registered.
class SettingProvider {
public:
    static std::string GetString(const std::string& key);
    using Provider = std::string (*)(const std::string& key);
    static void SetProvider(Provider provider);
};

} // namespace QN

using QN::SettingProvider;

#endif
