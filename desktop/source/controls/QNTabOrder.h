#ifndef QN_UI_QNTABORDER_H
#define QN_UI_QNTABORDER_H

#include <vector>

class QWidget;

// Tab order helpers. Qt appends a control to its window's focus chain when it is made, so
// controls made later (a page built when its tab opens, a row's value box replaced) come
// after the buttons made earlier; these put the chain back in the order of the placement.
class QNTabOrder {
public:
    // Makes each widget follow the one before it (null entries are skipped).
    static void Chain(const std::vector<QWidget*>& widgets);
    // The widgets below (not including) root that Tab can reach, in the order of the window's
    // focus chain now: those with Tab focus and without a focus proxy.
    static std::vector<QWidget*> InChainOrder(QWidget* root);
};

#endif
