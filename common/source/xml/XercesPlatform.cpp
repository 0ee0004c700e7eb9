#include "xml/XercesPlatform.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLException.hpp>

#include <atomic>
#include <mutex>

namespace QN {

namespace {
std::atomic<bool> g_started{false};
std::mutex g_startMutex;
} // namespace

void InitializeXmlPlatform()
{
    if (g_started.load())
        return;
    std::lock_guard<std::mutex> lock(g_startMutex);
    if (g_started.load())
        return;
    try {
        xercesc::XMLPlatformUtils::Initialize();
        // The profile files and their grammars are local: a file that names a grammar or an
        // entity by a network address must not make the program contact that host (or wait
        // for it). Without a net accessor such an address fails like a missing file.
        delete xercesc::XMLPlatformUtils::fgNetAccessor;
        xercesc::XMLPlatformUtils::fgNetAccessor = nullptr;
    } catch (const xercesc::XMLException&) {
        // Nothing to report to: the first store's load fails with its own diagnostic.
    }
    g_started.store(true);
}

bool IsXmlPlatformInitialized()
{
    return g_started.load();
}

} // namespace QN
