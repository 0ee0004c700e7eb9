#ifndef QN_UI_QNGROUPBROWSEPANEL_H
#define QN_UI_QNGROUPBROWSEPANEL_H

#include "model/search/Search.h"
#include "tray/QNRefreshablePanel.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace QN {
class Group;
class Image;
}
using QN::Group;
using QN::Image;

class QListWidget;
class QListWidgetItem;
class QRadioButton;

// Browse by group: three radios (all, new, catalogued pictures) and the list of groups with
// their numbers of pictures, sorted by name, one item selectable; the all-images item carries
// no group. A radio or a selected item searches the catalogue and the result fills the tray.
//
// The check boxes show the tray selection's memberships: ticked when every selected picture
// belongs to the group, indeterminate when some do, unticked when none do (or nothing is
// selected). Changing a tick puts every selected picture into each ticked group and takes it
// out of each unticked one; an indeterminate group keeps its memberships. The list is rebuilt
// on every refresh with its signals blocked, so a refresh never writes a group link.
class QNGroupBrowsePanel : public QWidget, public QNRefreshablePanel {
    Q_OBJECT

public:
    static constexpr int AllImagesId = 806;
    static constexpr int NewImagesId = 807;
    static constexpr int CataloguedImagesId = 808;
    static constexpr int ListId = 59648;

    // Tick states of the list items.
    enum Tick { Unticked = 0, Ticked = 1, Indeterminate = 2 };

    explicit QNGroupBrowsePanel(QWidget* parent = nullptr);
    ~QNGroupBrowsePanel() override;

    // The search of the radios and the selected item.
    Search BuildSearch() const;
    // BuildSearch run into the tray.
    void RunGroupSearch();
    // Every item with a group applied to every selected picture of the tray.
    void ApplyTicks();

    // The tick of an item, and the group it carries (null for the all-images item).
    static int GetTick(const QListWidgetItem* item);
    static void SetTick(QListWidgetItem* item, int tick);
    static Group* ItemGroup(const QListWidgetItem* item);

    QListWidget* List() const { return m_list; }
    QRadioButton* AllImages() const { return m_all; }
    QRadioButton* NewImages() const { return m_new; }
    QRadioButton* CataloguedImages() const { return m_catalogued; }

    bool IsUnchanged() override { return true; }
    void ConfirmSave() override {}
    // Rebuilds the list from the groups with their counts and the tray selection.
    void Refresh() override;

    // The pictures whose memberships the ticks show and change: the tray's selection. Tests
    // may give the panel another source.
    // An empty source brings the tray back; returns the previous one.
    using SelectionSource = std::function<std::vector<Image*>()>;
    static SelectionSource SetSelectionSource(SelectionSource source);

    // As wide as the longest of the three choices needs.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of a choice's row: 23, or what its font needs.
    static int RowHeight(const QWidget* choice);
    void Fill();
    // Inserts the item at its place in name order (case ignored, then exact).
    void InsertSorted(QListWidgetItem* item);
    static std::vector<Image*> SelectedImages();
    void OnItemChanged(QListWidgetItem* item);

    QRadioButton* m_all = nullptr;
    QRadioButton* m_new = nullptr;
    QRadioButton* m_catalogued = nullptr;
    QListWidget* m_list = nullptr;
    bool m_refreshQueued = false;
};

#endif
