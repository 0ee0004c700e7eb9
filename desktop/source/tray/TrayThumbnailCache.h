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
class TrayThumbnailCache {
public:
    using Picture = std::shared_ptr<const QImage>;
    static constexpr std::size_t DefaultCapacity = 64u * 1024u * 1024u;
    static constexpr std::size_t MissingCost = 64;

    explicit TrayThumbnailCache(std::size_t capacityBytes = DefaultCapacity);

    // Found: true with the picture (maybe null for "no thumbnail"), and it becomes the most
    // recently used. Not found: false.
    bool Find(long id, Picture& picture);
    bool Contains(long id) const;
    // Adds or replaces, then drops the least recently used until the cap holds again.
    void Insert(long id, Picture picture);
    void Erase(long id);
    void Clear();

    void SetCapacity(std::size_t bytes);
    std::size_t Capacity() const;
    std::size_t Bytes() const;
    std::size_t Count() const;

    static std::size_t CostOf(const Picture& picture);

private:
    void EvictUnlocked();

    using Entry = std::pair<long, Picture>;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<long, std::list<Entry>::iterator> m_index;
    std::size_t m_capacity;
    std::size_t m_bytes = 0;
};

#endif
