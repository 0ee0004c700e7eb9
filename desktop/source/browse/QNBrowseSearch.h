#ifndef QN_UI_QNBROWSESEARCH_H
#define QN_UI_QNBROWSESEARCH_H

class QWidget;

namespace QN {
class QNException;
class Search;
}

// What every browse choice (a year, a month, the radios and the selected group) does with its
// search: run it through the search result list and give the result to the tray. Found ids go
// to the tray's id-list loader; no result empties a tray that holds entries (its loader
// stopped first) and leaves an empty tray alone. Without a tray only the search runs.
// Database failures pass on to the caller. Returns the number of pictures found. The search
// runs off the window thread (QNSearchRunner; a slow one shows a progress window over parent,
// or over the active window); a cancelled one changes nothing in the tray and returns
// QNSearchRunner::Cancelled, so that the caller can put its choice back.
namespace QNBrowseSearch {
int ShowResult(const QN::Search& search, QWidget* parent = nullptr);

// A failure while a browse panel reads the catalogue: shown in a message box while a catalogue
// is open; without one (no catalogue yet) the panel stays empty and the failure only goes to
// the debug output.
void ReportReadFailure(QWidget* parent, const QN::QNException& e);
}

#endif
