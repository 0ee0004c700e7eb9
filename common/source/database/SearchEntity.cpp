/*
 * Copies a search's criteria through the inherited setters; running them is left to derived
 * classes.
 */
#include "database/SearchEntity.h"

namespace QN {

SearchEntity::SearchEntity() = default;

SearchEntity::~SearchEntity() = default;

void SearchEntity::SetSearch(const Search& search)
{
    SetMatchAll(search.GetMatchAll());
    SetTerms(search.GetTerms());
}

} // namespace QN
