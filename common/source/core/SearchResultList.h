#ifndef QN_CORE_SEARCHRESULTLIST_H
#define QN_CORE_SEARCHRESULTLIST_H

#include <vector>

namespace QN {

class Search;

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

    std::vector<long> GetImageIds() const { return m_imageIds; }

private:
    std::vector<long> m_imageIds;
};

} // namespace QN

using QN::SearchResultList;

#endif
