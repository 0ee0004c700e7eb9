/*
 * Holds the field, option, language and country definitions and answers look-ups in them by name,
 * code or key. The look-ups run under one recursive mutex and hand out pointers that the manager
 * keeps owning. A search for a single definition falls back on a default object when nothing
 * matches, while a search for a list of fields or options answers nullptr. The active languages
 * are derived from the full list on demand and kept until they are invalidated. The destructor
 * deletes the definitions, so no pointer from here may be used after it.
 */
#include "core/Xerces/XercesDataElementManager.h"

#include "core/DebugSink.h"
#include "core/QNException.h"

#include <filesystem>

namespace QN {

// Defined ahead of the constructor because new XmlState needs the complete type there.
struct XercesDataElementManager::XmlState {
};

XercesDataElementManager& XercesDataElementManager::Instance()
{
    // Built by the first call, which the language guards against concurrent callers, and destroyed
    // at program exit, when the destructor below runs.
    static XercesDataElementManager instance;
    return instance;
}

XercesDataElementManager::XercesDataElementManager(const std::string& fileName)
    : m_xml(new XmlState)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::error_code ec;
    // This overload reports a failure in ec instead of throwing; the name is then kept as given.
    // An absolute path no longer depends on later changes of the working directory.
    const std::filesystem::path p = std::filesystem::absolute(fileName, ec);
    m_fileName = ec ? fileName : p.string();
    Load();
    // The defaults are held apart from the lists that the destructor walks; one that was also put
    // in a list would be deleted twice.
    m_defaultField.reset(new FieldDefinition(true, "NotSet", "MetadataValueOptionNotSet", "NotSet",
                                             false, false, false, "", -1, false, this));
    m_defaultCategory.reset(new FieldDefinition(false, "NotSet", "MetadataValueOptionNotSet", "NotSet",
                                                false, false, false, "", -1, false, this));
    m_defaultLanguage.reset(new LanguageDefinition("xx", 0, false, "", false, this));
    m_defaultCountry.reset(new CountryDefinition("XX", 0));
    m_defaultOption.reset(new EnumerationOption("NotSet", 0, "NotSet", "MetadataValueOptionNotSet",
                                                "", "", false, false));
    // Makes the first request for the active languages build their list.
    m_rebuildActive = true;
}

XercesDataElementManager::~XercesDataElementManager()
{
    // An exception that left a destructor would end the program, so both handlers log it and the
    // deletions below still run.
    try {
        if (m_modified)
            Save();
    } catch (const QNException& e) {
        DebugOutput("Data elements not saved: " + e.GetMessage());
    } catch (...) {
        DebugOutput("Data elements not saved");
    }
    // The maps own their vectors as well as the elements, so the elements go first. A definition
    // may stand in only one of the owning containers; m_activeLanguages merely repeats pointers
    // from m_languages and is left out here.
    for (auto& entry : m_fieldsByCategory) {
        for (FieldDefinition* f : *entry.second)
            delete f;
        delete entry.second;
    }
    for (auto& entry : m_optionsByFieldKey) {
        for (EnumerationOption* o : *entry.second)
            delete o;
        delete entry.second;
    }
    for (FieldDefinition* c : m_categories)
        delete c;
    for (LanguageDefinition* l : m_languages)
        delete l;
    for (CountryDefinition* c : m_countries)
        delete c;
}

void XercesDataElementManager::Load()
{
}

void XercesDataElementManager::Save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modified = false;
}

const std::vector<FieldDefinition*>& XercesDataElementManager::Definitions()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_categories;
}

// An unknown name gives nullptr rather than an empty list, so the result needs a check before it
// is iterated.
const std::vector<FieldDefinition*>* XercesDataElementManager::FieldsOfCategoryName(std::string category)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_fieldsByCategory.find(category);
    return it == m_fieldsByCategory.end() ? nullptr : it->second;
}

// The category must not be null.
const std::vector<FieldDefinition*>* XercesDataElementManager::FieldsOfCategory(const FieldDefinition* category)
{
    return FieldsOfCategoryName(category->GetCategory());
}

// Takes no lock itself: the callers hold m_mutex. With three languages of which the second is
// inactive, the list gets the first and the third in that order, and the count is 2.
void XercesDataElementManager::RebuildActiveLanguages()
{
    if (!m_rebuildActive)
        return;
    m_activeLanguages.clear();
    for (LanguageDefinition* l : m_languages)
        if (l->IsActive())
            m_activeLanguages.push_back(l);
    m_activeLanguageCount = static_cast<int>(m_activeLanguages.size());
    // Cleared last, so that a rebuild cut short by an exception is done again at the next request.
    m_rebuildActive = false;
}

// The reference is to the cached vector itself, which a rebuild clears and refills; iterators into
// it do not survive an invalidation followed by a new request.
const std::vector<LanguageDefinition*>& XercesDataElementManager::ActiveLanguages()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    RebuildActiveLanguages();
    return m_activeLanguages;
}

int XercesDataElementManager::ActiveLanguageCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    RebuildActiveLanguages();
    return m_activeLanguageCount;
}

const std::vector<LanguageDefinition*>& XercesDataElementManager::Languages()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_languages;
}

// Only marks the list as stale. The next request for the list or its count rebuilds it, so several
// changes in a row cost one rebuild.
void XercesDataElementManager::InvalidateActiveLanguages()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_rebuildActive = true;
}

const std::vector<CountryDefinition*>& XercesDataElementManager::Countries()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_countries;
}

const std::vector<EnumerationOption*>* XercesDataElementManager::OptionsOfFieldKey(std::string fieldKey)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_optionsByFieldKey.find(fieldKey);
    return it == m_optionsByFieldKey.end() ? nullptr : it->second;
}

// Options are keyed by the field's label, the same text that FieldByKey() compares.
const std::vector<EnumerationOption*>* XercesDataElementManager::OptionsOfField(const FieldDefinition* field)
{
    return OptionsOfFieldKey(field->GetLabel());
}

// An unknown field key and an unknown value both end at the default option, so the result alone
// does not tell them apart; OptionsOfFieldKey() does, with nullptr for the key.
EnumerationOption* XercesDataElementManager::OptionByValue(std::string fieldKey, std::string xmlValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_optionsByFieldKey.find(fieldKey);
    if (it != m_optionsByFieldKey.end())
        for (EnumerationOption* o : *it->second)
            if (o->GetXMLValue() == xmlValue)
                return o;
    return m_defaultOption.get();
}

// A code is searched only among the options of its field, so two fields may use the same number.
// The first match wins.
EnumerationOption* XercesDataElementManager::OptionByCode(std::string fieldKey, int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_optionsByFieldKey.find(fieldKey);
    if (it != m_optionsByFieldKey.end())
        for (EnumerationOption* o : *it->second)
            if (o->GetDBCode() == dbCode)
                return o;
    return m_defaultOption.get();
}

EnumerationOption* XercesDataElementManager::OptionOfFieldByCode(const FieldDefinition* field, int dbCode)
{
    return OptionByCode(field->GetLabel(), dbCode);
}

FieldDefinition* XercesDataElementManager::CategoryByName(std::string category)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (FieldDefinition* c : m_categories)
        if (c->GetCategory() == category)
            return c;
    return m_defaultCategory.get();
}

CountryDefinition* XercesDataElementManager::CountryByIso(std::string iso)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (CountryDefinition* c : m_countries)
        if (c->GetISO() == iso)
            return c;
    return m_defaultCountry.get();
}

CountryDefinition* XercesDataElementManager::CountryByCode(int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (CountryDefinition* c : m_countries)
        if (c->GetDBCode() == dbCode)
            return c;
    return m_defaultCountry.get();
}

LanguageDefinition* XercesDataElementManager::LanguageByLocale(std::string locale)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (LanguageDefinition* l : m_languages)
        if (l->GetLocale() == locale)
            return l;
    return m_defaultLanguage.get();
}

LanguageDefinition* XercesDataElementManager::LanguageByCode(int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (LanguageDefinition* l : m_languages)
        if (l->GetDBCode() == dbCode)
            return l;
    return m_defaultLanguage.get();
}

// Narrows by category first, so the same label may occur in two categories; a miss at either step
// gives the default field.
FieldDefinition* XercesDataElementManager::FieldByKey(std::string category, std::string fieldKey)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_fieldsByCategory.find(category);
    if (it != m_fieldsByCategory.end())
        for (FieldDefinition* f : *it->second)
            if (f->GetLabel() == fieldKey)
                return f;
    return m_defaultField.get();
}

FieldDefinition* XercesDataElementManager::FieldOfCategoryByKey(const FieldDefinition* category, std::string fieldKey)
{
    return FieldByKey(category->GetCategory(), fieldKey);
}

// The destructor calls Save() only when this flag is set.
void XercesDataElementManager::SetModified()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modified = true;
}

bool XercesDataElementManager::AddLanguage(int, std::string, bool)
{
    return false;
}

bool XercesDataElementManager::AddCountry(int, std::string)
{
    return false;
}

} // namespace QN
