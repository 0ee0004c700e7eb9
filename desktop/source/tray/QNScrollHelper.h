#ifndef QN_UI_QNSCROLLHELPER_H
#define QN_UI_QNSCROLLHELPER_H

#include "tray/WheelAccumulator.h"

class QScrollBar;
class QWidget;

// Vertical scrolling of windows that draw their own content (a second base of the panel):
// the panel tells its line step, content height and the widget that scrolls, hands the
// helper its scroll bar, and forwards scroll-bar actions, wheel turns and resizes:
//     AttachScrollBar(bar);                 // connects the bar's actions to OnVScroll
//     void resizeEvent(...) override { UpdateScrollInfo(); }
//     void wheelEvent(QWheelEvent* e) override { OnMouseWheel(e->angleDelta().y()); }
// Paint with ScrollPosition() subtracted from y. Page up and page down move by the line step,
// as the rest of the program's panels do.
class QNScrollHelper {
public:
    enum ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Other };

    virtual ~QNScrollHelper();

    virtual int GetLineStep() = 0;
    virtual int GetContentHeight() = 0;
    virtual QWidget* GetScrollWnd() = 0;

    // Moves by the code (thumb tracking: to trackPosition), clamped to 0 .. content - page,
    // and scrolls the window by the move.
    void OnVScroll(ScrollCode code, int trackPosition = 0);
    // Range, page and position anew from the content height and the window's height.
    void UpdateScrollInfo();
    // Wheel delta in eighths of a degree (120 a notch); nothing when there is no content.
    // Returns true.
    bool OnMouseWheel(int delta);

    // The scroll bar that shows the position (may be null); its actions are routed here.
    void AttachScrollBar(QScrollBar* bar);

    int ScrollPosition() const { return m_position; }
    int PageSize() const { return m_page; }
    bool ContentFits() const { return m_fits; }

protected:
    QNScrollHelper() = default;

private:
    void MoveTo(int position);

    bool m_fits = true;
    int m_position = 0;
    int m_page = 0;
    WheelAccumulator m_wheel;
    QScrollBar* m_bar = nullptr;
};

#endif
