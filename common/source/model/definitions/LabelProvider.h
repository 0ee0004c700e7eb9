#ifndef QN_CORE_LABELPROVIDER_H
#define QN_CORE_LABELPROVIDER_H

#include <string>

namespace QN {

// The text of a label key in the user interface's language (the label file's store), for the
// records and definitions that need one without depending on the XML stores: the store
// registers itself as the provider. QNCoreException 1 when no provider is registered.
class LabelProvider {
public:
    static std::string GetLabel(const std::string& key);
    using Provider = std::string (*)(const std::string& key);
    static void SetProvider(Provider provider);
};

} // namespace QN

using QN::LabelProvider;

#endif
