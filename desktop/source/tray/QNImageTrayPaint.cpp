/*
 * Draws the visible images as a grid of cells and turns mouse and wheel input into selection,
 * scrolling and the details dialog. Painting uses the thumbnails at hand and leaves the others to
 * the worker. A left press changes the selection and sets the anchor, dragging copies the anchor's
 * state to further cells, and the release refreshes the panels; m_captured and m_selectionChanged
 * carry that gesture from one event to the next. The list, the anchor and the layout sizes are
 * used here under TrayListLock, and the methods ending in Unlocked are called with it held.
 */
#include "tray/QNImageTray.h"

#include "model/exceptions/DebugSink.h"
#include "core/Image.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "controls/QNAppFonts.h"
#include "controls/QNFrameInterface.h"
#include "files/ImageFileHelpers.h"
#include "tray/ImageTrayHelpers.h"
#include "tray/QNImageDetailsDialog.h"
#include "tray/QNMemDC.h"
#include "tray/QNRefreshablePanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdlib>

// Painting the tray's cells, and what the mouse and the wheel do on them.

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using ImageTrayHelpers::IsComplete;
using ImageTrayHelpers::IsOutsideRepository;
using ImageTrayHelpers::MainFrameOf;

QFont CaptionFont()
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Caption();
    QFont font = QApplication::font();
    font.setPointSize(14);
    return font;
}

} // namespace

void QNImageTray::paintEvent(QPaintEvent* e)
{
    QPainter target(viewport());
    QNMemDC dc(&target, e->rect());
    DrawTray(*dc.painter());
}

// Paints in viewport coordinates and is given no update rectangle, so it goes through all rows on
// the screen each time.
void QNImageTray::DrawTray(QPainter& painter)
{
    int clientWidth = 0;
    int clientHeight = 0;
    {
        Lock lock(TrayListLock());
        clientWidth = m_clientWidth;
        clientHeight = m_clientHeight;
    }
    const QPalette& pal = palette();
    painter.fillRect(QRect(0, 0, clientWidth, clientHeight), pal.color(QPalette::Dark));

    const QNFrameInterface* frame = MainFrameOf(this);
    Lock lock(TrayListLock());
    const int count = static_cast<int>(m_visible.size());
    // An empty tray shows only the notice; no thumbnails are requested and m_paintedCount keeps
    // its old value.
    if (count == 0) {
        painter.setFont(CaptionFont());
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(QRect(0, 20, clientWidth, std::max(0, clientHeight - 20)),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_notice);
        return;
    }
    // Rows run from first up to but not including last. With cells 120 high, a scroll position of
    // 250 and a page of 400, first is 2 and last is 650 / 120 + 1 = 6, so rows 2 to 5 are drawn
    // and row 2 starts at -10. When everything fits, 8 images in 4 columns give 3 rows; the index
    // check below leaves the third empty.
    const int first = m_scrollPos / m_cellHeight;
    const int last = m_fitsClient ? count / m_columnCount + 1 : (m_scrollPos + m_pageHeight) / m_cellHeight + 1;
    m_paintedCount = count;
    bool missing = false;
    for (int row = first; row < last; ++row) {
        for (int column = 0; column < m_columnCount; ++column) {
            const int index = row * m_columnCount + column;
            if (index >= count)
                break;
            const TrayEntry& entry = m_visible[static_cast<size_t>(index)];
            const QRect cell(column * m_cellWidth, row * m_cellHeight - m_scrollPos, m_cellWidth, m_cellHeight);
            painter.fillRect(cell, pal.color(QPalette::Button));
            qDrawShadeRect(&painter, cell, pal, true, 1, 0);
            if (entry.selected)
                painter.fillRect(cell.adjusted(5, 5, -5, -5), pal.color(QPalette::Highlight));
            const QRect picture = cell.adjusted(10, 10, -10, -10);
            TrayThumbnailCache::Picture thumbnail;
            // Only a failed Find counts as missing. An entry found with a null picture is already
            // known to have none: its cell stays blank without setting the flag.
            if (!m_thumbnails.Find(entry.image->GetImageId(), thumbnail))
                missing = true;
            else if (thumbnail && !thumbnail->isNull()) {
                // Centres the thumbnail in a 100 by 100 area: one of 80 by 60 is moved 10 right
                // and 20 down.
                const int x = picture.left() + (100 - thumbnail->width()) / 2;
                const int y = picture.top() + (100 - thumbnail->height()) / 2;
                painter.drawImage(x, y, *thumbnail);
            }
            // The right and bottom edges of the picture area (exclusive).
            const int right = picture.left() + 100;
            const int bottom = picture.top() + 100;
            // The two overlays sit in opposite bottom corners, so an image that is both outside
            // the repository and complete shows both.
            if (frame && IsOutsideRepository(entry.image))
                painter.drawPixmap(right - 32, bottom - 32, frame->GetOverspillOverlay());
            if (frame && IsComplete(entry.image))
                painter.drawPixmap(picture.left(), bottom - 32, frame->GetCompleteOverlay());
        }
    }
    // The cells still without a thumbnail, and the rows around the screen, go to the worker;
    // it repaints as they come in.
    if (missing || last < m_rowCount || first > 0)
        RequestThumbnailsUnlocked(first, last);
}

// ---- Mouse -----------------------------------------------------------------------------

void QNImageTray::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    OnClick(e->modifiers(), e->position().toPoint());
}

// Works out the selection for a left press and normally leaves the panels to the release. If a
// panel has unsaved edits and the selection would change, the old one is put back, the question is
// asked, and the new one is set only once the edits are settled.
void QNImageTray::OnClick(Qt::KeyboardModifiers modifiers, const QPoint& point)
{
    m_captured = true;
    setFocus(Qt::MouseFocusReason);
    try {
        // Read at each click, so a changed setting works from the next one on. If it cannot be
        // read, the last value stays in use.
        m_windowsSelectionStyle = XercesConfigurationFile::Instance().GetBool("WindowsSelectionStyle");
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: WindowsSelectionStyle not read: " + e.GetMessage());
    }
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const int hit = TrayHitTest(point.x(), point.y());
    if (hit < 0) {
        // Empty space clears the selection only in the Windows style and without Ctrl; otherwise
        // the click changes nothing and the release has no panels to refresh.
        if (!ctrl && m_windowsSelectionStyle) {
            // Unsaved edits of the panels are settled first; Cancel keeps the selection.
            if (GetSelectedCount() > 0 && AnyPanelChanged() && !SettlePanelChanges()) {
                m_captured = false;
                m_selectionChanged = false;
                return;
            }
            DeselectAll(true);
            m_selectionChanged = true;
        } else {
            m_selectionChanged = false;
        }
        return;
    }
    // With unsaved edits in a panel the selection before the click is kept, so that Cancel on
    // the question can put it back before the tray shows the new one.
    struct Selection {
        std::vector<char> selected;
        int anchorIndex;
        bool anchorSelected;
    };
    const bool edits = AnyPanelChanged();
    // Both helpers expect the caller to hold the list lock. The anchor belongs to the snapshot
    // because the next Shift click or drag starts from it.
    auto take = [this] {
        Selection s{{}, m_anchorIndex, m_anchorSelected};
        s.selected.reserve(m_visible.size());
        for (const TrayEntry& e : m_visible)
            s.selected.push_back(e.selected ? 1 : 0);
        return s;
    };
    auto put = [this](const Selection& s) {
        // The lock is released between taking and putting back, so the list may have another
        // length by then; the shorter length keeps the index in range.
        const std::size_t n = std::min(s.selected.size(), m_visible.size());
        for (std::size_t i = 0; i < n; ++i)
            m_visible[i].selected = s.selected[i] != 0;
        // The flags were written directly and not through SelectEntryUnlocked, so the selection
        // has to be counted again.
        RecountSelectionUnlocked();
        m_anchorIndex = s.anchorIndex;
        m_anchorSelected = s.anchorSelected;
    };
    Selection before;
    if (edits) {
        Lock lock(TrayListLock());
        before = take();
    }
    {
        Lock lock(TrayListLock());
        TrayEntry& entry = m_visible[static_cast<size_t>(hit)];
        // In the Windows style a plain click selects one image alone and Ctrl toggles it; in the
        // other style it is the reverse.
        if (!shift) {
            if (m_windowsSelectionStyle && ctrl) {
                SelectEntryUnlocked(entry, !entry.selected);
            } else if (m_windowsSelectionStyle) {
                // Clicking the only selected image, if it is the current one, ends here, with
                // anchor and change flag untouched.
                if (GetSelectedCount() == 1 && CurrentImage() == entry.image)
                    return;
                DeselectAllUnlocked();
                SelectEntryUnlocked(entry, true);
            } else if (ctrl) {
                DeselectAllUnlocked();
                SelectEntryUnlocked(entry, true);
            } else {
                SelectEntryUnlocked(entry, !entry.selected);
            }
        } else if (m_anchorSelected && m_anchorIndex != -1) {
            // Shift adds the rectangle between anchor and click to the selection. With 5 columns,
            // anchor 7 (row 1, column 2) and click 16 (row 3, column 1) select 6, 7, 11, 12, 16
            // and 17. Cells past the last image are skipped. Without a selected anchor, Shift only
            // moves the anchor.
            const int columns = m_columnCount;
            const int top = std::min(m_anchorIndex / columns, hit / columns);
            const int bottom = std::max(m_anchorIndex / columns, hit / columns);
            const int left = std::min(m_anchorIndex % columns, hit % columns);
            const int right = std::max(m_anchorIndex % columns, hit % columns);
            const int count = static_cast<int>(m_visible.size());
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) {
                    const int i = r * columns + c;
                    if (i < count)
                        SelectEntryUnlocked(m_visible[static_cast<size_t>(i)], true);
                }
        }
        m_selectionChanged = true;
        // The anchor takes the state the cell has after the click, and dragging spreads it: if the
        // click deselected an image, the drag deselects too.
        m_anchorIndex = hit;
        m_anchorSelected = m_visible[static_cast<size_t>(hit)].selected;
    }
    if (edits) {
        Selection after;
        bool changed;
        {
            Lock lock(TrayListLock());
            after = take();
            // Only the flags are compared, so a click that moves just the anchor raises no
            // question.
            changed = after.selected != before.selected;
            if (changed)
                put(before);
        }
        if (changed) {
            // The question's box takes the mouse: no release comes back to the tray.
            m_captured = false;
            m_selectionChanged = false;
            // Called with the lock released, so the list is not blocked while the question waits
            // for an answer.
            const bool settled = SettlePanelChanges();
            if (settled) {
                Lock lock(TrayListLock());
                put(after);
            }
            // With no release to come, the panels must be refreshed here; after Cancel they are
            // left as they are.
            RepaintNow();
            if (settled)
                RefreshAllPanels();
            return;
        }
    }
    RepaintNow();
}

// Gives the cell under the pointer the anchor's state and moves the anchor index there, so a later
// Shift click extends from the last cell reached.
void QNImageTray::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_captured || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint p = e->position().toPoint();
    const int hit = TrayHitTest(p.x(), p.y());
    bool changed = false;
    bool fits = true;
    int clientHeight = 0;
    {
        Lock lock(TrayListLock());
        if (hit >= 0) {
            TrayEntry& entry = m_visible[static_cast<size_t>(hit)];
            if (entry.selected != m_anchorSelected) {
                SelectEntryUnlocked(entry, m_anchorSelected);
                m_selectionChanged = true;
                changed = true;
            }
            m_anchorIndex = hit;
        }
        fits = m_fitsClient;
        clientHeight = m_clientHeight;
    }
    if (changed)
        RepaintNow();
    // Near the top or bottom edge each move event scrolls one line: at a height of 400, above 30
    // or below 370. Holding the mouse still does not scroll.
    if (!fits) {
        if (p.y() < 30)
            VScroll(LineUp);
        else if (p.y() > clientHeight - 30)
            VScroll(LineDown);
    }
}

void QNImageTray::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_captured = false;
    // The panels are refreshed once per gesture, not for each cell the drag passes.
    if (m_selectionChanged) {
        m_selectionChanged = false;
        RefreshAllPanels();
    }
    setFocus(Qt::MouseFocusReason);
}

namespace {
// One runner is shared by all trays; while it is empty, a double click opens the built-in dialog.
QNImageTray::DetailsRunner& DetailsRunnerSlot()
{
    static QNImageTray::DetailsRunner runner;
    return runner;
}
} // namespace

// Returns the previous runner so that the caller can put it back later.
QNImageTray::DetailsRunner QNImageTray::SetDetailsRunner(DetailsRunner runner)
{
    DetailsRunner old = std::move(DetailsRunnerSlot());
    DetailsRunnerSlot() = std::move(runner);
    return old;
}

// Qt sends the second press of a double click here and not to mousePressEvent. The first click may
// have toggled the image off, so it is selected explicitly.
void QNImageTray::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_detailsOnDoubleClick)
        return;
    const QPoint p = e->position().toPoint();
    const int hit = TrayHitTest(p.x(), p.y());
    if (hit < 0)
        return;
    Image* image = nullptr;
    {
        Lock lock(TrayListLock());
        TrayEntry& entry = m_visible[static_cast<size_t>(hit)];
        SelectEntryUnlocked(entry, true);
        m_anchorIndex = hit;
        m_anchorSelected = true;
        // The pointer is taken out under the lock and used after it, so the lock is not held while
        // the details are open.
        image = entry.image;
    }
    RepaintNow();
    RefreshAllPanels();
    if (!image)
        return;
    if (DetailsRunnerSlot()) {
        DetailsRunnerSlot()(image);
        return;
    }
    try {
        QWidget* parent = dynamic_cast<QWidget*>(MainFrameOf(this));
        QNImageDetailsDialog dialog(parent ? parent : window(), *image->GetRecord(),
                                    QString::fromLocal8Bit(DisplayImagePath(image).c_str()));
        dialog.exec();
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: details not shown: " + e.GetMessage());
    }
}

void QNImageTray::wheelEvent(QWheelEvent* e)
{
    int page = 0;
    {
        Lock lock(TrayListLock());
        page = m_pageHeight;
    }
    // Accepted even when nothing can scroll, so the event does not go on to the parent widget.
    e->accept();
    if (page == 0)
        return;
    // The sign gives the direction: -3 makes three steps down, 0 none.
    const int lines = m_wheel.Take(e->angleDelta().y(), QApplication::wheelScrollLines());
    for (int i = 0; i < std::abs(lines); ++i)
        VScroll(lines < 0 ? LineDown : LineUp);
}
