#ifndef QN_UI_QNGROUPBROWSEPANEL_H
#define QN_UI_QNGROUPBROWSEPANEL_H

#include "model/search/Search.h"
#include "tray/QNRefreshablePanel.h"
#include "tray/QNSelectionLinkLoad.h"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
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
// out of each unticked one; an indeterminate group keeps its memberships (a click changes one
// item, so only that group is written). The list is rebuilt on every refresh with its signals
// blocked, so a refresh never writes a group link.
//
// A large selection's memberships are read on a worker: until they arrive each item keeps the
// tick it showed, and a tick clicked meanwhile applies to the selection as it is.
//
// A tick of a large selection is written in slices of about TimeSlice's time, each in a
// transaction of its own, behind a progress window that cannot be closed half-way; the
// window's thread handles its events between them. Meanwhile the ticks take no clicks, a
// refresh (a selection change, the worker's memberships) waits for the tick's end, and the
// main window's commands, its mode switch and its close wait too (IsTickRunning, WhenTickEnds):
// a tick is always written whole for the pictures selected when it was clicked.
//
// The numbers of pictures per group are counted on a worker thread after each refresh: until
// they arrive each item shows the number it showed last (only the name before the first
// count). While the panel is hidden (browsing by date) a refresh waits until it shows.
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
    // Stops the counting worker (its statement stops at its next check) and joins it.
    ~QNGroupBrowsePanel() override;

    // The search of the radios and the selected item.
    Search BuildSearch() const;
    // BuildSearch run into the tray.
    void RunGroupSearch();
    // Every item with a group applied to every selected picture of the tray.
    void ApplyTicks();
    // The item's group alone applied to the selection (nothing for indeterminate). True when
    // the item's tick now holds for a selection of one or more pictures (none refused).
    bool ApplyTick(const QListWidgetItem* item);
    // The first slice of a tick holds FirstTickBatch pictures; the later ones follow the time
    // of the last. Tests limit the pictures of a slice (none by default); the previous limit.
    static constexpr std::size_t FirstTickBatch = 1000;
    static constexpr std::size_t NoTickSliceLimit = static_cast<std::size_t>(-1);
    static std::size_t SetTickSlice(std::size_t pictures);
    // A sliced tick is being written (its progress window handles events).
    static bool IsTickRunning();
    // Runs action through context's event loop once no sliced tick runs (queued at once when
    // none does). Dropped when context is deleted before.
    static void WhenTickEnds(QObject* context, std::function<void()> action);
    // The items take clicks: writes are not held and no sliced tick runs.
    static bool TicksWritable();
    // The counts of the last refresh have arrived from the worker and are shown.
    bool CountsShownNow() const { return !m_counter.joinable() && !m_countAgain; }
    // The ticks show the selection's memberships (no worker is reading them).
    bool TicksShownNow() const { return !m_tickLoad.Loading(); }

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

signals:
    // The worker's counts are in the item texts.
    void CountsShown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The height of a choice's row: 23, or what its font needs.
    static int RowHeight(const QWidget* choice);
    void Fill();
    // Inserts the item at its place in name order (case ignored, then exact).
    void InsertSorted(QListWidgetItem* item);
    static std::vector<Image*> SelectedImages();
    void OnItemChanged(QListWidgetItem* item);
    // A tick writes the selection's group links: the ticks take no clicks while the
    // catalogue's writes are held (the status bar says why), and take them again after.
    void FollowWriteHold();
    // Ends a sliced tick: the ticks of the panel (null when it has gone) take clicks again,
    // what waited for the tick runs.
    static void EndTick(QNGroupBrowsePanel* panel);
    // Refresh once the event loop runs again (once for several calls).
    void RefreshSoon();
    // The item's text with the group's last known count.
    static QString ItemText(const Group* group);
    // Starts the worker that counts the pictures per group (again once it ends, when one runs).
    void StartCounting();
    using GroupCounts = std::vector<std::pair<long, unsigned>>;
    void ShowCounts(const GroupCounts& counts, bool counted);
    // Reads the memberships of the selection (on the worker for a large one) into the ticks.
    void LoadTicks(const std::vector<Image*>& images);
    // The ticks for members (group id -> pictures in it) of a selection of pictures.
    void ShowTicks(const std::unordered_map<long, std::size_t>& members, std::size_t pictures);

    QRadioButton* m_all = nullptr;
    QRadioButton* m_new = nullptr;
    QRadioButton* m_catalogued = nullptr;
    QListWidget* m_list = nullptr;
    bool m_refreshQueued = false;
    // A refresh came while a sliced tick ran: it runs once the tick has ended.
    bool m_refreshAfterTick = false;
    bool m_refreshWhenShown = false;
    struct CountRun;
    std::shared_ptr<CountRun> m_run;
    std::thread m_counter;
    bool m_countAgain = false;
    QNSelectionLinkLoad m_tickLoad{this};
};

#endif
