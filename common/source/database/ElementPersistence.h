#ifndef QN_DATABASE_ELEMENTPERSISTENCE_H
#define QN_DATABASE_ELEMENTPERSISTENCE_H

#include "database/ElementEntity.h"

#include <utility>
#include <vector>

namespace QN {

class LanguageDefinition;

// What storing an element changes in memory: its id, its dirty flag, the stored flags of its
// languages and its owning picture. Taken before a store and put back when the store's
// transaction rolls back, so that the element matches its rows again.
class ElementPersistence {
public:
    template <class Kind>
    explicit ElementPersistence(const ElementEntity<Kind>& element)
        : m_elementId(element.GetElementId()), m_dirty(element.IsDirty()),
          m_imageId(element.GetImageId())
    {
        for (LanguageDefinition* language : element.GetLanguages())
            m_stored.emplace_back(language, element.IsLanguageStored(language));
    }

    template <class Kind> void Restore(ElementEntity<Kind>& element) const
    {
        element.SetElementId(m_elementId);
        element.SetImageId(m_imageId);
        for (LanguageDefinition* language : element.GetLanguages())
            element.SetLanguageStored(language, WasStored(language));
        element.SetDirty(m_dirty);
    }

private:
    bool WasStored(const LanguageDefinition* language) const
    {
        for (const auto& entry : m_stored)
            if (entry.first == language)
                return entry.second;
        return false;
    }

    long m_elementId;
    bool m_dirty;
    long m_imageId;
    std::vector<std::pair<LanguageDefinition*, bool>> m_stored;
};

} // namespace QN

using QN::ElementPersistence;

#endif
