/*
 * Steps through groups of picture ids by loading one group at a time into the image tray, and puts
 * the tray back when the window closes. The constructor records the tray, its mode and the ids it
 * holds before ShowGroup replaces them. PlaceOver looks for a spot clear of the cells that
 * GroupCells works out, and closeEvent calls RestoreTray, which acts only if the recorded tray and
 * mode are still the present ones. The tray is looked up afresh wherever it is used, because there
 * may be none.
 */
#include "frame/QNSimilarGroupsWindow.h"

#include "system/QNScreenPlacement.h"

#include "text/LabelFormatter.h"
#include "xml/XercesLabelFile.h"
#include "tray/QNImageTray.h"

#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "system/QNPrompt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Check mode's tray shows the new pictures, loaded by status.
constexpr int CheckMode = 2;

} // namespace

QNSimilarGroupsWindow::QNSimilarGroupsWindow(QWidget* parent, std::vector<std::vector<long>> groups)
    : QWidget(parent, Qt::Tool), m_groups(std::move(groups))
{
    // An accepted close deletes the window, so it must be created with new, and a plain pointer to
    // it must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // What the tray held before the first group fills it.
    if (QNImageTray* tray = QNImageTray::Instance()) {
        m_tray = tray;
        m_trayMode = tray->GetMode();
        // Ids are kept rather than Image pointers, because pictures can be deleted while the
        // window is open; RestoreTray looks each id up again.
        for (const std::vector<Image*>& images : {tray->VisibleImages(), tray->HiddenImages()})
            for (const Image* image : images)
                if (image)
                    m_trayIds.push_back(image->GetImageId());
    }
    setWindowTitle(Label("UIDialogFindSimilarTitle"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    layout->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton(Label("UIDialogFindSimilarPrevious"), this);
    m_next = new QPushButton(Label("UIDialogFindSimilarNext"), this);
    auto* close = new QPushButton(Label("UIDialogFindSimilarCloseWindow"), this);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_previous, &QPushButton::clicked, this, [this] { ShowGroup(m_current - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowGroup(m_current + 1); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Must stay last: it writes to the label and buttons made above, and it replaces the tray
    // content recorded above. With no groups it returns at once and m_current stays -1.
    ShowGroup(0);
}

QRect QNSimilarGroupsWindow::GroupCells() const
{
    QNImageTray* tray = QNImageTray::Instance();
    if (!tray || !tray->isVisible())
        return {};
    std::size_t largest = 0;
    // The largest group counts, not the current one, so that a window placed once stays clear of
    // the cells as the user moves between groups.
    for (const std::vector<long>& group : m_groups)
        largest = std::max(largest, group.size());
    const QWidget* viewport = tray->viewport();
    // A tray that reports no columns yet gets an estimate from its width; the floor of 1 keeps the
    // division for the rows from dividing by zero.
    const int columns = std::max(1, tray->ColumnCount() > 0 ? tray->ColumnCount()
                                                             : viewport->width() / QNImageTray::CellWidth);
    const int count = static_cast<int>(largest);
    // Rounds up: 7 pictures in 5 columns give (7 + 4) / 5 = 2 rows. A group smaller than one row
    // covers only its own cells, so 2 pictures in 5 columns are 2 cells wide.
    const int rows = (count + columns - 1) / columns;
    const QRect cells(0, 0, std::min(count, columns) * QNImageTray::CellWidth, rows * QNImageTray::CellHeight);
    const QRect shown = cells.intersected(viewport->rect());
    return shown.isEmpty() ? QRect() : QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
}

void QNSimilarGroupsWindow::PlaceOver(QWidget* owner)
{
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    QWidget* main = owner ? owner->window() : nullptr;
    QRect wanted(QPoint(0, 0), size);
    if (!main || !main->isVisible()) {
        wanted.moveCenter(QNScreenPlacement::AvailableArea(wanted).center());
        setGeometry(QNScreenPlacement::Fit(wanted, this));
        return;
    }
    // Inside the main window, below its menu, so that its title bar and menu stay uncovered,
    // and clear of the tray's cells of a group. The frame around the window counts: a title
    // bar above the inside.
    QRect inside = main->geometry();
    if (auto* window = qobject_cast<QMainWindow*>(main); window && window->menuWidget())
        inside.setTop(inside.top() + window->menuWidget()->height());
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int margin = fontMetrics().height() * 2;
    const QRect cells = GroupCells();
    const QRect area = QNScreenPlacement::AvailableArea(inside);
    // setGeometry places the window without its frame, so the test adds the title bar and 2 pixels
    // around: with a title of 30, a window whose top is at 100 is tested from 68. An empty screen
    // area or empty cells drop their part of the test.
    auto clear = [&](const QRect& r) {
        const QRect framed = r.adjusted(-2, -title - 2, 2, 2);
        return inside.contains(framed) && (area.isEmpty() || area.contains(framed)) &&
               (cells.isEmpty() || !framed.intersects(cells));
    };
    // The order is the preference, as the first candidate that passes is taken.
    std::vector<QRect> candidates;
    auto add = [&](QPoint topLeft) { candidates.emplace_back(topLeft, size); };
    // The upper right corner; below the group's cells at the tray's right; the lower right and
    // the lower left corners; the upper left corner.
    add(QPoint(inside.right() - margin - size.width(), inside.top() + margin * 2));
    // The title height is added because the title bar lies above the given top and would otherwise
    // reach up towards the cells.
    if (!cells.isEmpty())
        add(QPoint(inside.right() - margin - size.width(), cells.bottom() + margin + title));
    add(QPoint(inside.right() - margin - size.width(), inside.bottom() - margin * 2 - size.height()));
    add(QPoint(inside.left() + margin, inside.bottom() - margin * 2 - size.height()));
    add(QPoint(inside.left() + margin, inside.top() + margin * 2));
    for (const QRect& candidate : candidates) {
        if (clear(candidate)) {
            setGeometry(candidate);
            return;
        }
    }
    // No candidate is clear, so the first is used even if it covers some cells. In a narrow main
    // window its left edge could lie outside, hence the shift before the fit to the screen.
    wanted = candidates.front();
    if (wanted.left() < inside.left())
        wanted.moveLeft(inside.left());
    setGeometry(QNScreenPlacement::Fit(wanted, this));
}

void QNSimilarGroupsWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A refused close leaves the window open and still showing its groups, so the tray must keep
    // them.
    if (!event->isAccepted())
        return;
    // Exceptions must not pass from an event handler into Qt's event loop, so a failed reload is
    // reported here.
    try {
        RestoreTray();
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(parentWidget(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(parentWidget(), e.what());
    }
}

void QNSimilarGroupsWindow::RestoreTray()
{
    if (m_restored)
        return;
    // Set before the loading, so that a second close event does not load again, even if the first
    // attempt threw.
    m_restored = true;
    // A mode change since then has given the tray its own pictures.
    QNImageTray* tray = QNImageTray::Instance();
    if (!tray || tray != m_tray || tray->GetMode() != m_trayMode)
        return;
    // Here the recorded ids are not used: the mode's pictures are loaded afresh.
    if (m_trayMode == CheckMode) {
        tray->StartThumbnailLoader(0);
        return;
    }
    std::vector<long> ids;
    ImageManager& manager = ImageManager::Instance();
    for (long id : m_trayIds)
        if (manager.GetImageById(id))
            ids.push_back(id);
    tray->StartThumbnailLoaderForIds(ids);
}

void QNSimilarGroupsWindow::ShowGroup(int index)
{
    // Also covers steps past either end, since the buttons simply pass m_current - 1 or m_current
    // + 1.
    if (index < 0 || index >= GroupCount())
        return;
    m_current = index;
    const std::vector<long>& group = m_groups[static_cast<std::size_t>(index)];
    m_text->setText(LabelFormatter::Format(Label("UIDialogFindSimilarGroup"),
                                           {QString::number(index + 1), QString::number(GroupCount()),
                                            QString::number(static_cast<long long>(group.size()))}));
    m_previous->setEnabled(index > 0);
    // With three groups, index 2 gives 3 < 3, so the last group disables Next.
    m_next->setEnabled(index + 1 < GroupCount());
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->StartThumbnailLoaderForIds(group);
}
