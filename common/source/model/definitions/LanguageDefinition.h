#ifndef QN_CORE_LANGUAGEDEFINITION_H
#define QN_CORE_LANGUAGEDEFINITION_H

#include <string>

namespace QN {

class DataElementManager;

// A content language (ISO 639-1 locale) of the data-element file.
class LanguageDefinition {
public:
    LanguageDefinition(const std::string& locale, int dbCode, bool uiSupport,
                       const std::string& uiLocale, bool active,
                       DataElementManager* owner = nullptr);

    std::string GetLocale() const { return m_locale; }
    int GetDBCode() const { return m_dbCode; }
    bool GetUISupport() const { return m_uiSupport; }
    // The locale of this language's block in the label file: UILocale, or Locale when empty.
    std::string GetUILocale() const { return m_uiLocale.empty() ? m_locale : m_uiLocale; }
    bool IsActive() const { return m_active; }
    std::string GetLabelText() const { return m_labelText; }

    // Also makes the owner rebuild its list of active languages on the next request.
    void SetActive(bool active);

private:
    std::string m_locale;
    int m_dbCode;
    bool m_uiSupport;
    std::string m_uiLocale;
    bool m_active;
    std::string m_labelText;
    DataElementManager* m_owner;
};

} // namespace QN

using QN::LanguageDefinition;

#endif
