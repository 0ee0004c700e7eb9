#ifndef QN_CORE_IDSET_H
#define QN_CORE_IDSET_H

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace QN {

// A set of picture ids as one bit per id up to the highest: the catalogue gives ids one after
// another, so a million of them take 125 KB and an insert is a bit set, where a hash set takes
// a node (and an allocation) per id. Ids outside the bits' range go into a small hash set.
class IdSet {
public:
    bool Contains(long id) const
    {
        if (InBits(id))
            return static_cast<std::size_t>(id >> 6) < m_words.size() && (m_words[id >> 6] >> (id & 63) & 1) != 0;
        return m_far.count(id) != 0;
    }
    // True when the id was not there.
    bool Insert(long id);
    // True when the id was there.
    bool Erase(long id);
    void Clear();
    std::size_t Size() const { return m_size; }

private:
    // 2^27 ids (16 MB of bits at most).
    static bool InBits(long id) { return id >= 0 && id < (1L << 27); }

    std::vector<std::uint64_t> m_words;
    std::unordered_set<long> m_far;
    std::size_t m_size = 0;
};

} // namespace QN

using QN::IdSet;

#endif
