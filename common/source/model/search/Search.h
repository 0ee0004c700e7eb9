#ifndef QN_CORE_SEARCH_H
#define QN_CORE_SEARCH_H

#include "model/search/SearchTerm.h"

#include <vector>

namespace QN {

// A search of the catalogue: its type (how the user gave it), whether every term or any term
// must hold, and the terms in order. Only the flag and the terms decide what is found.
class Search {
public:
    enum Type { SimpleSearch = 0, SearchById = 1, AdvancedSearch = 2 };

    // Type 0, match all, no terms.
    Search();
    // The given type, match all, no terms.
    explicit Search(int searchType);
    Search(const Search& other) = default;
    Search& operator=(const Search& other) = default;
    virtual ~Search();

    bool GetMatchAll() const { return m_matchAll; }
    void SetMatchAll(bool matchAll) { m_matchAll = matchAll; }
    int GetSearchType() const { return m_searchType; }
    void SetSearchType(int searchType) { m_searchType = searchType; }

    // Appends a copy of the term.
    void AddTerm(const SearchTerm& term) { m_terms.push_back(term); }
    std::vector<SearchTerm> GetTerms() const { return m_terms; }

    // The process-wide last search that found something (the search dialog shows it again).
    // It starts as Search(). Used from the window thread only.
    static void SetLastSearch(Search search);
    static Search GetLastSearch();

protected:
    // Derived classes (the search entity) replace flag and terms of a search they are given.
    void SetTerms(const std::vector<SearchTerm>& terms) { m_terms = terms; }

private:
    bool m_matchAll;
    std::vector<SearchTerm> m_terms;
    int m_searchType;
};

} // namespace QN

using QN::Search;

#endif
