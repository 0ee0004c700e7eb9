/*
 * Runs a search to its end and only then touches the tray, which either loads the found ids from
 * the shared result list or is emptied.
 */
#include "browse/QNBrowseSearch.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "database/Database.h"
#include "tray/QNImageTray.h"
#include "system/QNPrompt.h"
#include "search/QNSearchRunner.h"

int QNBrowseSearch::ShowResult(const QN::Search& search, QWidget* parent)
{
    SearchResultList& results = SearchResultList::Instance();
    const int found = QNSearchRunner::Run(parent, search);
    // Tested first because the cancel value shares the int with the count and must not be taken
    // for a result, which could clear the tray.
    if (found == QNSearchRunner::Cancelled)
        return found; // the tray keeps what it shows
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

void QNBrowseSearch::ReportReadFailure(QWidget* parent, const QN::QNException& e)
{
    // The connection is checked when the failure is reported, not when the read began.
    if (Database::IsConnected())
        QNPrompt::ReportException(parent, e);
    else
        QN::DebugOutput("Browse panel without catalogue: " + e.GetMessage());
}
