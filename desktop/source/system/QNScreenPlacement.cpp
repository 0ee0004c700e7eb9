#include "system/QNScreenPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

QRect QNScreenPlacement::AvailableArea(const QRect& wanted)
{
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect QNScreenPlacement::Fit(const QRect& wanted, const QWidget* window)
{
    const QRect area = AvailableArea(wanted);
    if (area.isEmpty() || wanted.isEmpty())
        return wanted;
    // The frame around the inside: measured on a shown window, else a title bar above.
    int left = 0, top = 0, right = 0, bottom = 0;
    if (window && window->isVisible() && window->frameGeometry() != window->geometry()) {
        const QRect frame = window->frameGeometry();
        const QRect inside = window->geometry();
        left = inside.left() - frame.left();
        top = inside.top() - frame.top();
        right = frame.right() - inside.right();
        bottom = frame.bottom() - inside.bottom();
    } else {
        top = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    }
    // Never below the window's least size (it would grow past the area again).
    const QSize least = window ? window->minimumSize() : QSize(0, 0);
    const int width = std::max(least.width(), std::min(wanted.width(), area.width() - left - right));
    const int height = std::max(least.height(), std::min(wanted.height(), area.height() - top - bottom));
    QRect placed(wanted.topLeft(), QSize(std::max(1, width), std::max(1, height)));
    // Into the area: the right and bottom edges first, then the left and top ones win.
    if (placed.right() + right > area.right())
        placed.moveRight(area.right() - right);
    if (placed.bottom() + bottom > area.bottom())
        placed.moveBottom(area.bottom() - bottom);
    if (placed.left() - left < area.left())
        placed.moveLeft(area.left() + left);
    if (placed.top() - top < area.top())
        placed.moveTop(area.top() + top);
    return placed;
}
