/*
 * Keeps a rectangle as two Point values and works out its signed extent from them on demand.
 */
#ifndef QN_CORE_RECTANGLE_H
#define QN_CORE_RECTANGLE_H

#include "model/values/Point.h"

// Two corners, in no particular order: width and height are signed differences.
class Rectangle {
public:
    Rectangle() = default;
    Rectangle(int x1, int y1, int x2, int y2) : m_first(x1, y1), m_second(x2, y2) {}
    Rectangle(const Rectangle&) = default;
    Rectangle& operator=(const Rectangle&) = default;
    virtual ~Rectangle() = default;

    int GetX1() const { return m_first.GetX(); }
    int GetY1() const { return m_first.GetY(); }
    int GetX2() const { return m_second.GetX(); }
    int GetY2() const { return m_second.GetY(); }
    // Corners (10, 5) and (4, 20) give width 4 - 10 = -6 and height 20 - 5 = 15.
    int GetWidth() const { return GetX2() - GetX1(); }
    int GetHeight() const { return GetY2() - GetY1(); }

private:
    Point m_first;
    Point m_second;
};

#endif
