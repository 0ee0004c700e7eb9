#include "ui/QNBrowseView.h"

#include "ui/QNBrowsePanel.h"
#include "ui/QNBrowseSelectionPanel.h"
#include "ui/QNCommandIds.h"
#include "ui/QNImageTray.h"

QNBrowseView::QNBrowseView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // Add group (5056) is wired with the group dialog.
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
