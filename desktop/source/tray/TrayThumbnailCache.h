#ifndef QN_TRAY_TRAYTHUMBNAILCACHE_H
#define QN_TRAY_TRAYTHUMBNAILCACHE_H

#include <QImage>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

// The decoded thumbnails of the tray, by picture id, least recently used first out, capped in
// bytes: the tray keeps no pixels of its own, so its memory stays flat however many pictures
// it lists. A null picture records "no thumbnail" (nothing stored, or undecodable) so that it
// is not asked for again; it counts a small fixed size. Safe from any thread.
//
// A decode on another thread reads the stored thumbnail and inserts it later; a reload that
// stored a new thumbnail meanwhile (and erased or replaced the entry) must not be undone by
// it. So such a decode takes a ticket before it reads, and inserts with InsertUnlessReloaded:
//     const TrayThumbnailCache::Ticket ticket = cache.TicketFor(id);
//     cache.InsertUnlessReloaded(ticket, Decode(id));   // false: dropped, the picture changed
class TrayThumbnailCache {
public:
    using Picture = std::shared_ptr<const QImage>;
    static constexpr std::size_t DefaultCapacity = 64u * 1024u * 1024u;
    static constexpr std::size_t MissingCost = 64;
    // Reloaded ids remembered at most; beyond that every ticket taken earlier is refused.
    static constexpr std::size_t MaxRemembered = 4096;

    struct Ticket {
        long id = 0;
        unsigned long long stamp = 0;
    };

    explicit TrayThumbnailCache(std::size_t capacityBytes = DefaultCapacity);

    // Found: true with the picture (maybe null for "no thumbnail"), and it becomes the most
    // recently used. Not found: false.
    bool Find(long id, Picture& picture);
    bool Contains(long id) const;
    // Adds or replaces, then drops the least recently used until the cap holds again. The
    // picture counts as reloaded: a decode of it that is still under way is dropped.
    void Insert(long id, Picture picture);
    // Forgets the picture (its stored thumbnail changed): a decode under way is dropped too.
    void Erase(long id);
    // Forgets every picture, and every decode under way.
    void Clear();

    // Taken before the stored thumbnail is read.
    Ticket TicketFor(long id) const;
    // Inserts as Insert does, unless the picture was inserted, erased or cleared since the
    // ticket was taken; then nothing changes and the answer is false.
    bool InsertUnlessReloaded(const Ticket& ticket, Picture picture);

    void SetCapacity(std::size_t bytes);
    std::size_t Capacity() const;
    std::size_t Bytes() const;
    std::size_t Count() const;

    static std::size_t CostOf(const Picture& picture);

private:
    void EvictUnlocked();
    void InsertUnlocked(long id, Picture picture);
    void MarkReloadedUnlocked(long id);

    using Entry = std::pair<long, Picture>;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<long, std::list<Entry>::iterator> m_index;
    std::size_t m_capacity;
    std::size_t m_bytes = 0;
    // Counts reloads; a ticket is the count when it was taken. An id reloaded at a later count
    // than a ticket's, or any id at or before m_floor, refuses it.
    unsigned long long m_clock = 0;
    unsigned long long m_floor = 0;
    std::unordered_map<long, unsigned long long> m_reloadedAt;
};

#endif
