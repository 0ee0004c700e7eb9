#ifndef QN_UI_QNMAINFRAME_H
#define QN_UI_QNMAINFRAME_H

#include "commands/QNCommandTarget.h"
#include "commands/QNCommandUI.h"
#include "controls/QNFrameInterface.h"

#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <vector>

namespace QN {
class Image;
}
using QN::Image;

class QAction;
class QLabel;
class QNCommandDispatcher;
class QNElidedLabel;
class QNModeView;
class QTimer;
class QToolBar;

// The one main window: the menu bar built from label keys, the accelerators, the toolbar that
// the current mode view loads, a one-pane status bar, the tooltip texts of the commands and
// the two overlay pictures that the image tray draws. It hosts one mode view at a time and
// keeps the mode history (SetMode, GoBack, GoForward); the view of a mode is built when the
// event loop next runs (SwitchMode). Its placement ("MainWindowPosition",
// "MainWindowMaximized") is stored once start-up switches placement saving on, and again when
// the window closes.
//
// Commands: every menu item, toolbar button and accelerator carries its command id and goes
// to the dispatcher, which asks the current view first, then the frame (GetDispatcher). The
// frame serves the mode commands, Settings, Help, the product-update page, About and Exit
// itself, and installs the settings sheet's hooks for the template window and the fonts. A
// window that comes later wires its command into the frame's map by id:
//     frame->Commands().On(QNCommand::TraySelectAll, [tray] { tray->SelectAll(); },
//                          [tray](QNCommandUI& ui) { ui.Enable(tray != nullptr); });
// and the view of a mode wires its own in its constructor. Commands nobody serves are
// disabled in menus and toolbar, and their accelerators do nothing.
class QNMainFrame : public QMainWindow, public QNFrameInterface, public QNCommandTarget {
    Q_OBJECT

public:
    // Child ids of the toolbar and the status bar (objectName "id59392", "id59393").
    static constexpr int ToolbarId = 0xE800;
    static constexpr int StatusBarId = 0xE801;
    // Smallest window size (pixels).
    static constexpr int MinimumWidth = 730;
    static constexpr int MinimumHeight = 520;
    // How often the toolbar buttons follow their update rules while the program is idle (ms).
    static constexpr int IdleUpdateInterval = 200;

    // Builds the window hidden: title "UITitleSprig" + " 2.0", menu bar, toolbar, status bar,
    // accelerators, tooltips, overlays, mode 1 requested, and the placement of
    // "MainWindowPosition" (a missing key raises its QNException).
    explicit QNMainFrame(QWidget* parent = nullptr);
    // Stores the placement (when saving is on) and destroys the current view.
    ~QNMainFrame() override;

    // QNFrameInterface
    // The mode whose view is shown (0 before the first switch and while fonts are re-applied).
    int CurrentMode() const override;
    // Records the mode in the history (nothing for the current mode) and switches to it once
    // the event loop runs again.
    void SetMode(int mode) override;
    void GoBack() override;
    void GoForward() override;
    QToolBar* ShowToolbar(int toolbarId) override;
    QToolBar* GetToolbar() const override;
    const QString& ToolTipText(int commandId) const override;
    QString StatusText() const override;
    void SetStatusText(const QString& text) override;

    // The mode history: the mode last requested, the recorded modes and the current index.
    int RequestedMode() const { return m_currentMode; }
    const std::vector<int>& History() const { return m_history; }
    int HistoryIndex() const { return m_historyIndex; }

    // Rebuilds the view for the requested mode now (what the posted switch runs): the old view
    // is destroyed first (its pane widths stored, its tray stopped), then the new one is made,
    // the title set and ModeSwitched sent.
    void SwitchMode();
    // The current view (null before the first switch, in mode 0 and after a failed build).
    QNModeView* GetCurrentView() const { return m_view; }

    // Commands
    QNCommandDispatcher& GetDispatcher() const { return *m_dispatcher; }
    // The state of a command (view, then frame) and running it as a menu item would.
    QNCommandUI QueryCommand(int id) const;
    bool ExecuteCommand(int id);
    // Runs the command once the event loop runs again.
    void PostCommand(int id) override;
    // Brings menus and toolbar buttons in line with the update rules now.
    void UpdateCommandUI();
    // Screen rectangle of the toolbar button of that command (empty when it is not shown).
    QRect ToolbarButtonScreenRect(int id) const override;

    // Overlays the tray draws over thumbnails: the picture lies on an overspill volume; the
    // picture's cataloguing is complete (32 x 32 with transparency).
    const QPixmap& GetOverspillOverlay() const override { return m_overspillOverlay; }
    const QPixmap& GetCompleteOverlay() const override { return m_completeOverlay; }

    // Re-import (command 1417, wired with the image tray: its selected pictures, then the tray
    // repainted): brings the pictures that lie on overspill volumes back into the repository
    // one by one under a progress window. A picture that cannot be brought in (its file not
    // found, the user cancelled the search, the copy failed) stays where it was, catalogue
    // entry included; at the end one warning ("UIDialogReimportFailed") says how many. Returns
    // that number. A database failure ends the run and passes on (the dispatcher reports it).
    int ReimportImages(const std::vector<Image*>& images) override;
    // The rule of command 1417: one of the pictures lies outside the repository (the image
    // tray's rule).
    static bool AnyOutsideRepository(const std::vector<Image*>& images);

    // After the fonts changed: the view is destroyed and built anew with the new fonts; the
    // toolbar and the status bar get the default font. The history is not changed.
    void ReapplyFonts();
    // In catalogue mode, refreshes the template window's page (after data-field settings).
    void RefreshTemplateWindow();

    // From now on every move and resize is stored in the configuration (start-up switches it
    // on once the window is shown and the first-run placement is over).
    void SetSavePlacement(bool on);
    bool IsSavingPlacement() const { return m_savePlacement; }
    // The window's present placement is not the user's (the first run's): it is stored
    // neither on its own nor at exit, only once the window has been moved, resized or
    // maximised away from it.
    void MarkPlacementProvisional();

    // Opens the product-update page: the configuration's "ProductUpdateURL" + "/update.php"
    // with the query "edition=sprig&version=20", through the URL seam. Returns whether it was
    // opened (false when the address is empty or invalid).
    bool ShowProductUpdates();
    // Says why the page is not shown: no address configured, or no browser took it.
    void TellProductUpdatesNotShown();
    // The address ShowProductUpdates opens (empty when none is configured).
    static QUrl ProductUpdateUrl();
    // Opens help/help.htm of the working folder through the URL seam.
    void OnHelp();
    static QUrl HelpUrl();

    // "UITitleSprig" + " " + "2.0".
    const QString& AppTitle() const { return m_appTitle; }

signals:
    // A view switch ran (mode is CurrentMode(); no view for mode 0 or a failed build).
    void ModeSwitched(int mode);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    // Tooltip texts by command id (filled once while the frame is built).
    std::map<int, QString> m_tooltips;

private:
    void BuildMenu();
    void BuildAccelerators();
    void RegisterCommands();
    void PostSwitch();
    void OnToolbarButton(QAction* action);
    void StorePlacement(bool report = true);
    QNModeView* MakeView(int mode, QString* title);
    std::vector<QNCommandTarget*> Chain() const;

    bool m_savePlacement = false;
    // The provisional placement while the window still has it, else null.
    QRect m_provisionalPlacement;
    QString m_appTitle;
    QToolBar* m_toolbar = nullptr;
    QNElidedLabel* m_statusPane = nullptr;
    QObject* m_toolbarActions = nullptr;
    QPixmap m_overspillOverlay;
    QPixmap m_completeOverlay;
    QTimer* m_idleTimer = nullptr;
    std::unique_ptr<QNCommandDispatcher> m_dispatcher;

    QNModeView* m_view = nullptr;
    // The mode last requested (the history's current entry) and the mode whose view is shown.
    int m_currentMode = 0;
    int m_shownMode = 0;
    std::vector<int> m_history;
    int m_historyIndex = -1;
    bool m_switchPending = false;
};

#endif
