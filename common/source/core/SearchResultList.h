#ifndef QN_CORE_SEARCHRESULTLIST_H
#define QN_CORE_SEARCHRESULTLIST_H

#include <functional>
#include <vector>

namespace QN {

class Search;
class SearchEntity;

// The ids of the pictures found by the last run, in the order the catalogue gave them (newest
// creation date first). One process-wide object, used from the window thread only.
class SearchResultList {
public:
    static SearchResultList& Instance();

    SearchResultList();
    SearchResultList(const SearchResultList&) = delete;
    SearchResultList& operator=(const SearchResultList&) = delete;
    virtual ~SearchResultList();

    // Runs the search through a new search entity of the database and keeps the ids; returns
    // how many were found. A failure (QNDatabaseException) leaves the list empty and passes on.
    int Run(const Search* search);
    // The same with the entity's run left to runner, which answers its ids (it may run the
    // entity on another thread and wait for it there); what runner throws passes on as a
    // failure of the run. The list changes on the calling thread only.
    using EntityRunner = std::function<std::vector<long>(SearchEntity& entity)>;
    int Run(const Search* search, const EntityRunner& runner);

    std::vector<long> GetImageIds() const { return m_imageIds; }

private:
    std::vector<long> m_imageIds;
};

} // namespace QN

using QN::SearchResultList;

#endif
