#include "ui/QNSearchView.h"

#include "ui/QNCommandIds.h"
#include "ui/QNImageTray.h"
#include "ui/QNImageTrayPanel.h"
#include "ui/QNMetadataPanel.h"

QNSearchView::QNSearchView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // New search (32834), Edit search (32835) and Save search (32836) are wired with the
    // search sheet and the saved-searches dialog.
}

const QNModeView::PaneColumns& QNSearchView::Columns()
{
    static const PaneColumns columns{"SearchViewLeft", 520, 520, "SearchViewRight", 160, 160};
    return columns;
}

int QNSearchView::LeftFloor(int stored) const { return stored < 540 ? 520 : stored; }

bool QNSearchView::Create()
{
    LoadToolbar(QNCommand::ToolbarSearch,
                {{6, "UIToolbarSearch"},
                 {8, "UIToolbarExport"},
                 {9, "UIToolbarSlideshow"},
                 {10, "UIToolbarDelete"},
                 {12, "UIToolbarCatalogue"},
                 {13, "UIToolbarEditImage"}},
                true);
    // Left: the metadata panel, read only; right: the image tray panel. Right first.
    CreateSplitter(Columns(), true);
    QNImageTray::AttachToView(m_frame, Mode());
    return true;
}

QWidget* QNSearchView::CreatePane(int column)
{
    if (column == 0)
        return new QNMetadataPanel;
    return new QNImageTrayPanel;
}
