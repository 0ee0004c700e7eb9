/*
 * Keeps one window's commands as single ids and id ranges, and answers both running and state
 * questions through the same Find, so both see the same entry. Registering a single id again
 * replaces its whole earlier entry, write mark included.
 */
#include "commands/QNCommandMap.h"

#include "commands/QNWriteHold.h"

void QNCommandMap::On(int id, Handler handler, Updater updater)
{
    // An empty handler stays empty instead of being wrapped, so Handle returns false and routing
    // goes on to the next target.
    RangeHandler h;
    if (handler)
        h = [handler = std::move(handler)](int) { handler(); };
    m_single[id] = Entry{std::move(h), std::move(updater)};
}

void QNCommandMap::OnWrite(int id, Handler handler, Updater updater)
{
    On(id, std::move(handler), std::move(updater));
    // Set after On, which stores a fresh entry with writes false.
    m_single[id].writes = true;
}

void QNCommandMap::OnRange(int first, int last, RangeHandler handler, Updater updater)
{
    if (first > last)
        return;
    m_ranges.push_back(Range{first, last, Entry{std::move(handler), std::move(updater)}});
}

void QNCommandMap::OnUpdate(int id, Updater updater) { m_single[id] = Entry{{}, std::move(updater)}; }

void QNCommandMap::Remove(int id) { m_single.erase(id); }

const QNCommandMap::Entry* QNCommandMap::Find(int id) const
{
    // A single entry hides a range even when it has no handler: after OnUpdate(1405), a range 1401
    // to 1416 no longer runs 1405.
    auto it = m_single.find(id);
    if (it != m_single.end())
        return &it->second;
    for (const Range& r : m_ranges)
        if (id >= r.first && id <= r.last)
            return &r.entry;
    return nullptr;
}

bool QNCommandMap::Serves(int id) const { return Find(id) != nullptr; }

bool QNCommandMap::Handle(int id) const
{
    const Entry* e = Find(id);
    if (!e || !e->handler)
        return false;
    // A copy: the handler may change this map (a view re-wiring itself).
    const RangeHandler handler = e->handler;
    handler(id);
    return true;
}

bool QNCommandMap::Update(QNCommandUI& ui) const
{
    const Entry* e = Find(ui.GetId());
    if (!e)
        return false;
    ui.Enable(true);
    // Taken first: a rule may change this map.
    const bool writes = e->writes;
    if (e->updater) {
        const Updater updater = e->updater;
        updater(ui);
    }
    // Checked last, so that no rule can enable the command again.
    if (writes && QNWriteHold::IsHeld()) {
        ui.Enable(false);
        ui.SetHeldForWrites(true);
    }
    return true;
}
