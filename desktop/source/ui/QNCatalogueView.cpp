/*
 * Builds the cataloguing screen, with metadata on the left and the image tray on the right, and
 * handles its commands. Create loads the toolbar, makes the panes, and then hands the stored
 * catalogue ids to the tray's loader. The commands work on the selection of the shared tray, which
 * may be absent, and Done leaves the view through the frame after a confirmation.
 */
#include "ui/QNCatalogueView.h"

#include "core/DebugSink.h"
#include "core/ImageManager.h"
#include "core/QNException.h"
#include "core/Xerces/XercesLabelFile.h"
#include "ui/LabelFormatter.h"
#include "ui/QNAddElementDialog.h"
#include "ui/QNCommandIds.h"
#include "ui/QNFrameInterface.h"
#include "ui/QNImageTray.h"
#include "ui/QNImageTrayPanel.h"
#include "ui/QNMetadataExplorer.h"
#include "ui/QNMetadataPanel.h"
#include "ui/QNPrompt.h"
#include "ui/QNRefreshablePanel.h"

QNCatalogueView::QNCatalogueView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // The template window (1208) is wired with the template window.
    m_commands.On(QNCommand::AddElement, [this] { OnAddElement(); }, QNModeView::OnUpdateNeedsSelection);
    // The tray is looked up when the command runs, not captured here, so the handler holds no
    // pointer that could go stale; without a tray the command does nothing.
    m_commands.On(
        QNCommand::CatalogueComplete,
        [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->MarkSelectedComplete();
        },
        [](QNCommandUI& ui) { ui.Enable(QNImageTray::AnySelected(false)); });
    m_commands.On(
        QNCommand::CatalogueIncomplete,
        [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->MarkSelectedIncomplete();
        },
        [](QNCommandUI& ui) { ui.Enable(QNImageTray::AnySelected(true)); });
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
    // Comes after CreateSplitter, which makes the panes; if there is no explorer the step is
    // skipped.
    if (QNMetadataExplorer* explorer = QNMetadataExplorer::Instance())
        explorer->SetEditable(true);
    if (QNImageTray* tray = QNImageTray::AttachToView(m_frame, Mode())) {
        std::vector<long> ids;
        // A failed read is only logged: ids stays empty, the loader is started with no pictures
        // and the view still opens.
        try {
            ids = ImageManager::Instance().GetCatalogueIds();
        } catch (const QNException& e) {
            QN::DebugOutput("Catalogue view: working list not read: " + e.GetMessage());
        }
        tray->StartThumbnailLoaderForIds(ids);
    }
    return true;
}

QWidget* QNCatalogueView::CreatePane(int column)
{
    if (column == 0)
        return new QNMetadataPanel;
    return new QNImageTrayPanel;
}

void QNCatalogueView::RefreshTemplateWindow()
{
    // The template window's page is refreshed here once the template window exists.
}

// The selection is read after the dialog closes. Cancel returns without a refresh, while a failure
// is reported and the panels are still refreshed, so they do not depend on how far the adding got.
void QNCatalogueView::OnAddElement()
{
    QNAddElementDialog dialog(0, true, nullptr);
    if (!dialog.Run())
        return;
    QNImageTray* tray = QNImageTray::Instance();
    try {
        dialog.AddElementToImages(tray ? tray->SelectedImages() : std::vector<Image*>());
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
    RefreshAllPanels();
}

void QNCatalogueView::OnDone()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QMessageBox::StandardButton answer = QNPrompt::Show(
        {this, QMessageBox::Question, LabelText(labels.GetLabel("UIDialogCatalogueConfirm")),
         LabelText(labels.GetLabel("UIDialogCatalogueConfirmDone")), QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton});
    // Only Yes goes on; No or closing the box stays in the view. ConfirmPanelChanges has to come
    // before GoBack, while the panels are still there.
    if (answer != QMessageBox::Yes)
        return;
    ConfirmPanelChanges();
    if (m_frame)
        m_frame->GoBack();
}
