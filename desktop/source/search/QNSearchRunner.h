#ifndef QN_UI_QNSEARCHRUNNER_H
#define QN_UI_QNSEARCHRUNNER_H

#include <functional>

class QWidget;
class QNProgressWnd;

namespace QN {
class Search;
}

// Runs a catalogue search of the windows through the process-wide search result list, with
// the statement on a worker thread so that the windows go on painting. A search that has not
// finished after a moment shows a progress window over parent (modal: the windows below it
// take no input) whose Cancel button (control id QNProgressWnd::CancelCommand), Esc or close
// stops the statement.
//
//     const int found = QNSearchRunner::Run(this, search);
//     if (found < 0) return;               // cancelled: nothing changed but the list
//
// Answers the number of pictures found (the list holds their ids, as SearchResultList::Run
// leaves them), or Cancelled when the user stopped the search (the list is then empty). A
// failing search passes on as SearchResultList::Run lets it (QNDatabaseException), on the
// calling thread. Only one search runs at a time: a search asked for while one runs (from an
// event the progress window let through) is refused as Cancelled.
class QNSearchRunner {
public:
    static constexpr int Cancelled = -1;

    static int Run(QWidget* parent, const QN::Search& search);

    // How long a search runs before the progress window shows (300 ms unless a test sets it).
    static void SetProgressDelay(int milliseconds);
    // Called with the progress window once it is shown (tests press its Cancel); none by
    // default. Returns the previous one.
    using ProgressShown = std::function<void(QNProgressWnd* progress)>;
    static ProgressShown SetProgressShownHandler(ProgressShown handler);
};

#endif
