#include "core/SearchResultList.h"

#include "core/Search.h"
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
    m_imageIds.clear();
    std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
    if (search)
        entity->SetSearch(*search);
    m_imageIds = entity->Run();
    return static_cast<int>(m_imageIds.size());
}

} // namespace QN
