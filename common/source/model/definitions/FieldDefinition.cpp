/*
 * Builds the definition of a category or field and passes changes of its two changeable flags on
 * to the owning manager.
 */
#include "model/definitions/FieldDefinition.h"

#include "model/definitions/LabelProvider.h"

#include "model/definitions/DataElementManager.h"

namespace QN {

// The label text is fetched here and kept, so a label provider must already be registered.
FieldDefinition::FieldDefinition(bool isField, const std::string& category, const std::string& label,
                                 const std::string& fieldType, bool active, bool view, bool search,
                                 const std::string& dbColumn, int dbCode, bool exportFlag,
                                 DataElementManager* owner)
    : m_isField(isField), m_category(category), m_label(label), m_fieldType(fieldType),
      m_active(active), m_view(view), m_search(search), m_dbColumn(dbColumn), m_dbCode(dbCode),
      m_export(exportFlag), m_labelText(LabelProvider::GetLabel(label)), m_owner(owner)
{
}

// The owner is told even when the value stays the same; without an owner only the flag changes.
void FieldDefinition::SetActive(bool active)
{
    m_active = active;
    if (m_owner)
        m_owner->SetModified();
}

void FieldDefinition::SetSearch(bool search)
{
    m_search = search;
    if (m_owner)
        m_owner->SetModified();
}

} // namespace QN
