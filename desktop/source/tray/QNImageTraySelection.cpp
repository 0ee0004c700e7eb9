/*
 * Keeps the tray's visible and hidden entry lists and the selection over the visible one.
 * Operations change the lists under TrayListLock, bring the selection counts up to date, and lay
 * out or repaint after the lock's scope ends. The number selected is kept exact, while the
 * outside-repository and complete counts are caches where -1 means not known, filled when a
 * question needs them. Methods ending in Unlocked take no lock themselves, so their caller must
 * hold it. The anchor is a position in m_visible, so operations that move visible entries drop it.
 */
#include "tray/QNImageTray.h"

#include "model/values/DateTime.h"
#include "core/Image.h"
#include "core/ParallelSlices.h"
#include "model/records/ImageRecord.h"
#include "tray/ImageTrayHelpers.h"
#include "tray/QNRefreshablePanel.h"
#include "system/QNFreedMemory.h"

#include <algorithm>
#include <unordered_set>
#include <climits>
#include <tuple>
#include <utility>
#include <vector>

// The tray's entries: counts, the selection, hiding and showing, removing, the cataloguing
// marks and sorting.

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using ImageTrayHelpers::IsComplete;
using ImageTrayHelpers::IsOutsideRepository;

// The sort key of a date: its six parts in order, an unknown part above every known value.
// Lexicographic order on this key is a total order that agrees with DateTime::IsBefore
// wherever that is defined, so both directions are strict weak orderings.
using DateKey = std::tuple<int, int, int, int, int, int>;

// A date of 2004-05 with the day unknown gets INT_MAX as its day, so it sorts after 2004-05-31
// when ascending and before it when descending.
DateKey KeyOf(const DateTime& d)
{
    auto part = [](int v) { return v == DateTime::Unknown ? INT_MAX : v; };
    return DateKey{part(d.GetYear()),  part(d.GetMonth()),  part(d.GetDay()),
                   part(d.GetHour()), part(d.GetMinute()), part(d.GetSecond())};
}

// Picks the date that a sort kind works on; null means no image or no record. SortTray calls this
// twice, first to set aside entries without a usable date, then to build the keys.
const DateTime* DateOf(const Image* image, int kind)
{
    const ImageRecord* record = image ? image->GetRecord() : nullptr;
    if (!record)
        return nullptr;
    switch (kind) {
    case QNImageTray::SortCreatedAscending:
    case QNImageTray::SortCreatedDescending:
        return &record->GetCreationDateTime();
    case QNImageTray::SortImportedAscending:
    case QNImageTray::SortImportedDescending:
        return &record->GetImportDateTime();
    // Both modified-date kinds end up here. An area kind would too, but SortTray asks for a date
    // only when sorting by date.
    default:
        return &record->GetModifiedDateTime();
    }
}

long long AreaOf(const Image* image)
{
    const ImageRecord* record = image ? image->GetRecord() : nullptr;
    // One factor is widened before the multiplication, so 60000 x 60000 gives 3600000000, which a
    // 32-bit int cannot hold. An entry without a record counts as area 0.
    return record ? static_cast<long long>(record->GetWidth()) * record->GetHeight() : 0;
}

} // namespace

// ---- Counts and selection --------------------------------------------------------------

int QNImageTray::GetTotalCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(m_visible.size() + m_hidden.size());
}

int QNImageTray::GetVisibleCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(m_visible.size());
}

int QNImageTray::GetHiddenCount() const
{
    Lock lock(TrayListLock());
    return static_cast<int>(m_hidden.size());
}

int QNImageTray::GetSelectedCount() const
{
    Lock lock(TrayListLock());
    // No scan is made here, so code that sets the selected flags directly must recount before it
    // releases the lock.
    return m_selectedCount;
}

// Changes one flag and moves the counts by one instead of recounting. A cache at -1 is left alone:
// adding 1 to it would give 0, which reads as a known count.
void QNImageTray::SelectEntryUnlocked(TrayEntry& entry, bool selected)
{
    // Setting the state an entry already has must not count it twice.
    if (entry.selected == selected)
        return;
    entry.selected = selected;
    const int step = selected ? 1 : -1;
    m_selectedCount += step;
    if (m_selectedOutside >= 0 && IsOutsideRepository(entry.image))
        m_selectedOutside += step;
    if (m_selectedComplete >= 0 && IsComplete(entry.image))
        m_selectedComplete += step;
}

// For use after flags or m_visible changed in bulk. The two details are only marked unknown, so
// selecting a long list does not examine its images until someone asks.
void QNImageTray::RecountSelectionUnlocked()
{
    m_selectedCount = static_cast<int>(
        std::count_if(m_visible.begin(), m_visible.end(), [](const TrayEntry& e) { return e.selected; }));
    m_selectedOutside = -1;
    m_selectedComplete = -1;
}

// Fills both detail counts in one pass when either is unknown. With nothing selected the scan is
// skipped and both become 0.
void QNImageTray::CountSelectionDetailsUnlocked() const
{
    if (m_selectedOutside >= 0 && m_selectedComplete >= 0)
        return;
    int outside = 0;
    int complete = 0;
    if (m_selectedCount > 0) {
        // A large tray is counted in slices on several threads (the lists stay locked here).
        std::vector<std::pair<int, int>> slices(ParallelSlices::Count(m_visible.size()));
        // The calling thread holds the list lock, and a recursive mutex lets only its owner in
        // again, so nothing called inside may take that lock on another thread. A slice counts in
        // locals and writes just its own element, so the slices need no lock among themselves. The
        // sums below rely on Run having finished them.
        ParallelSlices::Run(m_visible.size(), [&](std::size_t slice, std::size_t begin, std::size_t end) {
            int sliceOutside = 0;
            int sliceComplete = 0;
            for (std::size_t i = begin; i < end; ++i)
                if (m_visible[i].selected) {
                    sliceOutside += IsOutsideRepository(m_visible[i].image) ? 1 : 0;
                    sliceComplete += IsComplete(m_visible[i].image) ? 1 : 0;
                }
            slices[slice] = {sliceOutside, sliceComplete};
        });
        for (const auto& [sliceOutside, sliceComplete] : slices) {
            outside += sliceOutside;
            complete += sliceComplete;
        }
    }
    m_selectedOutside = outside;
    m_selectedComplete = complete;
}

bool QNImageTray::AnySelectedOutsideRepository() const
{
    Lock lock(TrayListLock());
    CountSelectionDetailsUnlocked();
    return m_selectedOutside > 0;
}

bool QNImageTray::AnySelectedWithComplete(bool complete) const
{
    Lock lock(TrayListLock());
    CountSelectionDetailsUnlocked();
    // With 3 selected and 2 of them complete, both questions are answered true. With nothing
    // selected both are false, since 0 > 0 and 0 < 0 fail.
    return complete ? m_selectedComplete > 0 : m_selectedComplete < m_selectedCount;
}

// Needed when selected images change in a way that affects the two details. The selected flags
// stay as they are, so nothing else would drop the cached counts and the old answers would
// persist.
void QNImageTray::SelectionDetailsChanged()
{
    Lock lock(TrayListLock());
    m_selectedOutside = -1;
    m_selectedComplete = -1;
}

// Copies the pointers in tray order, so callers can work on the images after the lock is released.
std::vector<Image*> QNImageTray::SelectedImages() const
{
    Lock lock(TrayListLock());
    std::vector<Image*> images;
    for (const TrayEntry& e : m_visible)
        if (e.selected)
            images.push_back(e.image);
    return images;
}

// The anchored picture wins, even among several selected ones. Without an anchor a single selected
// picture is the current one; with several there is none and the result is null.
Image* QNImageTray::CurrentImage() const
{
    Lock lock(TrayListLock());
    // This takes the same lock a second time, which works because the mutex is recursive.
    const int n = GetSelectedCount();
    // The count is tested too because SetSelected can clear the last selected entry without
    // touching the anchor.
    if (m_anchorSelected && n > 0 && m_anchorIndex >= 0 &&
        m_anchorIndex < static_cast<int>(m_visible.size()))
        return m_visible[static_cast<size_t>(m_anchorIndex)].image;
    if (n == 1)
        for (const TrayEntry& e : m_visible)
            if (e.selected)
                return e.image;
    return nullptr;
}

std::vector<Image*> QNImageTray::VisibleImages() const
{
    Lock lock(TrayListLock());
    std::vector<Image*> images;
    for (const TrayEntry& e : m_visible)
        images.push_back(e.image);
    return images;
}

std::vector<Image*> QNImageTray::HiddenImages() const
{
    Lock lock(TrayListLock());
    std::vector<Image*> images;
    for (const TrayEntry& e : m_hidden)
        images.push_back(e.image);
    return images;
}

// An index outside m_visible is ignored. Neither the anchor nor the screen is updated, so a caller
// that wants the change seen has to repaint.
void QNImageTray::SetSelected(int index, bool selected)
{
    Lock lock(TrayListLock());
    if (index >= 0 && index < static_cast<int>(m_visible.size()))
        SelectEntryUnlocked(m_visible[static_cast<size_t>(index)], selected);
}

bool QNImageTray::IsSelected(int index) const
{
    Lock lock(TrayListLock());
    return index >= 0 && index < static_cast<int>(m_visible.size()) &&
           m_visible[static_cast<size_t>(index)].selected;
}

// With redraw false the selection changes silently: settling panel edits, repainting and
// refreshing are left to the caller. The anchor stays, as no entry moves.
void QNImageTray::SelectAll(bool redraw)
{
    // Unsaved edits of the panels are settled first; Cancel keeps the selection.
    if (redraw && AnyPanelChanged() && !SettlePanelChanges())
        return;
    {
        Lock lock(TrayListLock());
        for (TrayEntry& e : m_visible)
            e.selected = true;
        RecountSelectionUnlocked();
    }
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

// The details become 0 rather than -1, because an empty selection is known to hold none of either
// kind.
void QNImageTray::DeselectAllUnlocked()
{
    for (TrayEntry& e : m_visible)
        e.selected = false;
    m_selectedCount = 0;
    m_selectedOutside = 0;
    m_selectedComplete = 0;
    m_anchorIndex = -1;
    m_anchorSelected = false;
}

void QNImageTray::DeselectAll(bool redraw)
{
    // Unsaved edits of the panels are settled first; Cancel keeps the selection.
    if (redraw && AnyPanelChanged() && !SettlePanelChanges())
        return;
    {
        Lock lock(TrayListLock());
        DeselectAllUnlocked();
    }
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

void QNImageTray::InvertSelection(bool redraw)
{
    // Unsaved edits of the panels are settled first; Cancel keeps the selection.
    if (redraw && AnyPanelChanged() && !SettlePanelChanges())
        return;
    {
        Lock lock(TrayListLock());
        for (TrayEntry& e : m_visible)
            e.selected = !e.selected;
        RecountSelectionUnlocked();
        // The anchored entry may just have been deselected, so it can no longer stand for the
        // current picture.
        m_anchorIndex = -1;
        m_anchorSelected = false;
    }
    if (redraw) {
        RepaintNow();
        RefreshAllPanels();
    }
}

// ---- Hide, show, remove ----------------------------------------------------------------

void QNImageTray::HideSelected()
{
    {
        Lock lock(TrayListLock());
        std::vector<TrayEntry> keep;
        // Both lists keep their relative order: with A, B, C visible and B selected, A, C stay and
        // B goes to the end of m_hidden.
        for (TrayEntry& e : m_visible) {
            if (e.selected) {
                e.selected = false;
                m_hidden.push_back(std::move(e));
            } else {
                keep.push_back(std::move(e));
            }
        }
        m_visible = std::move(keep);
        RecountSelectionUnlocked();
        m_anchorIndex = -1;
        m_anchorSelected = false;
    }
    LayoutTray(true);
}

void QNImageTray::HideNotSelected()
{
    {
        Lock lock(TrayListLock());
        std::vector<TrayEntry> keep;
        for (TrayEntry& e : m_visible) {
            if (!e.selected)
                m_hidden.push_back(std::move(e));
            else
                keep.push_back(std::move(e));
        }
        m_visible = std::move(keep);
        RecountSelectionUnlocked();
        // The kept entries close up, so the old index may name another picture or lie past the
        // end. Clearing the flag is enough for CurrentImage to ignore it.
        m_anchorSelected = false;
    }
    LayoutTray(true);
}

// Hidden entries come back unselected at the end of the tray, not at their former places. Those
// already visible keep their index and selection, so the anchor can stay.
void QNImageTray::ShowAll()
{
    {
        Lock lock(TrayListLock());
        for (TrayEntry& e : m_hidden) {
            e.selected = false;
            m_visible.push_back(std::move(e));
        }
        // Entries that were moved from are still elements of m_hidden and would count as hidden
        // until cleared.
        m_hidden.clear();
        RecountSelectionUnlocked();
    }
    LayoutTray(true);
}

// Only list entries go, not the Image objects. Hidden entries stay, and the remaining visible ones
// keep their order.
void QNImageTray::RemoveSelected(bool redraw)
{
    {
        Lock lock(TrayListLock());
        m_visible.erase(std::remove_if(m_visible.begin(), m_visible.end(),
                                       [](const TrayEntry& e) { return e.selected; }),
                        m_visible.end());
        RecountSelectionUnlocked();
        m_anchorSelected = false;
    }
    LayoutTray(redraw);
}

void QNImageTray::Clear(bool redraw)
{
    std::size_t dropped = 0;
    {
        Lock lock(TrayListLock());
        // Taken before the swaps, which leave both lists empty.
        dropped = m_visible.size() + m_hidden.size();
        // The room of a long list goes with it.
        std::vector<TrayEntry>().swap(m_visible);
        std::vector<TrayEntry>().swap(m_hidden);
        RecountSelectionUnlocked();
        m_anchorSelected = false;
        m_anchorIndex = -1;
        m_paintedCount = 0;
    }
    // Thumbnails are kept only for what the tray lists: a cleared tray lets them go.
    m_decoder->Request({});
    m_thumbnails.Clear();
    LayoutTray(redraw);
    QNFreedMemory::ReleaseSoonAfter(dropped);
}

// Drops the image from both lists, however often it appears. Forgetting an image the tray does not
// list leaves the anchor and layout alone.
void QNImageTray::ForgetImage(Image* image)
{
    StopWatchingImage(image);
    if (!image)
        return;
    bool removed = false;
    {
        Lock lock(TrayListLock());
        auto drop = [image, &removed](std::vector<TrayEntry>& list) {
            const auto end = std::remove_if(list.begin(), list.end(),
                                            [image](const TrayEntry& e) { return e.image == image; });
            removed = removed || end != list.end();
            list.erase(end, list.end());
        };
        drop(m_visible);
        drop(m_hidden);
        if (removed) {
            RecountSelectionUnlocked();
            m_anchorIndex = -1;
            m_anchorSelected = false;
        }
    }
    if (removed)
        LayoutTray(true);
}

void QNImageTray::ForgetImages(const std::vector<Image*>& images)
{
    // With a set, one pass over each list is enough however many images go, and the tray is laid
    // out once instead of once per image.
    const std::unordered_set<const Image*> gone(images.begin(), images.end());
    for (Image* watched : WatchedImages())
        if (gone.count(watched))
            StopWatchingImage(watched);
    bool removed = false;
    {
        Lock lock(TrayListLock());
        auto drop = [&gone, &removed](std::vector<TrayEntry>& list) {
            const auto end = std::remove_if(list.begin(), list.end(),
                                            [&gone](const TrayEntry& e) { return gone.count(e.image) != 0; });
            removed = removed || end != list.end();
            list.erase(end, list.end());
        };
        drop(m_visible);
        drop(m_hidden);
        if (removed) {
            RecountSelectionUnlocked();
            m_anchorIndex = -1;
            m_anchorSelected = false;
        }
    }
    if (removed)
        LayoutTray(true);
}

// ---- Cataloguing marks and sorting -----------------------------------------------------

void QNImageTray::MarkSelectedComplete()
{
    // Walks a copy of the selection, so this method does not hold the list lock while it writes to
    // the records. Records already marked are not set again.
    for (Image* image : SelectedImages())
        if (ImageRecord* record = image ? image->GetRecord() : nullptr)
            if (!record->GetCataloguingComplete())
                record->SetCataloguingComplete(true);
    // The complete count may have been cached before the marks changed.
    SelectionDetailsChanged();
    RepaintNow();
}

void QNImageTray::MarkSelectedIncomplete()
{
    for (Image* image : SelectedImages())
        if (ImageRecord* record = image ? image->GetRecord() : nullptr)
            if (record->GetCataloguingComplete())
                record->SetCataloguingComplete(false);
    SelectionDetailsChanged();
    RepaintNow();
}

bool QNImageTray::AnySelected(bool complete)
{
    const QNImageTray* tray = Instance();
    // Without a tray the answer is false for either value of complete.
    return tray && tray->AnySelectedWithComplete(complete);
}

bool QNImageTray::AnyOutsideRepository(const std::vector<Image*>& images)
{
    for (const Image* image : images)
        if (IsOutsideRepository(image))
            return true;
    return false;
}

void QNImageTray::SortTray(int kind, bool stable)
{
    if (kind < SortCreatedAscending || kind > SortAreaDescending)
        return;
    {
        Lock lock(TrayListLock());
        // These tests depend on the numbering of the sort kinds: date kinds come before area
        // kinds, ascending ones are odd and descending ones even.
        const bool byDate = kind <= SortModifiedDescending;
        const bool descending = kind % 2 == 0;
        // Entries with an unknown date are taken out, in their order, and go at the end.
        auto known = m_visible.end();
        if (byDate)
            known = std::stable_partition(m_visible.begin(), m_visible.end(), [kind](const TrayEntry& e) {
                const DateTime* d = DateOf(e.image, kind);
                return d && !d->IsUnknown();
            });

        // Keys computed once per entry: a total order, the reverse of it for descending.
        struct Keyed {
            DateKey date;
            long long area;
            size_t index;
        };
        std::vector<Keyed> keys;
        const size_t count = static_cast<size_t>(known - m_visible.begin());
        keys.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const Image* image = m_visible[i].image;
            // Dereferencing the date relies on the partition above, which left only entries with a
            // date in front of known. In an area sort known is the end of the list, so all entries
            // get a key.
            keys.push_back(Keyed{byDate ? KeyOf(*DateOf(image, kind)) : DateKey{}, byDate ? 0 : AreaOf(image), i});
        }
        // Descending swaps the operands instead of negating the result, so equal keys still
        // compare false both ways, as the sort requires. A stable descending sort of areas 6, 12,
        // 6 therefore gives the old positions 1, 0, 2.
        auto before = [byDate, descending](const Keyed& a, const Keyed& b) {
            if (byDate)
                return descending ? b.date < a.date : a.date < b.date;
            return descending ? b.area < a.area : a.area < b.area;
        };
        if (stable)
            std::stable_sort(keys.begin(), keys.end(), before);
        else
            std::sort(keys.begin(), keys.end(), before);

        std::vector<TrayEntry> sorted;
        sorted.reserve(m_visible.size());
        // Only the keys were sorted. An index occurs once among them, so no entry is used again
        // after it was moved.
        for (const Keyed& k : keys)
            sorted.push_back(std::move(m_visible[k.index]));
        for (auto it = known; it != m_visible.end(); ++it)
            sorted.push_back(std::move(*it));
        m_visible = std::move(sorted);
        // The same entries remain with their flags, so the selection counts still hold; only the
        // anchor's position has lost its meaning.
        m_anchorIndex = -1;
        m_anchorSelected = false;
    }
    RepaintNow();
}
