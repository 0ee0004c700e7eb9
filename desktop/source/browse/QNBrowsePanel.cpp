/*
 * Creates the tray with a provisional rectangle and stretches it over the whole panel at each
 * resize, which is what gives it its real size.
 */
#include "browse/QNBrowsePanel.h"

#include "controls/QNAppFonts.h"
#include "tray/QNImageTray.h"

#include <QResizeEvent>

QNBrowsePanel::QNBrowsePanel(QWidget* parent) : QWidget(parent)
{
    setFont(QNAppFonts::AppDefaultFont());
    m_tray = new QNImageTray(this);
    m_tray->Create(QRect(0, 0, 100, 100), this, QNImageTray::BrowsePanelTrayId);
    m_tray->SetDetailsOnDoubleClick(true);
}

QNBrowsePanel::~QNBrowsePanel()
{
    // Deleted before the QWidget base deletes its children, so the tray goes while the panel's
    // pointer to it still exists.
    delete m_tray;
    m_tray = nullptr;
}

void QNBrowsePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_tray)
        m_tray->setGeometry(rect());
}
