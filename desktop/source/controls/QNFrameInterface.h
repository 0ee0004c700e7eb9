#ifndef QN_UI_QNFRAMEINTERFACE_H
#define QN_UI_QNFRAMEINTERFACE_H

#include <QString>

class QToolBar;

// What views, panels, the image tray and the image editor may ask of the main window.
// Modes: 0 before the first switch, then 1 main menu, 2 check, 3 catalogue, 4 search,
// 5 browse.
class QNFrameInterface {
public:
    // The current mode (0 before the first switch).
    virtual int CurrentMode() const = 0;
    // Records the mode and switches to it once the event loop runs again.
    virtual void SetMode(int mode) = 0;
    // One step back or forward in the mode history.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // Loads and shows the toolbar of that id; 0 hides it. Returns the toolbar.
    virtual QToolBar* ShowToolbar(int toolbarId) = 0;
    virtual QToolBar* GetToolbar() const = 0;
    // The tooltip of a command; an empty text for an unknown id.
    virtual const QString& ToolTipText(int commandId) const = 0;
    // The text of the status pane.
    virtual QString StatusText() const = 0;
    // Sets the status pane's text and shows it at once.
    virtual void SetStatusText(const QString& text) = 0;

protected:
    QNFrameInterface() = default;
    virtual ~QNFrameInterface() = default;
};

#endif
