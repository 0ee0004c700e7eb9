/*
 * Puts up the tray's popup menu and turns the chosen item into work on the tray. BuildTrayMenu
 * stores a command id in the actions, and ShowTrayMenu reads the chosen one back and passes it on:
 * to the main frame if there is one, otherwise queued to OnTrayCommand. RegisterFrameCommands
 * enters the tray's ids in the frame's command map, with handlers that look the tray up through
 * Instance() at the moment they run. Reimport and the two catalogue commands have no case in
 * OnTrayCommand, so without a frame choosing them does nothing.
 */
#include "tray/QNImageTray.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "commands/QNCommandIds.h"
#include "commands/QNCommandTarget.h"
#include "text/LabelFormatter.h"
#include "controls/QNFrameInterface.h"
#include "commands/QNWriteHold.h"
#include "tray/ImageTrayHelpers.h"

#include <QContextMenuEvent>
#include <QMenu>

// The tray menu and the tray commands as the main window runs them.

namespace {

using ImageTrayHelpers::IsComplete;
using ImageTrayHelpers::IsOutsideRepository;
using ImageTrayHelpers::MainFrameOf;

} // namespace

// ---- Menu and commands -----------------------------------------------------------------

void QNImageTray::contextMenuEvent(QContextMenuEvent* e)
{
    // A menu asked for with the keyboard opens at the viewport's top left corner, wherever the
    // mouse happens to be.
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(0, 0))
                                                                  : e->globalPos();
    ShowTrayMenu(at);
}

// A negative mode stands for the current one: the frame's, or m_mode when the tray has no frame.
// What is enabled is worked out once, from the selection at the time of the call, so the menu has
// to be built anew for each showing.
void QNImageTray::BuildTrayMenu(QMenu& menu, int mode) const
{
    if (mode < 0) {
        const QNFrameInterface* frame = MainFrameOf(this);
        mode = frame ? frame->CurrentMode() : m_mode;
    }
    const std::vector<Image*> selected = SelectedImages();
    // With nothing selected all three flags stay false, which turns off Reimport and both
    // catalogue items. One complete and one incomplete image together set both flags and so enable
    // both catalogue items.
    bool anyOutside = false;
    bool anyIncomplete = false;
    bool anyComplete = false;
    for (const Image* image : selected) {
        anyOutside = anyOutside || IsOutsideRepository(image);
        if (IsComplete(image))
            anyComplete = true;
        else
            anyIncomplete = true;
    }

    // The items that write are off while the catalogue's writes are held, as their commands
    // are (the status bar says why).
    const bool writable = !QNWriteHold::IsHeld();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    // The id travels in the action's data. ShowTrayMenu reads 0 as "nothing chosen", so an item
    // with id 0 could never run.
    auto add = [](QMenu& m, const std::string& text, int id, bool enabled) {
        QAction* a = m.addAction(LabelText(text));
        a->setData(id);
        a->setEnabled(enabled);
    };
    using namespace QNCommand;
    add(menu, labels.GetLabel("MenuTraySelectAll"), TraySelectAll, true);
    add(menu, labels.GetLabel("MenuTrayDeselectAll"), TrayDeselectAll, true);
    add(menu, labels.GetLabel("MenuTraySelectInverse"), TraySelectInverse, true);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayHideSelected"), TrayHideSelected, true);
    add(menu, labels.GetLabel("MenuTrayHideNotSelected"), TrayHideNotSelected, true);
    add(menu, labels.GetLabel("MenuTrayShowAll"), TrayShowAll, true);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayRefreshThumbs"), TrayRefreshThumbs, writable);
    menu.addSeparator();
    add(menu, labels.GetLabel("MenuTrayReimport"), Reimport, writable && anyOutside);
    menu.addSeparator();
    // Each of the two is offered in mode 3 only, and only if it would change at least one selected
    // image: three complete images enable "incomplete" alone.
    add(menu, labels.GetLabel("MenuTrayCatalogueComplete"), CatalogueComplete, writable && mode == 3 && anyIncomplete);
    add(menu, labels.GetLabel("MenuTrayCatalogueIncomplete"), CatalogueIncomplete,
        writable && mode == 3 && anyComplete);
    menu.addSeparator();
    // The outer menu's exec() also returns an action picked in this submenu, so the sort ids need
    // no handling of their own.
    QMenu* sort = menu.addMenu(LabelText(labels.GetLabel("MenuTraySortBy")));
    add(*sort, labels.GetLabel("MenuTraySortCreatedAscending"), TraySortCreatedAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortCreatedDescending"), TraySortCreatedDescending, true);
    add(*sort, labels.GetLabel("MenuTraySortImportedAscending"), TraySortImportedAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortImportedDescending"), TraySortImportedDescending, true);
    add(*sort, labels.GetLabel("MenuTraySortModifiedAscending"), TraySortModifiedAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortModifiedDescending"), TraySortModifiedDescending, true);
    add(*sort, labels.GetLabel("MenuTraySortSizeAscending"), TraySortSizeAscending, true);
    add(*sort, labels.GetLabel("MenuTraySortSizeDescending"), TraySortSizeDescending, true);
}

// Returns the chosen id, or 0 if the menu could not be built or was dismissed. The id says what
// was asked for, not that the command has succeeded.
int QNImageTray::ShowTrayMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    try {
        BuildTrayMenu(menu);
    } catch (const QNException& e) {
        QN::DebugOutput("Image tray: menu not built: " + e.GetMessage());
        return 0;
    }
    QAction* chosen = menu.exec(globalPos);
    const int id = chosen ? chosen->data().toInt() : 0;
    if (id == 0)
        return 0;
    // Without a frame the call is queued, so it runs from the event loop after this method has
    // returned and its local menu is gone. Qt drops it if the tray is destroyed first.
    if (QNFrameInterface* frame = MainFrameOf(this))
        frame->PostCommand(id);
    else
        QMetaObject::invokeMethod(
            this, [this, id] { OnTrayCommand(id); }, Qt::QueuedConnection);
    return id;
}

// Runs the commands that concern the tray alone; an id without a case is ignored.
void QNImageTray::OnTrayCommand(int id)
{
    using namespace QNCommand;
    switch (id) {
    case TraySelectAll:
        SelectAll(true);
        break;
    case TrayDeselectAll:
        DeselectAll(true);
        break;
    case TrayHideSelected:
        HideSelected();
        break;
    case TrayHideNotSelected:
        HideNotSelected();
        break;
    case TrayShowAll:
        ShowAll();
        break;
    case TraySelectInverse:
        InvertSelection(true);
        break;
    case TraySortCreatedAscending:
        SortTray(SortCreatedAscending, false);
        break;
    case TraySortCreatedDescending:
        SortTray(SortCreatedDescending, false);
        break;
    case TraySortImportedAscending:
        SortTray(SortImportedAscending, false);
        break;
    case TraySortImportedDescending:
        SortTray(SortImportedDescending, false);
        break;
    case TraySortModifiedAscending:
        SortTray(SortModifiedAscending, false);
        break;
    case TraySortModifiedDescending:
        SortTray(SortModifiedDescending, false);
        break;
    case TraySortSizeAscending:
        SortTray(SortAreaAscending, false);
        break;
    case TraySortSizeDescending:
        SortTray(SortAreaDescending, false);
        break;
    case TrayRefreshThumbs:
        RefreshChangedThumbnails();
        break;
    default:
        break;
    }
}

// A null frame, or one that is not also a QNCommandTarget, registers nothing. The reimport handler
// keeps the plain frame pointer, so it must not be run after the frame is gone.
void QNImageTray::RegisterFrameCommands(QNFrameInterface* frameInterface)
{
    auto* target = dynamic_cast<QNCommandTarget*>(frameInterface);
    if (!target)
        return;
    QNFrameInterface* frame = frameInterface;
    QNCommandMap& commands = target->Commands();
    auto trayExists = [](QNCommandUI& ui) { ui.Enable(Instance() != nullptr); };
    for (int id = QNCommand::TrayFirst; id <= QNCommand::TrayLast; ++id) {
        if (id == 1408)
            continue;
        // The id is captured by value, so each handler keeps its own and not the loop's last one.
        QNCommandMap::Handler run = [id] {
            if (QNImageTray* tray = Instance())
                tray->OnTrayCommand(id);
        };
        // Refreshing the thumbnails stores them and the pictures' sizes.
        if (id == QNCommand::TrayRefreshThumbs)
            commands.OnWrite(id, std::move(run), trayExists);
        else
            commands.On(id, std::move(run), trayExists);
    }
    commands.OnWrite(
        QNCommand::Reimport,
        [frame] {
            QNImageTray* tray = Instance();
            if (!tray)
                return;
            frame->ReimportImages(tray->SelectedImages());
            // The tray is looked up again because it may have gone during the reimport; the
            // earlier pointer is not used after that call.
            if (QNImageTray* still = Instance()) {
                still->SelectionDetailsChanged();
                still->RepaintNow();
            }
        },
        [](QNCommandUI& ui) {
            QNImageTray* tray = Instance();
            ui.Enable(tray && tray->AnySelectedOutsideRepository());
        });
}

// Does not create a tray: the commands are registered either way, and the result is null when no
// tray exists yet.
QNImageTray* QNImageTray::AttachToView(QNFrameInterface* frame, int mode)
{
    RegisterFrameCommands(frame);
    QNImageTray* tray = Instance();
    if (tray) {
        tray->SetMode(mode);
        tray->LayoutTray(true);
    }
    return tray;
}
