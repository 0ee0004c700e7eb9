#include "ui/QNCatalogueView.h"

#include "core/Xerces/XercesLabelFile.h"
#include "ui/LabelFormatter.h"
#include "ui/QNCommandIds.h"
#include "ui/QNFrameInterface.h"
#include "ui/QNPrompt.h"
#include "ui/QNRefreshablePanel.h"

QNCatalogueView::QNCatalogueView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // Add element (5057), the template window (1208) and the complete marks (1420, 1421) are
    // wired with the add-element dialog, the template window and the image tray.
    m_commands.On(QNCommand::CatalogueDone, [this] { OnDone(); });
}

const QNModeView::PaneColumns& QNCatalogueView::Columns()
{
    static const PaneColumns columns{"CatalogueViewLeft", 520, 520, "CatalogueViewRight", 160, 160};
    return columns;
}

bool QNCatalogueView::Create()
{
    LoadToolbar(QNCommand::ToolbarCatalogue,
                {{6, "UIToolbarAddElement"}, {7, "UIToolbarTemplate"}, {9, "UIToolbarDone"}}, false);
    // Left: the metadata panel, made editable; right: the image tray panel with the
    // catalogue id list. The right pane is made first.
    CreateSplitter(Columns(), true);
    return true;
}

void QNCatalogueView::RefreshTemplateWindow()
{
    // The template window's page is refreshed here once the template window exists.
}

void QNCatalogueView::OnDone()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QMessageBox::StandardButton answer = QNPrompt::Show(
        {this, QMessageBox::Question, LabelText(labels.GetLabel("UIDialogCatalogueConfirm")),
         LabelText(labels.GetLabel("UIDialogCatalogueConfirmDone")), QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton});
    if (answer != QMessageBox::Yes)
        return;
    ConfirmPanelChanges();
    if (m_frame)
        m_frame->GoBack();
}
