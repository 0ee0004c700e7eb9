/*
 * Keeps the list of live panels and runs confirmations and refreshes over it. The walks use a copy
 * of the list, because a panel's reaction may register or unregister others. Nothing here locks,
 * so calls must not overlap between threads.
 */
#include "tray/QNRefreshablePanel.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<QNRefreshablePanel*>& Registry()
{
    static std::vector<QNRefreshablePanel*> panels;
    return panels;
}

// How often the panel is registered now.
long Registrations(QNRefreshablePanel* panel)
{
    const auto& r = Registry();
    return std::count(r.begin(), r.end(), panel);
}

// Runs call on each panel of the registry as it was at the start, skipping registrations
// that went away meanwhile (a confirmation or refresh may switch views).
template <class Call>
void ForEachRegistration(Call call)
{
    const std::vector<QNRefreshablePanel*> snapshot = Registry();
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        QNRefreshablePanel* panel = snapshot[i];
        // Counts which occurrence of the panel this is. With A, B, A registered at the start, the
        // second A has before = 2; if one A was unregistered meanwhile, 1 < 2 and it is skipped.
        const long before = std::count(snapshot.begin(), snapshot.begin() + long(i) + 1, panel);
        if (Registrations(panel) < before)
            continue;
        call(panel);
    }
}

} // namespace

void RegisterPanel(QNRefreshablePanel* panel)
{
    if (panel)
        Registry().push_back(panel);
}

void UnregisterPanel(QNRefreshablePanel* panel)
{
    if (!panel)
        return;
    auto& r = Registry();
    // Removes one registration only, so a panel registered twice needs two calls.
    auto it = std::find(r.begin(), r.end(), panel);
    if (it != r.end())
        r.erase(it);
}

void ConfirmPanelChanges()
{
    ForEachRegistration([](QNRefreshablePanel* panel) {
        if (!panel->IsUnchanged())
            panel->ConfirmSave();
    });
}

bool AnyPanelChanged()
{
    const std::vector<QNRefreshablePanel*> snapshot = Registry();
    return std::any_of(snapshot.begin(), snapshot.end(),
                       [](QNRefreshablePanel* panel) { return !panel->IsUnchanged(); });
}

bool SettlePanelChanges()
{
    bool settled = true;
    ForEachRegistration([&settled](QNRefreshablePanel* panel) {
        // After the first panel that does not settle, the remaining ones are not asked.
        if (settled && !panel->IsUnchanged())
            settled = panel->ConfirmSaveOrKeep();
    });
    return settled;
}

void RefreshAllPanels()
{
    const std::vector<QNRefreshablePanel*> snapshot = Registry();
    for (QNRefreshablePanel* panel : snapshot) {
        if (Registrations(panel) > 0 && !panel->IsUnchanged()) {
            // One changed panel is enough to stop looking, since this call visits the whole
            // registry itself. It runs before any Refresh, which could otherwise replace unsaved
            // edits.
            ConfirmPanelChanges();
            break;
        }
    }
    ForEachRegistration([](QNRefreshablePanel* panel) { panel->Refresh(); });
}

int RegisteredPanelCount() { return int(Registry().size()); }
