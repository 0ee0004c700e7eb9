/*
 * Keeps one vertical pixel position for a window and moves the window's contents and the attached
 * scroll bar to match it. Bar actions and wheel turns both go through OnVScroll to MoveTo, which
 * clamps the target, while UpdateScrollInfo works out page and range anew when sizes change. It
 * has to run before any scrolling, because MoveTo limits the position by the page stored there.
 */
#include "tray/QNScrollHelper.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

QNScrollHelper::~QNScrollHelper() = default;

void QNScrollHelper::AttachScrollBar(QScrollBar* bar)
{
    m_bar = bar;
    if (!bar)
        return;
    // The signal arrives before the bar takes over its new value, so the slider position set at
    // the end decides where the bar lands. The bar is the connection's context, so the connection
    // ends with it.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnVScroll(LineUp); break;
        case QAbstractSlider::SliderSingleStepAdd: OnVScroll(LineDown); break;
        case QAbstractSlider::SliderPageStepSub: OnVScroll(PageUp); break;
        case QAbstractSlider::SliderPageStepAdd: OnVScroll(PageDown); break;
        case QAbstractSlider::SliderMove: OnVScroll(ThumbTrack, bar->sliderPosition()); break;
        default: break;
        }
        // The slider follows the helper, not its own step sizes.
        bar->setSliderPosition(m_position);
    });
}

void QNScrollHelper::OnVScroll(ScrollCode code, int trackPosition)
{
    int target = m_position;
    switch (code) {
    case LineUp:
    case PageUp: target -= GetLineStep(); break;
    case LineDown:
    case PageDown: target += GetLineStep(); break;
    case ThumbTrack: target = trackPosition; break;
    default: return;
    }
    MoveTo(target);
}

void QNScrollHelper::MoveTo(int position)
{
    const int limit = std::max(0, GetContentHeight() - m_page);
    position = std::clamp(position, 0, limit);
    const int move = position - m_position;
    if (move == 0)
        return;
    m_position = position;
    if (m_bar)
        m_bar->setValue(position);
    // A growing position shifts the pixels up: from 100 to 140 the window scrolls by -40.
    if (QWidget* w = GetScrollWnd())
        w->scroll(0, -move);
}

void QNScrollHelper::UpdateScrollInfo()
{
    const int content = GetContentHeight();
    QWidget* w = GetScrollWnd();
    const int client = w ? w->height() : 0;
    m_fits = client >= content;
    if (m_fits) {
        m_page = 0;
        m_position = 0;
    } else {
        m_page = client;
        m_position = std::min(m_position, content - client);
    }
    // Range before value, since setValue clamps to the range in force: content 1000 in a window
    // 300 high gives 0 to 700.
    if (m_bar) {
        m_bar->setRange(0, m_fits ? 0 : content - m_page);
        m_bar->setPageStep(m_page);
        m_bar->setSingleStep(std::max(1, GetLineStep()));
        m_bar->setValue(m_position);
    }
}

bool QNScrollHelper::OnMouseWheel(int delta)
{
    if (GetContentHeight() == 0)
        return true;
    const int lines = m_wheel.Take(delta, QApplication::wheelScrollLines());
    for (int i = 0; i < std::abs(lines); ++i)
        OnVScroll(lines < 0 ? LineDown : LineUp);
    return true;
}
