#ifndef QN_CORE_DATAELEMENTMANAGER_H
#define QN_CORE_DATAELEMENTMANAGER_H

#include <string>
#include <vector>

namespace QN {

class FieldDefinition;
class LanguageDefinition;
class CountryDefinition;
class EnumerationOption;

// Owner of the data-element definitions: categories and fields, content languages,
// countries and the options of enumerated fields. Look-ups never return null: a miss
// yields a default definition (language "xx", country "XX", option and field "NotSet")
// that callers recognise by its key. Returned lists belong to the manager; callers read
// them without changing them.
class DataElementManager {
public:
    virtual ~DataElementManager() = default;

    // The process-wide manager. The data-element file's store provides it (it registers
    // itself), so that records and definitions reach it without depending on the XML stores;
    // QNCoreException 1 when no provider is registered.
    static DataElementManager& Instance();
    using Provider = DataElementManager& (*)();
    static void SetProvider(Provider provider);

    virtual const std::vector<FieldDefinition*>& Definitions() = 0;
    virtual const std::vector<FieldDefinition*>* FieldsOfCategoryName(std::string category) = 0;
    virtual const std::vector<FieldDefinition*>* FieldsOfCategory(const FieldDefinition* category) = 0;
    virtual const std::vector<LanguageDefinition*>& ActiveLanguages() = 0;
    virtual const std::vector<LanguageDefinition*>& Languages() = 0;
    virtual void InvalidateActiveLanguages() = 0;
    virtual const std::vector<CountryDefinition*>& Countries() = 0;
    virtual const std::vector<EnumerationOption*>* OptionsOfFieldKey(std::string fieldKey) = 0;
    virtual const std::vector<EnumerationOption*>* OptionsOfField(const FieldDefinition* field) = 0;
    virtual EnumerationOption* OptionByValue(std::string fieldKey, std::string xmlValue) = 0;
    virtual EnumerationOption* OptionByCode(std::string fieldKey, int dbCode) = 0;
    virtual EnumerationOption* OptionOfFieldByCode(const FieldDefinition* field, int dbCode) = 0;
    virtual FieldDefinition* CategoryByName(std::string category) = 0;
    virtual CountryDefinition* CountryByIso(std::string iso) = 0;
    virtual CountryDefinition* CountryByCode(int dbCode) = 0;
    virtual LanguageDefinition* LanguageByLocale(std::string locale) = 0;
    virtual LanguageDefinition* LanguageByCode(int dbCode) = 0;
    virtual FieldDefinition* FieldByKey(std::string category, std::string fieldKey) = 0;
    virtual FieldDefinition* FieldOfCategoryByKey(const FieldDefinition* category, std::string fieldKey) = 0;
    virtual int ActiveLanguageCount() = 0;
    virtual void SetModified() = 0;
    virtual bool AddLanguage(int dbCode, std::string locale, bool uiSupport) = 0;
    virtual bool AddCountry(int dbCode, std::string iso) = 0;
    // The language of a code read from the catalogue: the defined one, else a stand-in that
    // keeps the code (rows stored under a code no longer defined keep it). Default: the
    // defined one.
    virtual LanguageDefinition* LanguageForStoredCode(int dbCode) { return LanguageByCode(dbCode); }
};

} // namespace QN

#endif
