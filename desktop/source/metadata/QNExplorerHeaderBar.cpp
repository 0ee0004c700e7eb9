/*
 * Draws the caption and runs the two buttons that save or revert all blocks through the view.
 * Block notifications arrive as events: a change enables both buttons, while a save or revert
 * disables them once the view reports no block with edits left. The view is optional and may be
 * set after construction, so each use tests it. The tree is needed for placing the buttons and for
 * new item labels after a save.
 */
#include "metadata/QNExplorerHeaderBar.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "controls/QNIconButton.h"
#include "metadata/QNMetadataBlock.h"
#include "metadata/QNBlockTree.h"
#include "metadata/QNMetadataView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

QNExplorerHeaderBar::QNExplorerHeaderBar(QWidget* parent)
    : QWidget(parent),
      m_caption(LabelText(XercesLabelFile::Instance().GetLabel("UIExplorerCaption")))
{
    auto make = [this](int id, int iconId, const QRect& r) {
        auto* button = new QNIconButton(this);
        ControlId::Set(button, id);
        button->SetIconImages(QNMetadataBlock::BlockIcon(iconId), QNIconButton::NoNormalIcon);
        button->setGeometry(r);
        // Both buttons start disabled, as no block has reported a change yet.
        button->setEnabled(false);
        button->show();
        return button;
    };
    m_saveAll = make(SaveAllId, 306, QRect(20, 2, 24, 22));
    m_revertAll = make(RevertAllId, 305, QRect(49, 2, 22, 22));
    connect(m_saveAll, &QPushButton::clicked, this, [this] { OnSaveAll(); });
    connect(m_revertAll, &QPushButton::clicked, this, [this] { OnRevertAll(); });
}

QNExplorerHeaderBar::~QNExplorerHeaderBar() = default;

void QNExplorerHeaderBar::EnableButtons(bool enable)
{
    m_saveAll->setEnabled(enable);
    m_revertAll->setEnabled(enable);
}

void QNExplorerHeaderBar::PlaceButtons()
{
    QNBlockTree* tree = QNBlockTree::Instance();
    if (!tree)
        return;
    // Above the blocks' Save and Revert: the blocks take the view's whole width.
    int b = width();
    // The right edge is reckoned as if the scroll bar were shown. In a bar 300 wide the save
    // button stands at 223 with the scroll bar shown, and at 239 when a 16-pixel scroll bar is
    // hidden.
    if (m_view && !m_view->IsScrollBarShown())
        b += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_saveAll->setGeometry(b - 77, 0, 22, 22);
    m_revertAll->setGeometry(b - 50, 0, 22, 22);
    update();
}

void QNExplorerHeaderBar::OnSaveAll()
{
    if (m_view)
        m_view->SaveAllBlocks();
    EnableButtons(false);
    if (QNBlockTree* tree = QNBlockTree::Instance())
        tree->RelabelAllItems();
}

void QNExplorerHeaderBar::OnRevertAll()
{
    if (m_view)
        m_view->RevertAllBlocks();
    EnableButtons(false);
}

bool QNExplorerHeaderBar::event(QEvent* event)
{
    switch (QNBlockEvent::MessageOf(event)) {
    // Zero means that the event is not a block message, so it goes on to QWidget; block messages
    // end here, including those without a case.
    case 0:
        return QWidget::event(event);
    case QNBlockEvent::BlockChanged:
        EnableButtons(true);
        return true;
    case QNBlockEvent::BlockSaved:
    case QNBlockEvent::BlockReverted:
        // Other blocks may still hold edits, so one saved block is not enough to disable the
        // buttons.
        if (!m_view || m_view->AreAllBlocksUnchanged())
            EnableButtons(false);
        return true;
    default:
        return true;
    }
}

QFont QNExplorerHeaderBar::CaptionFont() const
{
    QFont font = this->font();
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        font = fonts->BoldCaption();
    else
        font.setBold(true);
    return font;
}

int QNExplorerHeaderBar::PreferredHeight() const
{
    // The caption's line above the two pixels kept free below it.
    return std::max(static_cast<int>(Height), QFontMetrics(CaptionFont()).height() + 2);
}

int QNExplorerHeaderBar::CaptionWidth() const
{
    // The same 5 pixels on the left and 99 on the right are left free by paintEvent, so the two
    // must change together.
    return 5 + QFontMetrics(CaptionFont()).horizontalAdvance(m_caption) + 99;
}

void QNExplorerHeaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(CaptionFont());
    const QRect r = rect();
    p.drawText(QRect(QPoint(r.left() + 5, r.top()), QPoint(r.right() - 99, r.bottom() - 2)),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}

void QNExplorerHeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (QNBlockTree::Instance())
        PlaceButtons();
}
