#include "frame/QNBrowseView.h"

#include "model/records/Group.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "browse/QNBrowsePanel.h"
#include "browse/QNBrowseSelectionPanel.h"
#include "commands/QNCommandIds.h"
#include "settings/QNGroupDialog.h"
#include "commands/QNWriteHold.h"
#include "tray/QNImageTray.h"
#include "system/QNPrompt.h"
#include "tray/QNRefreshablePanel.h"
#include "text/TextConversion.h"

QNBrowseView::QNBrowseView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    m_commands.OnWrite(QNCommand::AddGroup, [this] { OnAddGroup(); });
}

void QNBrowseView::OnAddGroup()
{
    if (QNWriteHold::RefuseIfHeld(this))
        return;
    QNGroupDialog dialog(nullptr);
    // A group the catalogue refuses is reported and the dialog comes again with the name typed.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        ImageManager* manager = nullptr;
        QN::Group* group = nullptr;
        try {
            manager = &ImageManager::Instance();
            group = manager->NewGroup();
            group->SetName(ToUtf8String(dialog.Name()));
            manager->SaveGroupIfDirty(group);
            break;
        } catch (const QN::QNException& e) {
            // A group the catalogue could not store does not stay in the lists.
            if (manager && group) {
                try {
                    manager->DeleteGroup(group);
                } catch (const QN::QNException&) {
                }
            }
            QNPrompt::ReportException(this, e);
        }
    }
    RefreshAllPanels();
}

const QNModeView::PaneColumns& QNBrowseView::Columns()
{
    // The left floor lies below the column minimum: a stored 50 becomes 100, then 160.
    static const PaneColumns columns{"BrowseViewLeft", 100, 160, "BrowseViewRight", 160, 160};
    return columns;
}

bool QNBrowseView::Create()
{
    LoadToolbar(QNCommand::ToolbarBrowse,
                {{6, "UIToolbarExport"},
                 {7, "UIToolbarSlideshow"},
                 {8, "UIToolbarDelete"},
                 {9, "UIToolbarAddGroup"},
                 {11, "UIToolbarCatalogue"},
                 {12, "UIToolbarEditImage"}},
                true);
    // Left: the browse selection panel; right: the browse panel. Left first.
    CreateSplitter(Columns(), false);
    QNImageTray::AttachToView(m_frame, Mode());
    return true;
}

QWidget* QNBrowseView::CreatePane(int column)
{
    if (column == 0)
        return new QNBrowseSelectionPanel;
    return new QNBrowsePanel;
}
