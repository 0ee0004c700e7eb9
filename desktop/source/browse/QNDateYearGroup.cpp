/*
 * Holds one year of the date list: its month counts, its total and the widgets that show them.
 * AddMonth() must be called for all months before CreateControls(), which makes the widgets once
 * from what was collected. State changes alter icon, color and visibility at once but move
 * nothing; the owner asks GetHeight() and calls Layout() afterwards. The static functions turn a
 * control id back into its year.
 */
#include "browse/QNDateYearGroup.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "controls/QNCaptionStatic.h"
#include "browse/QNMonthBar.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kBarTop = QNDateYearGroup::CollapsedHeight;

// The year icons, drawn here: an open triangle for an expanded year, a closed one pointing
// right for a collapsed year, a grey question mark for the year that is not set.
QPixmap YearIcon(int resource)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the shape is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    if (resource == QNDateYearGroup::IconNotSet) {
        p.setBrush(QColor(196, 196, 196));
        p.setPen(QColor(128, 128, 128));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(64, 64, 64));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        return pixmap;
    }
    QPainterPath path;
    if (resource == QNDateYearGroup::IconExpanded) {
        path.moveTo(3, 5);
        path.lineTo(13, 5);
        path.lineTo(8, 11);
    } else {
        path.moveTo(5, 3);
        path.lineTo(11, 8);
        path.lineTo(5, 13);
    }
    path.closeSubpath();
    p.setBrush(QColor(0, 0, 128));
    p.drawPath(path);
    return pixmap;
}

} // namespace

// Icon id 43020 gives 2020 and 43999 the year not set. Years above LastNarrowYear have a range of
// their own, from LateIconBaseId. The result is -1 for other ids.
int QNDateYearGroup::YearOfIconId(int id)
{
    if (id == IconLastId)
        return NotSetYear;
    if (id >= IconBaseId && id < IconLastId)
        return id - IconBaseId;
    if (id > LateIconBaseId + LastNarrowYear && id < LateIconBaseId + NotSetYear)
        return id - LateIconBaseId;
    return -1;
}

int QNDateYearGroup::YearOfCaptionId(int id)
{
    if (id == CaptionLastId)
        return NotSetYear;
    if (id >= CaptionBaseId && id < CaptionLastId)
        return id - CaptionBaseId;
    // Both ends are excluded: years up to LastNarrowYear use the first range, and the year not set
    // has its own id.
    if (id > LateCaptionBaseId + LastNarrowYear && id < LateCaptionBaseId + NotSetYear)
        return id - LateCaptionBaseId;
    return -1;
}

QNDateYearGroup::QNDateYearGroup(int year) : m_year(year) {}

// The widgets are also children of the parent given to CreateControls(), so the group must be
// destroyed before that parent or they would be deleted twice.
QNDateYearGroup::~QNDateYearGroup()
{
    for (QNMonthBar* bar : m_bars)
        delete bar;
    delete m_caption;
    delete m_icon;
}

void QNDateYearGroup::AddMonth(int month, unsigned count)
{
    m_months.push_back({month, count});
    m_total += count;
}

// Call it once: a second call would add the bars again and lose the first caption and icon. The
// scale is the same for all years, so bars can be compared between years.
void QNDateYearGroup::CreateControls(QWidget* parent, unsigned scale)
{
    const QFont font = QNAppFonts::AppDefaultFont();
    for (const MonthCount& m : m_months) {
        auto* bar = new QNMonthBar(m_year, m.month, m.count, scale, parent);
        bar->hide();
        m_bars.push_back(bar);
    }
    QString text;
    // Both values go into one arg() call, so a percent sign in the label text is not taken for a
    // place marker.
    if (m_year == NotSetYear)
        text = QStringLiteral("%1 - %2")
                   .arg(LabelText(XercesLabelFile::Instance().GetLabel("UIBrowseModeNotSet")),
                        QString::number(m_total));
    else
        text = QStringLiteral("%1 - %2").arg(m_year).arg(m_total);
    m_caption = new QNCaptionStatic(text, parent);
    ControlId::Set(m_caption, CaptionId(m_year));
    m_caption->setFont(font);
    m_caption->SetTextColor(Qt::black);
    m_caption->setCursor(Qt::ArrowCursor);
    m_caption->show();
    m_icon = new QLabel(parent);
    ControlId::Set(m_icon, IconId(m_year));
    SetIcon(m_year == NotSetYear ? IconNotSet : IconCollapsed);
    m_icon->show();
}

// Searches by month number, not position; null when the year has no such bar, as with 13 in a year
// whose months are all set.
QNMonthBar* QNDateYearGroup::Bar(int month) const
{
    for (QNMonthBar* bar : m_bars)
        if (bar->Month() == month)
            return bar;
    return nullptr;
}

void QNDateYearGroup::SetIcon(int resource)
{
    m_iconResource = resource;
    if (m_icon)
        m_icon->setPixmap(YearIcon(resource));
}

void QNDateYearGroup::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    // The year not set keeps its question mark in either state.
    if (m_year != NotSetYear)
        SetIcon(expanded ? IconExpanded : IconCollapsed);
    for (QNMonthBar* bar : m_bars) {
        // Marks are dropped on expanding as well as collapsing, so a caller that wants them back
        // must set them afterwards.
        bar->SetMarked(false);
        bar->setVisible(expanded);
    }
}

void QNDateYearGroup::SetHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    if (m_caption) {
        m_caption->SetTextColor(highlighted ? QColor(255, 0, 0) : QColor(Qt::black));
        m_caption->update();
    }
}

void QNDateYearGroup::ClearMarks()
{
    for (QNMonthBar* bar : m_bars)
        bar->SetMarked(false);
}

int QNDateYearGroup::GetHeight() const
{
    if (!m_expanded)
        return CollapsedHeight;
    // One row per bar and 6 pixels below the last; with 13 bars that is 13 times the bar height
    // plus 6 under the caption row.
    return CollapsedHeight + QNMonthBar::Height * static_cast<int>(m_bars.size()) + 6;
}

void QNDateYearGroup::Layout(int x, int y, int width)
{
    m_lastY = y;
    m_lastWidth = width;
    if (m_icon)
        m_icon->setGeometry(x, y, 16, 16);
    if (m_caption)
        m_caption->setGeometry(x + 20, y + 2, width - 20, 21);
    // Bars of a collapsed year are not moved, so a layout must follow when the year is expanded.
    if (!m_expanded)
        return;
    for (std::size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->setGeometry(x, y + kBarTop + QNMonthBar::Height * static_cast<int>(i), width,
                               QNMonthBar::Height);
}
