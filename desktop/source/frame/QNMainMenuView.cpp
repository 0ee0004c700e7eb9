#include "frame/QNMainMenuView.h"

#include "frame/QNBackupCommand.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "text/LabelFormatter.h"
#include "commands/QNCommandIds.h"
#include "frame/QNMainMenuPanel.h"
#include "frame/QNModeViewCommands.h"
#include "system/QNPrompt.h"

#include <QResizeEvent>

QNMainMenuView::QNMainMenuView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // Import (1001) goes to check mode and runs the import there.
    WireMainMenuCommands();
    m_commands.On(QNCommand::Backup, [this] { OnBackup(); });
}

bool QNMainMenuView::Create()
{
    LoadToolbar(QNCommand::ToolbarMainMenu, {}, false);
    m_panel = new QNMainMenuPanel(m_frame, this);
    m_panel->move(PanelLeft(width(), m_panel->width()), 0);
    m_panel->setEnabled(true);
    m_panel->show();
    return true;
}

int QNMainMenuView::PanelLeft(int viewWidth, int panelWidth) { return viewWidth / 2 * 2 / 3 - panelWidth / 2; }

void QNMainMenuView::resizeEvent(QResizeEvent* event)
{
    if (m_panel)
        m_panel->move(PanelLeft(event->size().width(), m_panel->width()), 0);
    QNModeView::resizeEvent(event);
}

void QNMainMenuView::OnBackup()
{
    // On a worker behind a progress window: the copy of a large catalogue takes seconds.
    QNBackupCommand::Run(this);
}
