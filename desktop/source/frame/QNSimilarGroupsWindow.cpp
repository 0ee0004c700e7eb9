#include "frame/QNSimilarGroupsWindow.h"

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
