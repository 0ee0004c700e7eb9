#include "core/ProcessObjects.h"

#include "core/ImageManager.h"
#include "core/Search.h"
#include "database/Database.h"

namespace QN {

// The image-manager mutex lives here so that every program using ImageManager links this
// file and so runs its static initialisation. Never destroyed: it must outlive the manager.
std::recursive_mutex& ImageManager::ImageManagerMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

void ProcessObjects::BuildStatics()
{
    Database::Mutex();
    ImageManager::ImageManagerMutex();
    Search::GetLastSearch();
}

namespace {

const bool g_staticsBuilt = (ProcessObjects::BuildStatics(), true);

} // namespace

} // namespace QN
