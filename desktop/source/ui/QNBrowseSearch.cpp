/*
 * Runs a search into the shared result list and passes the hits to the image tray, or clears a
 * filled tray when nothing was found; the count is returned even without a tray.
 */
#include "ui/QNBrowseSearch.h"

#include "core/Search.h"
#include "core/SearchResultList.h"
#include "ui/QNImageTray.h"

int QNBrowseSearch::ShowResult(const QN::Search& search)
{
    SearchResultList& results = SearchResultList::Instance();
    const int found = results.Run(&search);
    QNImageTray* tray = QNImageTray::Instance();
    if (!tray)
        return found;
    if (found > 0) {
        tray->StartThumbnailLoaderForIds(results.GetImageIds());
    } else if (tray->GetTotalCount() > 0) {
        QNImageTray::StopThumbnailLoader();
        tray->Clear(true);
    }
    return found;
}
