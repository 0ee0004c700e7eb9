#include "core/ProcessObjects.h"

#include "core/ImageManager.h"
#include "model/search/Search.h"
#include "database/Database.h"

namespace QN {

// The image-manager mutex lives here so that every program using ImageManager links this
// file and so runs its static initialisation. It is the database mutex itself: picture
// operations run inside catalogue transactions and catalogue reads run under the manager, so
// two locks would be taken in both orders by different threads (a transaction on the window's
// thread, a tray loader or import worker under the manager) and could deadlock.
std::recursive_mutex& ImageManager::ImageManagerMutex() { return Database::Mutex(); }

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
