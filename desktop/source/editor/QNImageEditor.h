#ifndef QN_UI_QNIMAGEEDITOR_H
#define QN_UI_QNIMAGEEDITOR_H

#include "filecomments/QNImageComments.h"
#include "imaging/RasterImage.h"
#include "commands/QNCommandTarget.h"
#include "commands/QNCommandUI.h"

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace QN {
class Image;
}
using QN::Image;

class QAction;
class QNCommandDispatcher;
class QNEditorCanvas;
class QStatusBar;
class QTimer;
class QToolBar;

// The image editor: a top-level window in which one catalogued picture is turned (freely, with
// an optional trim of the corners, or by quarter turns), mirrored, trimmed to a rectangle drawn
// on it, gamma-corrected and equalized (contrast stretch), zoomed, panned and looked at through
// a magnifying glass. Every change first keeps a copy of the picture in the undo history; the
// picture counts as changed exactly while the history holds copies.
//
// A picture in any other format than PNG or JPEG is opened read-only (see IsReadOnly).
// Save writes the picture over its own file as PNG or JPEG with the import's quality settings
// and the comment fields the file had when the editor opened. The file is written beside the
// old one and renamed over it only when complete, so a failed save leaves the old file, the
// record, the thumbnail and the history as they were and is shown. Once the file is in place
// the record takes the new width and height (the record is left dirty for its owner to store)
// and the picture's thumbnail is made anew in the catalogue and in the tray.
//
// While the editor is open the main window is minimised and hidden; closing the editor asks
// about unsaved changes and brings the main window back. The window's place is kept in
// "EditorWindowPosition" and "EditorWindowMaximized". The editor deletes itself when closed.
class QNImageEditor : public QMainWindow, public QNCommandTarget {
    Q_OBJECT

public:
    // Commands of the editor (menu items, toolbar buttons and keys carry them).
    // How long after the editor closes a minimising of the main window counts as the late
    // answer to the editor's own (milliseconds).
    static constexpr int LateMinimiseMs = 1500;
    static constexpr int CommandRevert = 1101;
    static constexpr int CommandSave = 1102;
    static constexpr int CommandClose = 57602;
    static constexpr int CommandUndo = 57643;
    static constexpr int CommandFitToWindow = 1206;
    static constexpr int CommandActualSize = 1207;
    static constexpr int CommandZoomIn = 801;
    static constexpr int CommandZoomOut = 802;
    static constexpr int CommandPan = 1209;
    static constexpr int CommandBorder = 1210;
    static constexpr int CommandMagGlass = 1211;
    static constexpr int CommandTrim = 1307;
    static constexpr int CommandEqualize = 1308;
    static constexpr int CommandGamma = 1309;
    static constexpr int CommandRotate = 1314;
    static constexpr int CommandFlipHorizontally = 1315;
    static constexpr int CommandFlipVertically = 1316;
    static constexpr int CommandRotateCCW = 5044;
    static constexpr int CommandRotateCW = 5045;
    // Child ids of the toolbar and the status bar.
    static constexpr int ToolbarId = 0xE800;
    static constexpr int StatusBarId = 0xE801;
    // The code of the failure to save a picture that is neither PNG nor JPEG.
    static constexpr int UnsupportedFormatCode = 145;
    // How often the buttons follow their rules while the editor is idle (ms).
    static constexpr int IdleUpdateInterval = 200;

    // The editor for the picture (null: nothing is loaded), built hidden: menu, toolbar,
    // status bar and canvas; the picture's file loaded (pan tool, fitted) and its comment
    // fields read. mainWindow is the window hidden while the editor is open (null: the
    // application's main window, when there is one).
    explicit QNImageEditor(Image* image, QWidget* mainWindow = nullptr);
    ~QNImageEditor() override;

    // Opens an editor for the picture: titled "UIImageEditor", placed at
    // "EditorWindowPosition", shown maximised when "EditorWindowMaximized" is true; then the
    // main window is minimised and hidden and the picture fitted to the window.
    static QNImageEditor* Open(Image* image, QWidget* mainWindow = nullptr);

    Image* GetImage() const { return m_image; }
    QNEditorCanvas* Canvas() const { return m_canvas; }
    QToolBar* Toolbar() const { return m_toolbar; }
    const QNImageComments& GetComments() const { return m_comments; }
    bool IsChanged() const { return !m_undo.empty(); }
    int UndoCount() const { return static_cast<int>(m_undo.size()); }

    // ---- Commands
    QNCommandUI QueryCommand(int id) const;
    bool ExecuteCommand(int id);
    // Brings the menu items and buttons in line with their rules now.
    void UpdateCommandUI();
    // The toolbar's actions in button order (separators included).
    QList<QAction*> ToolbarActions() const;

    // ---- The undo history
    void PushUndoCopy();
    void UndoLastChange();
    void DiscardUndoHistory();

    // How a picture of that format value is saved: "image/jpeg" as JPEG (101) with quality
    // factor 232 - 23 x "ImportFileQuality", "image/png" as PNG (75) with "ImportFileCompression"
    // as its factor (5 passed as 0, the writer's default). Any other value: QNException 145.
    struct SaveFormat {
        int code = 0;
        int factor = 0;
    };
    static SaveFormat SaveFormatFor(const std::string& formatValue);
    // Whether a picture of that format value can be saved back (PNG and JPEG).
    static bool CanSaveFormat(const std::string& formatValue);
    // A picture that cannot be saved back is opened read-only: its file is shown, zoomed and
    // panned, but no command that changes it is enabled, and the status bar says so at once.
    // So is every picture while the catalogue's writes are held (see QNWriteHold), and a
    // picture too large to decode whole, which is shown at a reduced size (said in the status
    // bar once it arrives) and never saved over its file.
    bool IsReadOnly() const { return m_readOnly; }

    // Saves the picture over its file (see above). Throws the QNException family: code 145
    // for a picture that is neither PNG nor JPEG (before anything is written), the imaging
    // layer's failures when the file cannot be written.
    void SaveEditedImage();
    // Loads the picture's file again and empties the history; zoom, tool and comments stay. A
    // file that cannot be loaded leaves the picture and the history as they are and throws.
    void RevertEditedImage();
    // Reads the zoom percent and sets it again until it stays (fit and actual size become a
    // fixed percent).
    void NormalizeZoom();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // After a save: the preview of a picture on another volume and the tray's thumbnail.
    void RenewShownPicture();
    void BuildMenu();
    void BuildToolbar();
    void RegisterCommands();
    void LoadPicture();
    void FinishOpening();
    void RestoreMainWindow();
    void StorePlacement();
    // The frame around one change of the picture: an undo copy, the progress window, the
    // operation, the repaint and the focus back to the canvas.
    void RunOperation(const std::function<void(RasterImage& picture)>& operation);
    void OnTool(int tool, bool selection);
    void OnTrim();
    void OnGamma();
    void OnFreeRotate();
    bool CanChangePicture() const;
    void ShowReadOnlyNotice(QStatusBar* bar);
    void ShowReducedNotice();
    QString ToolTipFor(int id) const;

    Image* m_image = nullptr;
    QPointer<QWidget> m_mainWindow;
    // The main window's state before the editor minimised it (maximised, full screen or
    // normal), given back when the editor closes.
    Qt::WindowStates m_mainStates = Qt::WindowNoState;
    bool m_mainRestored = false;
    std::deque<std::unique_ptr<RasterImage>> m_undo;
    QToolBar* m_toolbar = nullptr;
    QNEditorCanvas* m_canvas = nullptr;
    QNImageComments m_comments;
    bool m_shown = false;
    bool m_readOnly = false;
    std::unique_ptr<QNCommandDispatcher> m_dispatcher;
    std::vector<QAction*> m_actions;
    QTimer* m_idleTimer = nullptr;
};

#endif
