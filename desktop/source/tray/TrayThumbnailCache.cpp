/*
 * Holds decoded thumbnails in a recency list with an id index into it, and keeps a running byte
 * total that eviction compares with the cap. A reload clock runs beside them: Insert, Erase and
 * Clear advance it, and InsertUnlessReloaded checks a ticket's stamp against it to drop outdated
 * decodes. Public methods that touch this state take the mutex, and the Unlocked helpers expect it
 * held, since it is not recursive.
 */
#include "tray/TrayThumbnailCache.h"

TrayThumbnailCache::TrayThumbnailCache(std::size_t capacityBytes) : m_capacity(capacityBytes) {}

std::size_t TrayThumbnailCache::CostOf(const Picture& picture)
{
    if (!picture || picture->isNull())
        return MissingCost;
    // A picture of 160 by 120 at 4 bytes a pixel costs 76800 + 64 = 76864.
    return static_cast<std::size_t>(picture->sizeInBytes()) + MissingCost;
}

bool TrayThumbnailCache::Find(long id, Picture& picture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_index.find(id);
    if (found == m_index.end())
        return false;
    // Splicing relinks the node without invalidating iterators, so the index needs no update.
    m_order.splice(m_order.begin(), m_order, found->second);
    picture = found->second->second;
    return true;
}

bool TrayThumbnailCache::Contains(long id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_index.count(id) != 0;
}

void TrayThumbnailCache::Insert(long id, Picture picture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MarkReloadedUnlocked(id);
    InsertUnlocked(id, std::move(picture));
}

TrayThumbnailCache::Ticket TrayThumbnailCache::TicketFor(long id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Ticket{id, m_clock};
}

bool TrayThumbnailCache::InsertUnlessReloaded(const Ticket& ticket, Picture picture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ticket.stamp < m_floor)
        return false;
    // With a ticket stamped 5, an Erase moves the clock to 6 and records 6 for the id: 6 > 5, so
    // the ticket is refused. One taken after that carries 6 and passes.
    const auto reloaded = m_reloadedAt.find(ticket.id);
    if (reloaded != m_reloadedAt.end() && reloaded->second > ticket.stamp)
        return false;
    InsertUnlocked(ticket.id, std::move(picture));
    return true;
}

void TrayThumbnailCache::MarkReloadedUnlocked(long id)
{
    ++m_clock;
    if (m_reloadedAt.size() >= MaxRemembered && m_reloadedAt.count(id) == 0) {
        // Too many to remember one by one: every ticket taken so far is refused instead.
        m_reloadedAt.clear();
        // The clock was just advanced, so every earlier stamp lies below the floor, while a ticket
        // taken from now on does not.
        m_floor = m_clock;
        return;
    }
    m_reloadedAt[id] = m_clock;
}

void TrayThumbnailCache::InsertUnlocked(long id, Picture picture)
{
    auto found = m_index.find(id);
    if (found != m_index.end()) {
        m_bytes -= CostOf(found->second->second);
        m_order.erase(found->second);
        m_index.erase(found);
    }
    m_bytes += CostOf(picture);
    m_order.emplace_front(id, std::move(picture));
    m_index[id] = m_order.begin();
    EvictUnlocked();
}

void TrayThumbnailCache::Erase(long id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Marked even when the id is not cached, since a decode of it may be under way.
    MarkReloadedUnlocked(id);
    auto found = m_index.find(id);
    if (found == m_index.end())
        return;
    m_bytes -= CostOf(found->second->second);
    m_order.erase(found->second);
    m_index.erase(found);
}

void TrayThumbnailCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_order.clear();
    m_index.clear();
    m_bytes = 0;
    m_reloadedAt.clear();
    m_floor = ++m_clock;
}

void TrayThumbnailCache::SetCapacity(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capacity = bytes;
    EvictUnlocked();
}

std::size_t TrayThumbnailCache::Capacity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capacity;
}

std::size_t TrayThumbnailCache::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

std::size_t TrayThumbnailCache::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_index.size();
}

void TrayThumbnailCache::EvictUnlocked()
{
    // The newest entry stays even when it alone is over the cap: what is on screen is drawn.
    while (m_bytes > m_capacity && m_order.size() > 1) {
        const Entry& oldest = m_order.back();
        m_bytes -= CostOf(oldest.second);
        // The index entry goes first, because its key is read from the node that pop_back
        // destroys.
        m_index.erase(oldest.first);
        m_order.pop_back();
    }
}
