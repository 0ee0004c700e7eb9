/*
 * Builds the main window and runs the switch from one mode view to the next. SetMode, GoBack and
 * GoForward only change the requested mode and the history; PostSwitch queues one SwitchMode,
 * which destroys the old view before it makes the new one. Menu items, accelerators and toolbar
 * buttons carry a command id to the dispatcher, which asks Chain() for the targets: the view
 * first, then the frame with the commands that RegisterCommands wired. While a group tick is being
 * written, commands find no target, and a queued switch or a close waits for its end. The window's
 * placement goes to the configuration through StorePlacement, which its move, resize, state and
 * close events share.
 */
#include "frame/QNMainFrame.h"

#include "browse/QNGroupBrowsePanel.h"
#include "controls/QNElidedLabel.h"
#include "frame/QNFindSimilarCommand.h"
#include "database/Database.h"

#include "model/exceptions/DebugSink.h"
#include "core/Image.h"
#include "model/exceptions/QNException.h"
#include "model/values/Rectangle.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/QNHelp.h"
#include "controls/ControlId.h"
#include "explorer/QNMetadataExplorer.h"
#include "files/ImageFileHelpers.h"
#include "tray/QNImageTray.h"
#include "tray/QNRefreshablePanel.h"
#include "text/LabelFormatter.h"
#include "frame/LoadToolbarImages.h"
#include "settings/QNAboutDialog.h"
#include "controls/QNAppFonts.h"
#include "frame/QNBrowseView.h"
#include "frame/QNCatalogueView.h"
#include "frame/QNCheckView.h"
#include "commands/QNCommandDispatcher.h"
#include "commands/QNCommandIds.h"
#include "commands/QNFrameLayout.h"
#include "frame/QNMainMenuView.h"
#include "frame/QNModeView.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"
#include "frame/QNSearchView.h"
#include "settings/QNSettingsSheet.h"
#include "system/QNScreenPlacement.h"
#include "system/QNUrlOpener.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <exception>

QNMainFrame::QNMainFrame(QWidget* parent) : QMainWindow(parent)
{
    // The dispatcher comes first because BuildMenu, BuildAccelerators and the signal connection
    // below all use it. It gets a function and not a fixed list, so the targets can follow the
    // view that is current at the time.
    m_dispatcher = std::make_unique<QNCommandDispatcher>(this, [this] { return Chain(); });
    XercesLabelFile& labels = XercesLabelFile::Instance();

    m_appTitle = LabelText(labels.GetLabel("UITitleSprig")) + QStringLiteral(" 2.0");
    setWindowTitle(m_appTitle);
    setWindowIcon(QIcon(QStringLiteral(":/qncatalogue/icon.png")));
    setMinimumSize(MinimumWidth, MinimumHeight);

    BuildMenu();

    m_toolbar = new QToolBar(this);
    ControlId::Set(m_toolbar, ToolbarId);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setFont(QNAppFonts::AppDefaultFont());
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Hidden until ShowToolbar fills it with a set of buttons.
    m_toolbar->hide();

    QStatusBar* bar = statusBar();
    ControlId::Set(bar, StatusBarId);
    bar->setFont(QNAppFonts::AppDefaultFont());
    // A long status text is elided, with the whole text as its tool tip.
    m_statusPane = new QNElidedLabel(QString(), bar);
    bar->addWidget(m_statusPane, 1);

    BuildAccelerators();

    for (const QNFrameLayout::ToolTip& tip : QNFrameLayout::ToolTips())
        m_tooltips[tip.id] = LabelText(labels.GetLabel(tip.label));

    m_overspillOverlay = QPixmap(QStringLiteral(":/qncatalogue/overlay-overspill.png"));
    m_completeOverlay = QPixmap(QStringLiteral(":/qncatalogue/overlay-complete.png"));
    if (m_overspillOverlay.isNull() || m_completeOverlay.isNull())
        QN::DebugOutput("Main window: the tray overlays could not be loaded");

    RegisterCommands();
    // Commands can change what other commands may do, so menus and buttons are brought in line
    // after one has run.
    connect(m_dispatcher.get(), &QNCommandDispatcher::CommandExecuted, this, [this] { UpdateCommandUI(); });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(IdleUpdateInterval);
    // Catches state that changes without a command, such as the database connection that Find
    // similar depends on. A hidden window is skipped.
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommandUI();
    });
    m_idleTimer->start();

    // The requested mode starts at 0, so this passes the same-mode test, becomes history entry 0
    // and queues the first switch. The view itself is built only when the event loop runs, after
    // the constructor has finished.
    SetMode(1);

    // The stored place, kept inside the screen (a smaller screen or another resolution since).
    const Rectangle r = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    setGeometry(QNScreenPlacement::Fit(QRect(r.GetX1(), r.GetY1(), r.GetWidth(), r.GetHeight()), this));
}

// The placement is stored while the window is still whole, and with report off, so that a
// QNException goes to the debug output and opens no message box. Saving is then switched off, so
// that move or resize events during the teardown store nothing.
QNMainFrame::~QNMainFrame()
{
    StorePlacement(false);
    m_savePlacement = false;
    QNSettingsSheet::Hooks& hooks = QNSettingsSheet::GetHooks();
    // Both hooks hold this frame's pointer and live outside it, so they must be emptied before the
    // frame is gone.
    hooks.refreshTemplateWindow = nullptr;
    hooks.reapplyFonts = nullptr;
    m_switchPending = false;
    if (m_view) {
        QNModeView* view = m_view;
        // The member is emptied before the delete, so that code running while the view is
        // destroyed finds no view instead of a half-destroyed one. takeCentralWidget gives up the
        // main window's ownership, which leaves the delete to this code.
        m_view = nullptr;
        takeCentralWidget();
        delete view;
    }
}

std::vector<QNCommandTarget*> QNMainFrame::Chain() const
{
    std::vector<QNCommandTarget*> chain;
    // No command while a group tick is written in slices: each is greyed and refused.
    if (QNGroupBrowsePanel::IsTickRunning())
        return chain;
    if (m_view)
        chain.push_back(m_view);
    // The frame stands last, so a view can serve a command id before the frame does. The cast is
    // needed because this method is const while the targets are not.
    chain.push_back(const_cast<QNMainFrame*>(this));
    return chain;
}

// Works in two passes: all the menus are created first, then filled. An item names its submenu by
// index, and that index may point to a popup further down the list.
void QNMainFrame::BuildMenu()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const std::vector<QNFrameLayout::MenuPopup>& popups = QNFrameLayout::MenuPopups();
    std::vector<QMenu*> menus(popups.size(), nullptr);
    for (size_t i = 0; i < popups.size(); ++i) {
        menus[i] = new QMenu(LabelText(labels.GetLabel(popups[i].label)), this);
        m_dispatcher->WatchMenu(menus[i]);
    }
    auto* modes = new QActionGroup(this);
    // ExclusiveOptional allows a state in which no item is checked. Mode 3 leads to it, since none
    // of the four mode items stands for that mode.
    modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (size_t i = 0; i < popups.size(); ++i) {
        for (const QNFrameLayout::MenuItem& item : popups[i].items) {
            if (!item.label) {
                menus[i]->addSeparator();
            } else if (item.subMenu >= 0) {
                QMenu* sub = menus[static_cast<size_t>(item.subMenu)];
                // The submenu takes the label of the item that opens it, in place of the one it
                // was created with.
                sub->setTitle(LabelText(labels.GetLabel(item.label)));
                menus[i]->addMenu(sub);
            } else {
                QAction* a = m_dispatcher->MakeAction(LabelText(labels.GetLabel(item.label)), item.id, menus[i]);
                menus[i]->addAction(a);
                if (item.id == QNCommand::ModeMainMenu || item.id == QNCommand::ModeCheck ||
                    item.id == QNCommand::ModeBrowse || item.id == QNCommand::ModeSearch) {
                    a->setCheckable(true);
                    modes->addAction(a);
                }
            }
        }
        // A nested popup is reached through its parent item and gets no place of its own in the
        // menu bar.
        if (!popups[i].nested)
            menuBar()->addMenu(menus[i]);
    }
}

// Each shortcut gets an action without text, separate from the menu item with the same command id.
// Adding it to the frame is what makes the shortcut work, as the action sits in no menu or
// toolbar.
void QNMainFrame::BuildAccelerators()
{
    for (const QNFrameLayout::Accelerator& key : QNFrameLayout::Accelerators()) {
        QAction* a = m_dispatcher->MakeAction(QString(), key.id, this);
        a->setShortcut(key.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // An accelerator always fires; the dispatcher ignores a disabled command.
        a->setProperty("qnAccelerator", true);
        addAction(a);
    }
}

void QNMainFrame::RegisterCommands()
{
    using namespace QNCommand;
    // Pairs each menu command with the mode number that MakeView understands. The numbers do not
    // follow the order of the commands: Browse is 5 and Search is 4.
    const std::pair<int, int> modeCommands[] = {
        {ModeMainMenu, 1}, {ModeCheck, 2}, {ModeBrowse, 5}, {ModeSearch, 4}};
    for (const auto& [id, mode] : modeCommands) {
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const int m = mode;
        // The radio mark follows the requested mode, not the shown one, so it can move before the
        // queued switch has built the view.
        m_commands.On(id, [this, m] { SetMode(m); }, [this, m](QNCommandUI& ui) { ui.SetRadio(m_currentMode == m); });
    }
    m_commands.On(HelpContents, [this] { OnHelp(); });
    m_commands.On(ProductUpdates, [this] {
        if (!ShowProductUpdates())
            TellProductUpdatesNotShown();
    });
    // Goes through close(), so that closeEvent can still settle edits or keep the window open.
    m_commands.On(Exit, [this] { close(); });
    // The settings sheet over the frame; it refreshes every panel after it closed, whatever
    // its result. Its pages reach the frame through the sheet's hooks.
    m_commands.On(Settings, [this] { QNSettingsSheet::RunModal(this); });
    m_commands.On(FindSimilar, [this] { QNFindSimilarCommand::Run(this); },
                  [](QNCommandUI& ui) { ui.Enable(Database::IsConnected()); });
    QNSettingsSheet::Hooks& hooks = QNSettingsSheet::GetHooks();
    // The hooks are shared by the whole program and capture this frame; the destructor empties
    // them again.
    hooks.refreshTemplateWindow = [this] { RefreshTemplateWindow(); };
    hooks.reapplyFonts = [this] { ReapplyFonts(); };
    m_commands.On(About, [] {
        QNAboutDialog about(nullptr);
        about.exec();
    });
    // Wired by the windows that come later: the tray commands (1401-1416, enabled while a
    // tray exists) and Re-import (1417: ReimportImages on the tray's selection, then the tray
    // repainted; enabled while a tray exists and AnyOutsideRepository holds for its
    // selection).
}

// ---- Modes -----------------------------------------------------------------------------

int QNMainFrame::CurrentMode() const { return m_shownMode; }

// A new mode cuts off the entries ahead of the current one, as in a web browser. With history 1,
// 2, 5 and index 1 after one step back, SetMode(4) raises the index to 2, trims the list to 1, 2
// and appends 4, giving 1, 2, 4. The index then points at the last entry again.
void QNMainFrame::SetMode(int mode)
{
    if (mode == m_currentMode)
        return;
    m_currentMode = mode;
    ++m_historyIndex;
    m_history.resize(static_cast<size_t>(m_historyIndex));
    m_history.push_back(mode);
    PostSwitch();
}

void QNMainFrame::GoBack()
{
    // Covers both the first entry (index 0) and an empty history (index -1).
    if (m_historyIndex < 1)
        return;
    --m_historyIndex;
    m_currentMode = m_history[static_cast<size_t>(m_historyIndex)];
    PostSwitch();
}

void QNMainFrame::GoForward()
{
    // The size is cast to int so that the comparison stays signed. With an empty history the index
    // is -1, and 0 >= 0 returns here.
    if (m_historyIndex + 1 >= static_cast<int>(m_history.size()))
        return;
    ++m_historyIndex;
    m_currentMode = m_history[static_cast<size_t>(m_historyIndex)];
    PostSwitch();
}

// Queues the switch instead of running it, so that a view which asks for another mode is not
// destroyed inside its own call. The frame is the context object, so Qt drops the queued call if
// the frame is destroyed first.
void QNMainFrame::PostSwitch()
{
    // Several requests before the loop runs again build the view once, for the last mode.
    if (m_switchPending)
        return;
    m_switchPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct SwitchMode, as in ReapplyFonts, may have run since this was queued. It
            // clears the flag, and there is then nothing left to do.
            if (!m_switchPending)
                return;
            // The view (and the group list writing a tick) stays until the tick has ended.
            if (QNGroupBrowsePanel::IsTickRunning()) {
                // The flag stays set during the wait, so further requests queue nothing more.
                // SwitchMode reads the requested mode when it runs and so builds the latest one.
                // The flag is tested again because a direct switch may have come in between.
                QNGroupBrowsePanel::WhenTickEnds(this, [this] {
                    if (m_switchPending)
                        SwitchMode();
                });
                return;
            }
            SwitchMode();
        },
        Qt::QueuedConnection);
}

// Returns null with an empty title for a number without a view; ReapplyFonts relies on this with
// mode 0. The title is set before the view is constructed, so the window still gets it if the
// constructor throws. The view is not ready for use until SwitchMode has called its Create.
QNModeView* QNMainFrame::MakeView(int mode, QString* title)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    switch (mode) {
    case 1:
        *title = LabelText(labels.GetLabel("UITitleMainMenu"));
        return new QNMainMenuView(this, this);
    case 2:
        *title = LabelText(labels.GetLabel("UITitleCheck"));
        return new QNCheckView(this, this);
    case 3:
        *title = LabelText(labels.GetLabel("UITitleCatalogue"));
        return new QNCatalogueView(this, this);
    case 4:
        *title = LabelText(labels.GetLabel("UITitleSearch"));
        return new QNSearchView(this, this);
    case 5:
        *title = LabelText(labels.GetLabel("UITitleBrowse"));
        return new QNBrowseView(this, this);
    default:
        title->clear();
        return nullptr;
    }
}

void QNMainFrame::SwitchMode()
{
    // Cleared before any work, so that a mode requested while the view is being built queues a new
    // switch instead of being lost.
    m_switchPending = false;
    if (m_view) {
        // The old view goes first (its panels, its tray and the tray's threads with it), so
        // that at most one tray exists.
        QNModeView* old = m_view;
        // Emptied before the delete, so that Chain, focusInEvent and others find no view while the
        // old one is destroyed.
        m_view = nullptr;
        takeCentralWidget();
        delete old;
    }
    m_shownMode = m_currentMode;

    QString title;
    QNModeView* view = nullptr;
    // If building the view fails, the pointer stays null and the frame goes on without a view.
    m_dispatcher->Guarded([&] { view = MakeView(m_shownMode, &title); });
    setWindowTitle(title.isEmpty() ? m_appTitle : m_appTitle + QStringLiteral(" - ") + title);

    if (view) {
        // The view is placed in the window before Create runs, but m_view is set only after Create
        // has returned true. Until then Chain() leaves the view out, so no command reaches a view
        // that is half built.
        setCentralWidget(view);
        bool created = false;
        m_dispatcher->Guarded([&] { created = view->Create(); });
        if (created) {
            m_view = view;
            view->setFocus(Qt::OtherFocusReason);
        } else {
            // A view that failed is taken out and destroyed. m_shownMode keeps the number of the
            // mode that was tried, so it alone does not prove that a view exists; m_view does.
            takeCentralWidget();
            delete view;
        }
    }
    UpdateCommandUI();
    emit ModeSwitched(m_shownMode);
}

// Switches twice, at once and not through the queue. Mode 0 has no view, so the first switch only
// destroys the old one; the second builds the requested mode with the new fonts. Writing
// m_currentMode directly leaves the history alone. Listeners get ModeSwitched twice, first with 0
// and then with the mode.
void QNMainFrame::ReapplyFonts()
{
    const int remembered = m_currentMode;
    m_currentMode = 0;
    SwitchMode();
    m_toolbar->setFont(QNAppFonts::AppDefaultFont());
    statusBar()->setFont(QNAppFonts::AppDefaultFont());
    m_statusPane->setFont(QNAppFonts::AppDefaultFont());
    m_currentMode = remembered;
    SwitchMode();
}

void QNMainFrame::RefreshTemplateWindow()
{
    if (m_shownMode != 3)
        return;
    // The cast also gives null when there is no view, as after a failed build of mode 3.
    if (auto* view = qobject_cast<QNCatalogueView*>(m_view))
        view->RefreshTemplateWindow();
}

// ---- Toolbar, status bar, tooltips -------------------------------------------------------

QToolBar* QNMainFrame::ShowToolbar(int toolbarId)
{
    // Id 0 just hides the bar; its buttons stay in place until another set is loaded.
    if (toolbarId == 0) {
        m_toolbar->hide();
        return m_toolbar;
    }
    const std::vector<int>& buttons = QNFrameLayout::ToolbarButtons(toolbarId);
    // An unknown id leaves the bar as it was, with its old buttons and visibility.
    if (buttons.empty()) {
        QN::DebugOutput("Main window: no toolbar " + std::to_string(toolbarId));
        return m_toolbar;
    }
    m_toolbar->clear();
    // This object owns the actions of the present button set, so deleting it frees them all
    // together. The first time it is null, which delete accepts.
    delete m_toolbarActions;
    m_toolbarActions = new QObject(this);
    for (int id : buttons) {
        auto* a = new QAction(m_toolbarActions);
        // A 0 in the button list stands for a separator, which carries no command id.
        if (id == 0) {
            a->setSeparator(true);
        } else {
            a->setData(id);
            a->setToolTip(ToolTipText(id));
            connect(a, &QAction::triggered, this, [this, a] { OnToolbarButton(a); });
        }
        m_toolbar->addAction(a);
    }
    if (!LoadToolbarImages(m_toolbar, QString::fromLatin1(QNFrameLayout::ToolbarStrip(toolbarId)), 16))
        QN::DebugOutput("Main window: the images of toolbar " + std::to_string(toolbarId) + " could not be loaded");
    // The states are set before the bar is shown, so that no button appears enabled when its
    // command is not.
    m_dispatcher->UpdateActions(m_toolbar->actions());
    m_toolbar->show();
    return m_toolbar;
}

void QNMainFrame::OnToolbarButton(QAction* action)
{
    const int id = QNCommandDispatcher::CommandId(action);
    // This path does not go through Execute, so it has to test for itself that the command is
    // enabled, and has to refresh the menus and buttons afterwards.
    if (action->property(QNModeView::DropDownProperty).toBool()) {
        // The whole button opens the view's drop-down menu instead of running the command.
        if (m_view && QueryCommand(id).IsEnabled()) {
            QNModeView* view = m_view;
            m_dispatcher->Guarded([view] { view->ShowEditImageMenu(); });
            UpdateCommandUI();
        }
        return;
    }
    m_dispatcher->Execute(id);
}

QToolBar* QNMainFrame::GetToolbar() const { return m_toolbar; }

// Gives an empty rectangle when the bar is hidden, when no button has this id or when its action
// has no widget. The origin is mapped to the screen because a button's own position is relative to
// its parent.
QRect QNMainFrame::ToolbarButtonScreenRect(int id) const
{
    if (!m_toolbar->isVisible())
        return {};
    for (QAction* a : m_toolbar->actions()) {
        if (a->isSeparator() || QNCommandDispatcher::CommandId(a) != id)
            continue;
        if (QWidget* button = m_toolbar->widgetForAction(a))
            return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    }
    return {};
}

const QString& QNMainFrame::ToolTipText(int commandId) const
{
    // The method returns a reference, so an unknown id needs a string that outlives the call.
    static const QString empty;
    auto it = m_tooltips.find(commandId);
    return it == m_tooltips.end() ? empty : it->second;
}

QString QNMainFrame::StatusText() const { return m_statusPane->FullText(); }

void QNMainFrame::SetStatusText(const QString& text)
{
    m_statusPane->SetFullText(text);
    // Painted at once and not at the next turn of the event loop, so that the text shows even when
    // long work follows.
    m_statusPane->repaint();
}

// ---- Commands --------------------------------------------------------------------------

QNCommandUI QNMainFrame::QueryCommand(int id) const { return m_dispatcher->Query(id); }

bool QNMainFrame::ExecuteCommand(int id) { return m_dispatcher->Execute(id); }

void QNMainFrame::PostCommand(int id) { m_dispatcher->Post(id); }

// Refreshes the toolbar buttons and the menus of the menu bar. The timer calls this several times
// a second while the window is visible, so the update rules of the commands have to be quick.
void QNMainFrame::UpdateCommandUI()
{
    m_dispatcher->UpdateActions(m_toolbar->actions());
    for (QAction* a : menuBar()->actions())
        m_dispatcher->UpdateMenu(a->menu());
}

int QNMainFrame::ReimportImages(const std::vector<Image*>& images)
{
    if (images.empty())
        return 0;
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QString title = LabelText(labels.GetLabel("UIDialogReimportReimporting"));
    int failed = 0;
    // Why the first picture that stayed outside did, for the warning (a failed copy, another
    // entry's file at its repository name; a cancelled search gives no reason).
    std::string firstReason;
    {
        // The progress window lives in this block, so it is gone before the warning appears. If a
        // database failure is thrown, it is closed on the way out as well, the remaining pictures
        // are not touched and no warning is given here.
        QNProgressWnd progress(this, title);
        // The run is not cancelled: a close of the window is refused until the last picture.
        progress.SetCloseCancels(false);
        progress.BeginModal(title);
        progress.SetRange(0, static_cast<int>(images.size()), 1);
        progress.SetText(LabelText(labels.GetLabel("UIDialogReimportReimportingImages")), {});
        for (Image* image : images) {
            // Pictures in the repository are left alone (true at once). A database failure
            // has rolled its picture back and ends the run.
            std::string reason;
            if (!ReimportImage(image, &reason)) {
                ++failed;
                // Keeps the first reason that has a text. If the first failure gives none, as with
                // a cancelled search, the reason of a later one is shown.
                if (firstReason.empty())
                    firstReason = reason;
            }
            progress.Step();
            // Lets the window repaint between pictures, since this loop keeps the event loop from
            // running.
            progress.PumpMessages();
        }
    }
    if (failed > 0) {
        QString text = LabelFormatter::Format(LabelText(labels.GetLabel("UIDialogReimportFailed")),
                                              {QString::number(failed)});
        if (!firstReason.empty())
            text += QStringLiteral("\n\n") + ToWideStringAnsi(firstReason); // it names paths
        QNPrompt::Warning(this, text, LabelText(labels.GetLabel("UIDialogWarning")));
    }
    return failed;
}

bool QNMainFrame::AnyOutsideRepository(const std::vector<Image*>& images)
{
    return QNImageTray::AnyOutsideRepository(images);
}

void QNMainFrame::OnHelp() { QNHelp::Show(this); }

QUrl QNMainFrame::HelpUrl()
{
    return QNHelp::PageUrl();
}

QUrl QNMainFrame::ProductUpdateUrl() { return QNUrlOpener::ProductUpdateUrl(); }

bool QNMainFrame::ShowProductUpdates() { return QNUrlOpener::OpenProductUpdates(); }

void QNMainFrame::TellProductUpdatesNotShown()
{
    try {
        XercesLabelFile& labels = XercesLabelFile::Instance();
        const QUrl url = ProductUpdateUrl();
        const QString text =
            url.isEmpty() ? LabelText(labels.GetLabel("UIDialogProductUpdatesNoAddress"))
                          : LabelFormatter::Format(LabelText(labels.GetLabel("UIDialogProductUpdatesNotShown")),
                                                   {url.toString()});
        QNPrompt::Information(this, text, LabelText(labels.GetLabel("MenuHelpProductUpdates")));
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
}

// ---- Placement -------------------------------------------------------------------------

void QNMainFrame::SetSavePlacement(bool on) { m_savePlacement = on; }

// StorePlacement compares against this copy, so call it once the window has its provisional place
// and size.
void QNMainFrame::MarkPlacementProvisional() { m_provisionalPlacement = geometry(); }

void QNMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    StorePlacement();
}

void QNMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StorePlacement();
}

void QNMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximising and restoring are stored through this, whether or not a move or resize event
    // comes with them.
    if (event->type() == QEvent::WindowStateChange)
        StorePlacement();
}

// The order matters: a running tick ends first, then panel edits are settled, then changed
// pictures are stored, and the placement comes last. Each earlier step can refuse the close, and
// the window then stays open.
void QNMainFrame::closeEvent(QCloseEvent* event)
{
    // A group tick being written in slices ends first (its progress window shows how far it
    // is): the window closes once it has, with every picture of the tick written.
    if (QNGroupBrowsePanel::IsTickRunning()) {
        event->ignore();
        // The second close() goes through all the steps again from the start.
        QNGroupBrowsePanel::WhenTickEnds(this, [this] { close(); });
        return;
    }
    // Unsaved edits are settled while the window still shows them; Cancel keeps it open.
    try {
        if (AnyPanelChanged() && !SettlePanelChanges()) {
            event->ignore();
            return;
        }
        // Changed pictures go to the catalogue now; one it refuses is asked about with a way
        // to keep the program open.
        QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
        // Without an explorer there are no pictures to store, and the close goes on.
        if (explorer && !explorer->StoreBeforeClose()) {
            event->ignore();
            return;
        }
    } catch (const QNException& e) {
        // A failure while storing keeps the window open, so that the edits are not lost with it.
        QNPrompt::ReportException(this, e);
        event->ignore();
        return;
    }
    StorePlacement();
    QMainWindow::closeEvent(event);
}

void QNMainFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    // The frame has no use for the keyboard itself and hands the focus on to the view.
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

void QNMainFrame::StorePlacement(bool report)
{
    // A minimised window has no useful geometry, so the last stored placement is kept.
    if (!m_savePlacement || isMinimized())
        return;
    if (!m_provisionalPlacement.isNull()) {
        // The first real change ends the provisional state for good. If the window is moved one
        // pixel and back again, it is stored from then on, although it stands where it did at
        // first.
        if (!isMaximized() && !isFullScreen() && geometry() == m_provisionalPlacement)
            return;
        m_provisionalPlacement = QRect();
    }
    try {
        XercesConfigurationFile& config = XercesConfigurationFile::Instance();
        if (isMaximized() || isFullScreen()) {
            // Only the flag is written here. The stored rectangle stays that of the normal window,
            // so the size to restore to is not overwritten by that of the full screen.
            config.SetBool("MainWindowMaximized", true);
        } else {
            // Rectangle takes two corners, with the second one just past the window. A window at
            // 100, 50 of 800 x 600 is stored as 100, 50, 900, 650. QRect's right() and bottom()
            // would give 899 and 649, and the window would shrink by a pixel each time it is
            // stored and read back.
            const QRect g = geometry();
            config.SetRect("MainWindowPosition",
                           Rectangle(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
            config.SetBool("MainWindowMaximized", false);
        }
    } catch (const QNException& e) {
        // Reported once: a placement that cannot be stored is not worth a box per pixel.
        m_savePlacement = false;
        if (report)
            QNPrompt::ReportException(this, e);
        else
            QN::DebugOutput("Main window placement not stored: " + e.GetMessage());
    } catch (const std::exception& e) {
        // Other exceptions also end the saving, but they go to the debug output even when
        // reporting is on.
        m_savePlacement = false;
        QN::DebugOutput(std::string("Main window placement not stored: ") + e.what());
    }
}
