/*
 * Builds a content language and tells the owning manager when its active flag changes.
 */
#include "model/definitions/LanguageDefinition.h"

#include "model/definitions/LabelProvider.h"

#include "model/definitions/DataElementManager.h"

namespace QN {

// The locale itself serves as the label key; the look-up throws unless a label provider is
// registered.
LanguageDefinition::LanguageDefinition(const std::string& locale, int dbCode, bool uiSupport,
                                       const std::string& uiLocale, bool active,
                                       DataElementManager* owner)
    : m_locale(locale), m_dbCode(dbCode), m_uiSupport(uiSupport), m_uiLocale(uiLocale),
      m_active(active), m_labelText(LabelProvider::GetLabel(locale)), m_owner(owner)
{
}

void LanguageDefinition::SetActive(bool active)
{
    m_active = active;
    // The owner has two things to update: the modified mark and its list of active languages.
    if (m_owner) {
        m_owner->SetModified();
        m_owner->InvalidateActiveLanguages();
    }
}

} // namespace QN
