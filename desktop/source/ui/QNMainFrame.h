#ifndef QN_UI_QNMAINFRAME_H
#define QN_UI_QNMAINFRAME_H

#include "ui/QNFrameInterface.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <map>

class QLabel;
class QToolBar;

// The one main window: a toolbar (hidden until a view loads one), a one-pane status bar, the
// tooltip texts of the commands and the current mode. It keeps its own placement in the
// configuration ("MainWindowPosition", "MainWindowMaximized") once start-up switches placement
// saving on, and opens the product-update page.
//
// The menu bar, the mode views with their history and the frame's commands are added on top
// of this class; SwitchMode is where the view of the new mode gets built.
class QNMainFrame : public QMainWindow, public QNFrameInterface {
    Q_OBJECT

public:
    // Child ids of the toolbar and the status bar (objectName "id59392", "id59393").
    static constexpr int ToolbarId = 0xE800;
    static constexpr int StatusBarId = 0xE801;
    // Smallest window size (pixels).
    static constexpr int MinimumWidth = 730;
    static constexpr int MinimumHeight = 520;

    // Builds the window hidden: title "UITitleSprig" + " 2.0", toolbar, status bar, mode 1
    // requested, and the placement of "MainWindowPosition" (a missing key raises its
    // QNException).
    explicit QNMainFrame(QWidget* parent = nullptr);
    ~QNMainFrame() override;

    // QNFrameInterface
    int CurrentMode() const override;
    void SetMode(int mode) override;
    void GoBack() override;
    void GoForward() override;
    QToolBar* ShowToolbar(int toolbarId) override;
    QToolBar* GetToolbar() const override;
    const QString& ToolTipText(int commandId) const override;
    QString StatusText() const override;
    void SetStatusText(const QString& text) override;

    // From now on every move and resize is stored in the configuration (start-up switches it
    // on once the window is shown and the first-run placement is over).
    void SetSavePlacement(bool on);
    bool IsSavingPlacement() const { return m_savePlacement; }

    // Opens the product-update page: the configuration's "ProductUpdateURL" + "/update.php"
    // with the query "edition=sprig&version=20", through the URL seam. Returns whether it was
    // opened (false when the address is empty or invalid).
    bool ShowProductUpdates();
    // The address ShowProductUpdates opens (empty when none is configured).
    static QUrl ProductUpdateUrl();

    // "UITitleSprig" + " " + "2.0".
    const QString& AppTitle() const { return m_appTitle; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Builds the view of the requested mode; runs queued after SetMode.
    Q_INVOKABLE virtual void SwitchMode();

    // Tooltip texts by command id (filled once while the frame is built).
    std::map<int, QString> m_tooltips;
    int m_currentMode = 0;
    int m_requestedMode = 0;

private:
    void StorePlacement();

    bool m_savePlacement = false;
    QString m_appTitle;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_statusPane = nullptr;
};

#endif
