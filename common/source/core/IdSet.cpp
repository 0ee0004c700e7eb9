/*
 * Changes the id set, keeping m_size in step with both the bits and the hash set.
 */
#include "core/IdSet.h"

#include <algorithm>

namespace QN {

bool IdSet::Insert(long id)
{
    if (!InBits(id)) {
        const bool added = m_far.insert(id).second;
        m_size += added ? 1 : 0;
        return added;
    }
    // Id 200 lies in word 3 (200 / 64), bit 8 (200 - 192).
    const std::size_t word = static_cast<std::size_t>(id >> 6);
    // Doubling keeps rising ids from causing a reallocation at each new word.
    if (word >= m_words.size())
        m_words.resize(std::max(word + 1, 2 * m_words.size()), 0);
    const std::uint64_t bit = std::uint64_t(1) << (id & 63);
    if ((m_words[word] & bit) != 0)
        return false;
    m_words[word] |= bit;
    ++m_size;
    return true;
}

bool IdSet::Erase(long id)
{
    // This check also proves that the word exists before it is indexed.
    if (!Contains(id))
        return false;
    if (InBits(id))
        m_words[static_cast<std::size_t>(id >> 6)] &= ~(std::uint64_t(1) << (id & 63));
    else
        m_far.erase(id);
    --m_size;
    return true;
}

void IdSet::Clear()
{
    m_words.clear();
    m_words.shrink_to_fit();
    m_far.clear();
    m_size = 0;
}

} // namespace QN
