#include "tray/QNImageTrayPanel.h"

#include "controls/QNElidedLabel.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "tray/QNImageTray.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

QNImageTrayPanel::QNImageTrayPanel(QWidget* parent) : QWidget(parent)
{
    const QFont font = QNAppFonts::AppDefaultFont();
    setFont(font);
    XercesLabelFile& labels = XercesLabelFile::Instance();

    m_tray = new QNImageTray(this);
    m_tray->setFont(font);
    m_tray->Create(QRect(0, 0, 100, 50), this, QNImageTray::TrayPanelTrayId);

    m_status = new QNElidedLabel(LabelText(labels.GetLabel("UITrayStatusBar")), this);
    ControlId::Set(m_status, StatusLineId);
    m_status->setFont(font);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setAlignment(Qt::AlignCenter);

    m_tools = new QPushButton(LabelText(labels.GetLabel("UITrayTrayTools")), this);
    ControlId::Set(m_tools, ToolsButtonId);
    m_tools->setFont(font);
    m_tools->setFocusPolicy(Qt::TabFocus);
    connect(m_tools, &QPushButton::clicked, this, &QNImageTrayPanel::OnTrayTools);
    // The loaders repaint the tray after each batch without refreshing the panels: the counts
    // follow those repaints too, so they are right before anything is selected.
    connect(m_tray, &QNImageTray::TrayRepainted, this, [this](int) { Refresh(); });

    RegisterPanel(this);
}

QNImageTrayPanel::~QNImageTrayPanel()
{
    UnregisterPanel(this);
    // The tray (and with it its threads) goes before the rest of the panel.
    delete m_tray;
    m_tray = nullptr;
}

void QNImageTrayPanel::Refresh()
{
    if (!m_tray)
        return;
    const QString format = LabelText(XercesLabelFile::Instance().GetLabel("UITrayNumOfNumSelectedNumHidden"));
    m_status->SetFullText(LabelFormatter::Format(format, {QString::number(m_tray->GetSelectedCount()),
                                                      QString::number(m_tray->GetTotalCount()),
                                                      QString::number(m_tray->GetHiddenCount())}));
}

void QNImageTrayPanel::OnTrayTools()
{
    if (m_tray)
        m_tray->ShowTrayMenu(m_tools->mapToGlobal(QPoint(0, m_tools->height())));
}

void QNImageTrayPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (m_tray)
        m_tray->setGeometry(0, 0, w, std::max(0, h - 50));
    // 16 high, or what a larger font needs of the band above the tools.
    m_status->setGeometry(0, h - 50, w, std::clamp(m_status->sizeHint().height(), 16, 23));
    m_tools->setGeometry(w / 2 - 40, h - 27, 80, 23);
}

void QNImageTrayPanel::paintEvent(QPaintEvent*)
{
    // The tray and the status line paint the rest.
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 34, width(), 34), palette().color(QPalette::Button));
}
