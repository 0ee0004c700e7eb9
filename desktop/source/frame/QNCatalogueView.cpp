/*
 * Wires the cataloguing commands to the metadata explorer, the image tray and a template window,
 * and builds the two panes they work in. The constructor only registers handlers with their enable
 * or check rules; Create then makes the toolbar, the panes and the hidden template window.
 * Handlers look the explorer and the tray up through Instance() at the moment of use and accept
 * null, so they do nothing where a panel is absent. Adding an element ends in a refresh of the
 * panels, and Done leaves the mode once unsaved edits are settled.
 */
#include "frame/QNCatalogueView.h"

#include "commands/QNWriteHold.h"

#include "model/exceptions/DebugSink.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "model/values/Rectangle.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"
#include "elements/QNAddElementDialog.h"
#include "commands/QNCommandIds.h"
#include "controls/QNFrameInterface.h"
#include "tray/QNImageTray.h"
#include "tray/QNImageTrayPanel.h"
#include "explorer/QNMetadataExplorer.h"
#include "metadata/QNExplorerHeaderBar.h"
#include "controls/QNIconButton.h"
#include "frame/QNMetadataPanel.h"
#include "system/QNPrompt.h"
#include "tray/QNRefreshablePanel.h"
#include "elements/QNTemplateWindow.h"

#include <QAbstractButton>

QNCatalogueView::QNCatalogueView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // The commands that write are off while the catalogue's writes are held (OnWrite).
    m_commands.OnWrite(QNCommand::AddElement, [this] { OnAddElement(); }, QNModeView::OnUpdateWritesSelection);
    // The check mark is read from the window's visibility, so it also follows when the window is
    // hidden by other means than this command.
    m_commands.On(QNCommand::Template, [this] { OnTemplate(); },
                  [this](QNCommandUI& ui) { ui.SetCheck(m_templateWindow && m_templateWindow->isVisible()); });
    m_commands.OnWrite(
        QNCommand::CatalogueComplete,
        [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->MarkSelectedComplete();
        },
        [](QNCommandUI& ui) { ui.Enable(QNImageTray::AnySelected(false)); });
    m_commands.OnWrite(
        QNCommand::CatalogueIncomplete,
        [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->MarkSelectedIncomplete();
        },
        [](QNCommandUI& ui) { ui.Enable(QNImageTray::AnySelected(true)); });
    m_commands.On(QNCommand::CatalogueDone, [this] { OnDone(); });
    // Edit > Save and Revert do what the explorer's save-all and revert-all buttons do, and
    // are enabled while those are: some block holds an unsaved edit.
    m_commands.OnWrite(QNCommand::Save, [] { PressHeaderButton(true); },
                       [](QNCommandUI& ui) { ui.Enable(HeaderButton(true) != nullptr); });
    // Registered with On, not OnWrite: reverting stores nothing, so it does not depend on the
    // write hold.
    m_commands.On(QNCommand::Revert, [] { PressHeaderButton(false); },
                  [](QNCommandUI& ui) { ui.Enable(HeaderButton(false) != nullptr); });
}

// Null covers each reason not to press: no explorer, nothing changed, no header bar, or a button
// disabled or hidden. The update rules above test for null, so menu state and action follow one
// rule. isHidden() is true only for a button hidden itself, not for one whose parent is not on
// screen yet.
QAbstractButton* QNCatalogueView::HeaderButton(bool save)
{
    QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
    if (!explorer || explorer->IsUnchanged())
        return nullptr;
    QNExplorerHeaderBar* bar = explorer->GetHeaderBar();
    QAbstractButton* button = bar ? (save ? bar->SaveAllButton() : bar->RevertAllButton()) : nullptr;
    return button && button->isEnabled() && !button->isHidden() ? button : nullptr;
}

// Clicks the real button, so the menu command runs the very slots connected to it. The button is
// looked up again here because its state can have changed since the menu was last updated.
void QNCatalogueView::PressHeaderButton(bool save)
{
    if (QAbstractButton* button = HeaderButton(save))
        button->click();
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
    // The explorer and the tray are asked for only after CreateSplitter, since the panes have to
    // exist before their contents can be set up.
    if (QNMetadataExplorer* explorer = QNMetadataExplorer::Instance())
        explorer->SetEditable(true);
    if (QNImageTray* tray = QNImageTray::AttachToView(m_frame, Mode())) {
        // Stays empty when the list cannot be read; the loader is then started with no ids and the
        // view still opens.
        std::vector<long> ids;
        try {
            ids = ImageManager::Instance().GetCatalogueIds();
        } catch (const QNException& e) {
            QN::DebugOutput("Catalogue view: working list not read: " + e.GetMessage());
        }
        tray->StartThumbnailLoaderForIds(ids);
    }
    CreateTemplateWindow();
    return true;
}

void QNCatalogueView::CreateTemplateWindow()
{
    // Hidden until the Template command shows it, at the corner where the user left it.
    m_templateWindow = new QNTemplateWindow(this);
    // Only the top-left corner of the stored rectangle is used, so the window keeps its own size.
    // When the position cannot be read the window is not moved, and creating the view goes on.
    try {
        const Rectangle r = XercesConfigurationFile::Instance().GetRect(QNTemplateWindow::PositionKey);
        m_templateWindow->move(r.GetX1(), r.GetY1());
    } catch (const QNException& e) {
        QN::DebugOutput("Catalogue view: template window placement not read: " + e.GetMessage());
    }
}

// Null before Create has run, and again once the window is deleted, because the QPointer clears
// itself.
QNTemplateWindow* QNCatalogueView::GetTemplateWindow() const { return m_templateWindow; }

void QNCatalogueView::OnTemplate()
{
    if (!m_templateWindow)
        return;
    if (m_templateWindow->isVisible()) {
        m_templateWindow->hide();
        return;
    }
    // Refreshed before show(), so a page that went stale while hidden is not seen.
    m_templateWindow->RefreshPage();
    m_templateWindow->show();
    m_templateWindow->raise();
}

QWidget* QNCatalogueView::CreatePane(int column)
{
    if (column == 0)
        return new QNMetadataPanel;
    return new QNImageTrayPanel;
}

// Does nothing before Create has made the window; a hidden window is refreshed too.
void QNCatalogueView::RefreshTemplateWindow()
{
    if (m_templateWindow)
        m_templateWindow->RefreshPage();
}

void QNCatalogueView::OnAddElement()
{
    // Asked anyway while writes are held: nothing is typed that could not be stored.
    if (QNWriteHold::RefuseIfHeld(this))
        return;
    QNAddElementDialog dialog(0, true, nullptr);
    if (!dialog.Run())
        return;
    QNImageTray* tray = QNImageTray::Instance();
    try {
        // Without a tray the dialog gets an empty list instead of a null dereference.
        dialog.AddElementToImages(tray ? tray->SelectedImages() : std::vector<Image*>());
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
    // Reached after a reported failure as well, so the panels are refreshed in either case.
    RefreshAllPanels();
}

// The order matters: first the confirmation, then the unsaved edits, and GoBack last, because it
// leaves the mode whose panels hold those edits. An answer other than Yes stops before the edits
// are touched. With no changed panel the save step is skipped.
void QNCatalogueView::OnDone()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QMessageBox::StandardButton answer = QNPrompt::Show(
        {this, QMessageBox::Question, LabelText(labels.GetLabel("UIDialogCatalogueConfirm")),
         LabelText(labels.GetLabel("UIDialogCatalogueConfirmDone")), QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton});
    if (answer != QMessageBox::Yes)
        return;
    // Cancel on the save question keeps the edits and the mode.
    if (AnyPanelChanged() && !SettlePanelChanges())
        return;
    if (m_frame)
        m_frame->GoBack();
}
