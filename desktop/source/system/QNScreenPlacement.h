#ifndef QN_UI_QNSCREENPLACEMENT_H
#define QN_UI_QNSCREENPLACEMENT_H

#include <QRect>

class QWidget;

// Where a top-level window goes: a stored or default rectangle (the window's inside, as
// setGeometry takes it) moved and, when it must be, shrunk so that the window with its title
// bar and borders lies inside the available area of the screen it is mostly on (the primary
// screen when none). Panels and docks of the desktop stay uncovered.
class QNScreenPlacement {
public:
    // The rectangle to give setGeometry; window, when given, tells its least size and, once
    // it has been shown, the size of its frame (before that the style's title bar height is
    // assumed).
    static QRect Fit(const QRect& wanted, const QWidget* window = nullptr);
    // The available area of the screen that Fit uses for the rectangle.
    static QRect AvailableArea(const QRect& wanted);
};

#endif
