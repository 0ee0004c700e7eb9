#ifndef QN_UI_QNMETADATAEXPLORER_H
#define QN_UI_QNMETADATAEXPLORER_H

#include "tray/QNRefreshablePanel.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace QN {
class Image;
class TimeSlice;
}
using QN::Image;
using QN::TimeSlice;

class QNExplorerHeaderBar;
class QNMetadataTree;
class QNMetadataView;
class QNSplitterWnd;
class QTreeWidgetItem;

// The metadata editing area of Catalogue and Search mode: a header bar (caption, save all,
// revert all) above a splitter with the metadata tree on the left and the metadata view on the
// right. As a refreshable panel it follows the image tray's selection: Refresh hands the
// selected pictures to the blocks and names the selection in the tree's root. Edited pictures
// are saved before a new selection is shown, after the save question and when the explorer
// goes away (edits still pending in its blocks are asked about first).
//
// The save question has Cancel (Escape): the edits stay in their blocks. On a tree item change
// the item shown is selected again; on a refresh the blocks stay while the tray still selects
// the pictures shown, and when the selection changed meanwhile (it cannot be put back from
// here) the edits are saved rather than dropped.
//
// A picture whose store fails keeps its edits in memory and stays on a list of unstored
// pictures: it is stored again at every later selection change and save question, the root
// names it as not stored while it is shown, and when the main window closes the user is asked
// to try again, to give the edits up or to keep the program open (StoreBeforeClose). A refresh or save question that arrives while a
// handler of the pane has a box, dialog or menu open (QNBlockModalScope) waits until it has
// closed, so that no block is deleted under its own handler.
class QNMetadataExplorer : public QWidget, public QNRefreshablePanel {
    Q_OBJECT

public:
    static constexpr int SplitterId = 0xE900;
    static constexpr int HeaderBarId = 50001;
    static constexpr int TreeIdealWidth = 150;
    static constexpr int TreeMinimumWidth = 146;
    // The widest the tree's captions make the explorer's minimum.
    static constexpr int TreeCaptionCap = 300;
    static constexpr int ViewIdealWidth = 350;
    static constexpr int ViewMinimumWidth = 321;
    // Changed pictures are stored in one transaction while that takes at most TimeSlice's
    // time; more go in slices of about that time, each in a transaction of its own, behind a
    // progress window with the window thread handling its events between them. Tests limit
    // the pictures of a slice (none by default); returns the previous limit.
    static constexpr std::size_t NoStoreSliceLimit = static_cast<std::size_t>(-1);
    static std::size_t SetStoreSlice(std::size_t pictures);

    explicit QNMetadataExplorer(QWidget* parent = nullptr);
    ~QNMetadataExplorer() override;

    static QNMetadataExplorer* Instance();

    // Editable (Catalogue) or read-only (Search): the view's, then the tree's state. Blocks
    // already shown are shown again in the new state. While the catalogue holds writes (its
    // check runs) an editable explorer is read-only, and editable again once they are taken.
    void SetEditable(bool editable);

    // QNRefreshablePanel
    bool IsUnchanged() override;
    // Asks "UIExplorerConfirmSave": Yes saves every shown block, No reverts them; then the
    // edited pictures are stored. Cancel keeps the edits, and the refresh that follows keeps
    // the blocks (see above).
    void ConfirmSave() override;
    // The same question with Cancel (Escape): false, and the edits stay, on Cancel.
    bool ConfirmSaveOrKeep() override;
    // Shows the tray's current selection.
    void Refresh() override;

    // The tree's selected item changed.
    void OnTreeSelChanged();

    // Before the main window closes: stores the changed pictures; for those the catalogue
    // refuses asks to try again (Yes), to give their edits up (No) or to keep the program open
    // (Cancel, Escape: the edits stay, unstored). False on Cancel.
    bool StoreBeforeClose() noexcept;
    // Where nobody can be asked any more (the display went away): the blocks' edits are saved
    // and every changed picture is stored, as a Yes to the save question does.
    void StoreWithoutAsking() noexcept;

    QNMetadataTree* GetTree() const { return m_tree; }
    QNMetadataView* GetView() const { return m_view; }
    QNExplorerHeaderBar* GetHeaderBar() const { return m_headerBar; }
    QNSplitterWnd* GetSplitter() const { return m_splitter; }
    const std::vector<Image*>& GetImages() const { return m_images; }
    // Ids of the pictures whose last store failed.
    const std::vector<long>& GetUnstoredIds() const { return m_unstoredIds; }

    // As wide as the tree's captions and the blocks shown need (the tree and the view at
    // least at their minimums).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width at which no caption of the tree is elided (at least the tree's ideal width).
    int TreeContentWidth() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The save question over boxParent, then the edited pictures are stored; Cancel (offered
    // unless atExit) changes and stores nothing. Answers the button.
    QMessageBox::StandardButton AskAndSave(QWidget* boxParent, bool atExit = false);
    // Selects the tree item whose blocks are shown again, without a new tree-selection event.
    void PutBackShownItem();
    // Whether the tray selects just the pictures shown.
    bool SelectionIsShown() const;
    // StoreDirty, then the failed pictures become the unstored ones; answers them and their ids.
    std::vector<Image*> StoreAndMark(const std::vector<Image*>& pictures, QString& reason, QStringList& ids,
                                     QWidget* progressOwner);
    // The selection's name, marked while a shown picture is unstored.
    void UpdateRootText();
    // The element blocks of the one selected picture, hung below the tree's elements item.
    void AddElementItems(Image* image);
    // Image::Save for every picture of the list and of the unstored ones with unsaved
    // changes; the others are still saved after a failure. Failures are reported in one box
    // and their pictures stay unstored; atExit asks instead whether to try once more.
    void SaveDirtyImages(bool atExit = false) noexcept;
    // The pictures SaveDirtyImages stores: the changed ones of the list, then the unstored
    // ones (looked up again by id: one may have been deleted since), each once.
    std::vector<Image*> PicturesToStore() const;
    // Stores the pictures with unsaved changes (in slices behind a progress window over
    // progressOwner when there are many; without a window when it is null); answers those
    // that failed, with the first failure's text.
    std::vector<Image*> StoreDirty(const std::vector<Image*>& pictures, QString& reason, QWidget* progressOwner);
    // One transaction for the pictures from `from` on until the slice's time has passed (see
    // StoreDirty); those that failed are added to failed, and the first failure's text to an
    // empty reason. Answers where the next slice begins.
    std::size_t StoreSlicePart(const std::vector<Image*>& pictures, std::size_t from, TimeSlice& slice,
                               std::vector<Image*>& failed, QString& reason) const;
    bool IsUnstored(const Image* image) const;
    // A block's Save or the header's save all: the changed pictures go to the catalogue in
    // the next turn of the event loop (once for every block saved in the same turn).
    void StoreSoon();
    // The refresh (with the save question when edits are pending), or the blocks of the
    // tree's new selection, once no box is open.
    void DeferRefresh();
    void DeferTreeSelChanged();
    void RunDeferred() noexcept;
    // The view's pane at least as wide as its blocks need; the tree's as wide as its captions
    // need while the view keeps that.
    void FitPanes();
    // What the blocks need: the most any selection shown so far needed, so that the panes
    // widen once for a text that would not fit and never move back and forth with the
    // selection.
    int ViewNeed() const;

    QNSplitterWnd* m_splitter = nullptr;
    QNExplorerHeaderBar* m_headerBar = nullptr;
    QNMetadataTree* m_tree = nullptr;
    QNMetadataView* m_view = nullptr;
    std::vector<Image*> m_images;
    std::vector<long> m_unstoredIds;
    mutable int m_viewNeedSeen = 0;
    mutable int m_minimumWidthSeen = 0;
    void ApplyEditable();

    bool m_wantEditable = true;
    bool m_refreshWaiting = false;
    bool m_treeSelWaiting = false;
    bool m_storeWaiting = false;
    // A sliced store runs (its progress window handles events): another store waits for it.
    bool m_storing = false;
    bool m_storeAgain = false;
    // Cancel on the save question: the refresh that follows keeps the blocks.
    bool m_keepBlocks = false;
    // The tree item whose blocks the view shows (checked against the tree before it is used).
    QTreeWidgetItem* m_shownItem = nullptr;
    // Pictures whose edits the user gave up at close: not tried again when the explorer goes.
    std::vector<long> m_givenUpIds;
    // Failures already reported since the last return to the event loop (the save question
    // and the refresh that follows it in one selection change report once).
    std::vector<long> m_reportedIds;
};

#endif
