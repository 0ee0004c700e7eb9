/*
 * Builds searches and keeps one remembered search for the process, handed in and out by value.
 */
#include "model/search/Search.h"

namespace QN {

namespace {
// Built on first use, so it exists whenever it is asked for.
Search& LastSearch()
{
    static Search last;
    return last;
}
} // namespace

Search::Search() : m_matchAll(true), m_searchType(SimpleSearch) {}

Search::Search(int searchType) : m_matchAll(true), m_searchType(searchType) {}

Search::~Search() = default;

void Search::SetLastSearch(Search search)
{
    Search& last = LastSearch();
    last.m_matchAll = search.m_matchAll;
    last.m_terms = search.m_terms;
    last.m_searchType = search.m_searchType;
}

// Returns a copy; changing it leaves the remembered search alone.
Search Search::GetLastSearch()
{
    return LastSearch();
}

} // namespace QN
