#ifndef QN_UI_QNFRAMEINTERFACE_H
#define QN_UI_QNFRAMEINTERFACE_H

#include <QRect>
#include <QString>

#include <vector>

namespace QN {
class Image;
}
using QN::Image;

class QPixmap;
class QToolBar;

// What views, panels, the image tray and the image editor may ask of the main window.
// Modes: 0 before the first switch, then 1 main menu, 2 check, 3 catalogue, 4 search,
// 5 browse. The rooms below the frame find the main window through QNMainWindow and cast it
// to this interface; its command map is that of the QNCommandTarget it also is.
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
    // Runs the command once the event loop runs again.
    virtual void PostCommand(int commandId) = 0;
    // Where the toolbar's button of a command is on the screen; empty when it has none.
    virtual QRect ToolbarButtonScreenRect(int commandId) const
    {
        (void)commandId;
        return QRect();
    }
    // The overlays the image tray draws over thumbnails: the picture lies on an overspill
    // volume; the picture's cataloguing is complete.
    virtual const QPixmap& GetOverspillOverlay() const = 0;
    virtual const QPixmap& GetCompleteOverlay() const = 0;
    // Brings the pictures that lie on overspill volumes back into the repository; returns how
    // many could not be brought in.
    virtual int ReimportImages(const std::vector<Image*>& images) = 0;

protected:
    QNFrameInterface() = default;
    virtual ~QNFrameInterface() = default;
};

#endif
