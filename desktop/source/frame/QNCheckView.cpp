#include "frame/QNCheckView.h"

#include "commands/QNCommandIds.h"
#include "tray/QNImageTray.h"
#include "tray/QNImageTrayPanel.h"
#include "frame/QNModeViewCommands.h"
#include "tray/QNPreviewPanel.h"

QNCheckView::QNCheckView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // Import (with the low-disk question) and Accept.
    WireCheckCommands();
}

const QNModeView::PaneColumns& QNCheckView::Columns()
{
    static const PaneColumns columns{"CheckViewLeft", 520, 520, "CheckViewRight", 160, 160};
    return columns;
}

bool QNCheckView::Create()
{
    LoadToolbar(QNCommand::ToolbarCheck,
                {{6, "UIToolbarImport"},
                 {7, "UIToolbarAccept"},
                 {8, "UIToolbarDelete"},
                 {10, "UIToolbarCatalogue"},
                 {11, "UIToolbarEditImage"}},
                true);
    // Left: the preview panel; right: the image tray panel, which loads the pictures of
    // status 0 (new, not yet accepted) once it exists.
    CreateSplitter(Columns(), false);
    if (QNImageTray* tray = QNImageTray::AttachToView(m_frame, Mode()))
        tray->StartThumbnailLoader(0);
    return true;
}

QWidget* QNCheckView::CreatePane(int column)
{
    if (column == 0)
        return new QNPreviewPanel;
    return new QNImageTrayPanel;
}
