#include "frame/QNSimilarGroupsWindow.h"

#include "system/QNScreenPlacement.h"

#include "controls/LabelFormatter.h"
#include "xml/XercesLabelFile.h"
#include "tray/QNImageTray.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

QNSimilarGroupsWindow::QNSimilarGroupsWindow(QWidget* parent, std::vector<std::vector<long>> groups)
    : QWidget(parent, Qt::Tool), m_groups(std::move(groups))
{
    setAttribute(Qt::WA_DeleteOnClose);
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
    ShowGroup(0);
}

void QNSimilarGroupsWindow::PlaceOver(QWidget* owner)
{
    // In the owner's upper right corner, inside it, so that it covers neither the owner's
    // title bar nor its menu; then kept within the screen.
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    QWidget* main = owner ? owner->window() : nullptr;
    QRect wanted(QPoint(0, 0), size);
    if (main && main->isVisible()) {
        const QRect inside = main->geometry();
        const int margin = fontMetrics().height() * 2;
        wanted.moveTopRight(QPoint(inside.right() - margin, inside.top() + margin * 2));
        if (wanted.left() < inside.left())
            wanted.moveLeft(inside.left());
    } else {
        wanted.moveCenter(QNScreenPlacement::AvailableArea(wanted).center());
    }
    setGeometry(QNScreenPlacement::Fit(wanted, this));
}

void QNSimilarGroupsWindow::ShowGroup(int index)
{
    if (index < 0 || index >= GroupCount())
        return;
    m_current = index;
    const std::vector<long>& group = m_groups[static_cast<std::size_t>(index)];
    m_text->setText(LabelFormatter::Format(Label("UIDialogFindSimilarGroup"),
                                           {QString::number(index + 1), QString::number(GroupCount()),
                                            QString::number(static_cast<long long>(group.size()))}));
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < GroupCount());
    if (QNImageTray* tray = QNImageTray::Instance())
        tray->StartThumbnailLoaderForIds(group);
}
