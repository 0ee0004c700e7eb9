#ifndef QN_CORE_XERCES_XERCESDATAELEMENTMANAGER_H
#define QN_CORE_XERCES_XERCESDATAELEMENTMANAGER_H

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/DataElementManager.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesDocumentStore.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QN {

// The store of QNDataElements.xml: loads the definitions at construction, answers look-ups,
// keeps the active-language list, writes the Active/Export/Search flags back (at exit when
// modified) and appends languages and countries (written at once).
class XercesDataElementManager : public XercesDocumentStore, public DataElementManager {
public:
    static constexpr const char* DefaultFileName = "QNDataElements.xml";

    // The process-wide manager over QNDataElements.xml in the working folder, created on
    // first use (a failed load is retried by the next call); saved at exit when modified.
    static XercesDataElementManager& Instance();
    // Tests: drops the process-wide manager without saving it; the next Instance() loads
    // fileName afresh.
    static void ResetInstance(const std::string& fileName = DefaultFileName);

    // Loads the file (validated against its grammar; failures as XercesDocumentStore::Load,
    // a DBCode that is no whole number: QN::BadCast). The file is read and later written at
    // the absolute path it had at construction, whatever the working folder is then.
    explicit XercesDataElementManager(const std::string& fileName = DefaultFileName);
    // Saves when modified; never throws (a failed save is reported to the debug output).
    ~XercesDataElementManager() override;

    XercesDataElementManager(const XercesDataElementManager&) = delete;
    XercesDataElementManager& operator=(const XercesDataElementManager&) = delete;

    const std::vector<FieldDefinition*>& Definitions() override;
    const std::vector<FieldDefinition*>* FieldsOfCategoryName(std::string category) override;
    const std::vector<FieldDefinition*>* FieldsOfCategory(const FieldDefinition* category) override;
    const std::vector<LanguageDefinition*>& ActiveLanguages() override;
    const std::vector<LanguageDefinition*>& Languages() override;
    void InvalidateActiveLanguages() override;
    const std::vector<CountryDefinition*>& Countries() override;
    const std::vector<EnumerationOption*>* OptionsOfFieldKey(std::string fieldKey) override;
    const std::vector<EnumerationOption*>* OptionsOfField(const FieldDefinition* field) override;
    EnumerationOption* OptionByValue(std::string fieldKey, std::string xmlValue) override;
    EnumerationOption* OptionByCode(std::string fieldKey, int dbCode) override;
    EnumerationOption* OptionOfFieldByCode(const FieldDefinition* field, int dbCode) override;
    FieldDefinition* CategoryByName(std::string category) override;
    CountryDefinition* CountryByIso(std::string iso) override;
    CountryDefinition* CountryByCode(int dbCode) override;
    LanguageDefinition* LanguageByLocale(std::string locale) override;
    LanguageDefinition* LanguageByCode(int dbCode) override;
    FieldDefinition* FieldByKey(std::string category, std::string fieldKey) override;
    FieldDefinition* FieldOfCategoryByKey(const FieldDefinition* category, std::string fieldKey) override;
    int ActiveLanguageCount() override;
    void SetModified() override;
    bool AddLanguage(int dbCode, std::string locale, bool uiSupport) override;
    bool AddCountry(int dbCode, std::string iso) override;

    // The language of a code read from the catalogue: the defined one, else a stand-in with
    // the default language's locale that keeps the code, one per code for the manager's
    // lifetime, so that rows stored under a code no longer defined are updated and deleted
    // under their own code (never under the default's 0).
    LanguageDefinition* LanguageForStoredCode(int dbCode) override;

    // Writes the flags into the document and the document to the file; clears the modified flag.
    void Save();

    bool IsModified() const { return m_modified; }

    // The defaults that misses return.
    FieldDefinition* DefaultField() const { return m_defaultField.get(); }
    FieldDefinition* DefaultCategory() const { return m_defaultCategory.get(); }
    LanguageDefinition* DefaultLanguage() const { return m_defaultLanguage.get(); }
    CountryDefinition* DefaultCountry() const { return m_defaultCountry.get(); }
    EnumerationOption* DefaultOption() const { return m_defaultOption.get(); }

private:
    void ReadDefinitions();
    void RebuildActiveLanguages();
    void WriteFlags();
    void DeleteDefinitions();
    void SaveWithNewEntry(xercesc::DOMElement* entry);

    bool m_rebuildActive = true;
    std::unique_ptr<FieldDefinition> m_defaultField;
    std::unique_ptr<FieldDefinition> m_defaultCategory;
    std::unique_ptr<LanguageDefinition> m_defaultLanguage;
    std::map<int, std::unique_ptr<LanguageDefinition>> m_undefinedLanguages;
    std::unique_ptr<CountryDefinition> m_defaultCountry;
    std::unique_ptr<EnumerationOption> m_defaultOption;
    bool m_modified = false;
    int m_activeLanguageCount = 0;
    std::vector<FieldDefinition*> m_categories;
    std::vector<CountryDefinition*> m_countries;
    std::vector<LanguageDefinition*> m_languages;
    std::vector<LanguageDefinition*> m_activeLanguages;
    std::map<std::string, std::vector<EnumerationOption*>*> m_optionsByFieldKey;
    std::map<std::string, std::vector<FieldDefinition*>*> m_fieldsByCategory;
    // The file entries the definitions were read from, so that Save writes each entry's own
    // flags back (whatever its Type, and also for repeated keys).
    std::vector<std::pair<xercesc::DOMElement*, FieldDefinition*>> m_metadataEntries;
    std::vector<std::pair<xercesc::DOMElement*, LanguageDefinition*>> m_languageEntries;
};

} // namespace QN

using QN::XercesDataElementManager;

#endif
