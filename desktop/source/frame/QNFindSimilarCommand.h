#ifndef QN_UI_QNFINDSIMILARCOMMAND_H
#define QN_UI_QNFINDSIMILARCOMMAND_H

#include <vector>

class QWidget;
class QNSimilarGroupsWindow;

// "Find similar pictures": asks for the pictures and the closeness, groups them on a worker
// behind a progress window with Cancel, and shows the groups in the image tray one by one
// (QNSimilarGroupsWindow). Nothing found says so in a box.
class QNFindSimilarCommand {
public:
    // The window of the groups (owned by its parent, deleted when closed), or null when the
    // user cancelled or nothing was found.
    static QNSimilarGroupsWindow* Run(QWidget* parent);

    // The grouping on a worker thread while the progress window runs; empty when cancelled.
    // Failures reach the caller as on the calling thread.
    static std::vector<std::vector<long>> FindWithProgress(QWidget* parent, const std::vector<long>& seeds,
                                                           int distance, bool& cancelled);
};

#endif
