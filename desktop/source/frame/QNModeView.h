#ifndef QN_UI_QNMODEVIEW_H
#define QN_UI_QNMODEVIEW_H

#include "commands/QNCommandTarget.h"

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QNFrameInterface;
class QNSplitterWnd;

// The base of the five mode views. A view fills the main window between toolbar and status
// bar, loads its toolbar, holds a two-pane splitter (all but the main menu view) and serves
// the commands of its mode before the frame does. The frame makes one per mode switch:
//     auto* view = new QNCheckView(frame);
//     if (!view->Create()) delete view;
// and deletes it at the next switch; the pane widths are stored in the configuration then.
class QNModeView : public QWidget, public QNCommandTarget {
    Q_OBJECT

public:
    // Child id of the view and of its splitter (the frame's pane id).
    static constexpr int PaneId = 0xE900;
    // The right pane keeps at least this width while the view is wider.
    static constexpr int RightPaneKeep = 170;
    // Initial size of each pane before the widths are applied.
    static constexpr int InitialPaneSize = 100;

    // The configuration keys of the two pane widths with their floors and column minimums.
    struct PaneColumns {
        const char* leftKey = nullptr;
        int leftFloor = 0;
        int leftMinimum = 0;
        const char* rightKey = nullptr;
        int rightFloor = 0;
        int rightMinimum = 0;
    };

    explicit QNModeView(QNFrameInterface* frame, QWidget* parent = nullptr);
    // Stores the pane widths (when the view has a splitter).
    ~QNModeView() override;

    // The mode number (1 to 5).
    virtual int Mode() const = 0;
    // Builds toolbar, panes and the view's own start; false when that failed (the frame then
    // deletes the view and shows none).
    virtual bool Create() = 0;
    // The drop-down of the Edit image toolbar button: the frame calls it when that button is
    // pressed (the button carries the drop-down mark).
    virtual void ShowEditImageMenu();

    // The picture commands on the image tray's selection (QNModeViewCommands does the work).
    // Every view serves Delete, Slideshow, Catalogue and Edit image; the check view also
    // Import and Accept.
    void OnDelete();
    void OnSlideshow();
    void OnCollectionToCatalogue();
    // The image editor for the current picture (the drop-down while there is no editor).
    void OnEditImage();
    void OnAccept();
    void OnImport();
    // The current picture in the desktop's default program, or in a program the user picks.
    void OpenInDefaultProgram();
    void BrowseForExternalEditor();
    // The enable rules: a tray exists with at least one / exactly one picture selected.
    static void OnUpdateNeedsSelection(QNCommandUI& ui);
    static void OnUpdateNeedsSingleSelection(QNCommandUI& ui);
    // A selection is needed, for a command that writes (registered with OnWrite, so that it
    // is off while the catalogue's writes are held).
    static void OnUpdateWritesSelection(QNCommandUI& ui);

    QNFrameInterface* GetFrame() const { return m_frame; }
    QNSplitterWnd* GetSplitter() const { return m_splitter; }
    // Pane 0 (left) or 1 (right); null without a splitter.
    QWidget* GetPane(int column) const;
    const PaneColumns& GetPaneColumns() const { return m_columns; }

    // The toolbar action property that sends a button's press to ShowEditImageMenu.
    static constexpr const char* DropDownProperty = "qnDropDown";

protected:
    // Loads the toolbar through the frame, sets the texts (button position, label key) and
    // gives the Edit image button the drop-down mark when asked.
    void LoadToolbar(int toolbarId, const std::vector<std::pair<int, const char*>>& texts,
                     bool editImageDropDown);
    // Builds the splitter with its two panes (the right one first when asked) and applies the
    // stored widths with their floors.
    void CreateSplitter(const PaneColumns& columns, bool rightFirst);
    // The pane of a column. The panels come with their own windows; until then an empty pane.
    virtual QWidget* CreatePane(int column);
    // The left width the view starts with for a stored value (the floor rule).
    virtual int LeftFloor(int stored) const;

    // The commands wired into the view's command map. Every view: Export 1002 (the export
    // wizard over the tray's selection), Delete 1302, Slideshow 32798, Catalogue 1304, Edit
    // image 1317 (the constructor does it).
    void WireSharedCommands();
    // The check view: Import 1001 and Accept 1301.
    void WireCheckCommands();
    // The main menu view: Import 1001, check mode first, then Import is posted to the frame.
    void WireMainMenuCommands();

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QNFrameInterface* m_frame;
    QNSplitterWnd* m_splitter = nullptr;

private:
    void FocusOtherPane();
    void KeepRightPane();
    void StorePaneWidths() noexcept;

    PaneColumns m_columns;
    QWidget* m_panes[2] = {nullptr, nullptr};
    // True once the splitter got its first real layout (its sizes mean something).
    bool m_laidOut = false;
};

#endif
