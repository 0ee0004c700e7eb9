/*
 * Runs a search through a newly made database entity and holds the ids it answers. The plain Run
 * passes a runner that calls the entity directly, so both forms share the same steps.
 */
#include "core/SearchResultList.h"

#include "model/search/Search.h"
#include "database/Database.h"
#include "database/SearchEntity.h"

#include <memory>

namespace QN {

SearchResultList& SearchResultList::Instance()
{
    static SearchResultList list;
    return list;
}

SearchResultList::SearchResultList() = default;

SearchResultList::~SearchResultList() = default;

int SearchResultList::Run(const Search* search)
{
    return Run(search, [](SearchEntity& entity) { return entity.Run(); });
}

int SearchResultList::Run(const Search* search, const EntityRunner& runner)
{
    // Cleared before anything that can throw, so a failed run does not leave the previous run's
    // ids.
    m_imageIds.clear();
    std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
    if (search)
        entity->SetSearch(*search);
    m_imageIds = runner(*entity);
    return static_cast<int>(m_imageIds.size());
}

} // namespace QN
