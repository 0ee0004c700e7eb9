#include "frame/QNSearchView.h"

#include "model/search/Search.h"
#include "commands/QNCommandIds.h"
#include "tray/QNImageTray.h"
#include "tray/QNImageTrayPanel.h"
#include "explorer/QNMetadataExplorer.h"
#include "frame/QNMetadataPanel.h"
#include "search/QNSavedSearchesDialog.h"
#include "search/QNSearchSheet.h"

#include <QDialog>

QNSearchView::QNSearchView(QNFrameInterface* frame, QWidget* parent) : QNModeView(frame, parent)
{
    // The pictures a search finds go to whichever tray is showing: one handler, installed by
    // the first search view, serves them all.
    static const bool foundHandlerInstalled = [] {
        QNSearchSheet::SetFoundImagesHandler([](const std::vector<long>& ids) {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->StartThumbnailLoaderForIds(ids);
        });
        return true;
    }();
    (void)foundHandlerInstalled;
    m_commands.On(QNCommand::NewSearch, [this] { OnNewSearch(); });
    m_commands.On(QNCommand::EditSearch, [this] { OnEditSearch(); });
    m_commands.On(QNCommand::SaveSearch, [this] { OnSaveSearch(); });
}

void QNSearchView::OnNewSearch() { QNSearchSheet::RunSearchSheet(this, false); }

void QNSearchView::OnEditSearch() { QNSearchSheet::RunSearchSheet(this, true); }

void QNSearchView::OnSaveSearch()
{
    QNSavedSearchesDialog dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The sheet asks before a stored search of that name is replaced; other failures reach
    // the dispatcher, which reports them.
    QNSearchSheet::StoreSearch(this, Search::GetLastSearch(), dialog.GetName());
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
    if (QNMetadataExplorer* explorer = QNMetadataExplorer::Instance())
        explorer->SetEditable(false);
    QNImageTray::AttachToView(m_frame, Mode());
    return true;
}

QWidget* QNSearchView::CreatePane(int column)
{
    if (column == 0)
        return new QNMetadataPanel;
    return new QNImageTrayPanel;
}
