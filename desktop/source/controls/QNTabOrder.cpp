/*
 * Rewrites a window's focus chain pair by pair, and reads it back in its current order.
 */
#include "controls/QNTabOrder.h"

#include <QWidget>

void QNTabOrder::Chain(const std::vector<QWidget*>& widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

std::vector<QWidget*> QNTabOrder::InChainOrder(QWidget* root)
{
    std::vector<QWidget*> widgets;
    if (!root)
        return widgets;
    QWidget* window = root->window();
    // The chain is a ring, so the walk ends when it comes round to the window again.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            widgets.push_back(w);
    }
    return widgets;
}
