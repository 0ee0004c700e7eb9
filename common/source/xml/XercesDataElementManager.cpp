/*
 * Loads field, category, language, country and option definitions from one XML document, answers
 * look-ups on them and writes flags and new entries back. ReadDefinitions builds the objects and
 * pairs metadata and languages with their DOM elements; WriteFlags later uses these pairs to bring
 * the document up to date before it is saved. Look-ups for a single object answer a miss with a
 * default object, those for a list by key with null. One recursive mutex guards the shared state,
 * because methods that hold it call others that take it again.
 */
#include "xml/XercesDataElementManager.h"

#include "model/exceptions/DebugSink.h"
#include "model/values/NumberText.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesStoreSlot.h"

#include <xercesc/dom/DOM.hpp>

#include <filesystem>

namespace QN {

namespace {

XercesStoreSlot<XercesDataElementManager>& Slot()
{
    // A static object is destroyed at normal program exit, which is when the manager's destructor
    // gets its chance to save.
    static XercesStoreSlot<XercesDataElementManager> slot(XercesDataElementManager::DefaultFileName);
    return slot;
}

XercesStoreOptions DataElementOptions()
{
    XercesStoreOptions o;
    // Attributes that carry only a default of the grammar are written out too.
    o.discardDefaultContent = false;
    return o;
}

std::string AbsolutePath(const std::string& fileName)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(fileName, ec);
    // The error_code overload reports failure without throwing; the name is then used as it was
    // given.
    return ec ? fileName : p.string();
}

bool IsTrue(const std::string& text)
{
    // The comparison is exact, so "TRUE", "yes" and an empty text all count as false.
    return text == "true" || text == "1";
}

const char* FlagText(bool value)
{
    return value ? "true" : "false";
}

// Keys are written into the file and must pass its grammar on the next load.
bool IsStorableKey(const std::string& key)
{
    // The limit counts bytes, not characters: 200 bytes pass, 201 are refused, and multi-byte
    // characters use it up faster.
    return !key.empty() && key.size() <= 200;
}

} // namespace

XercesDataElementManager& XercesDataElementManager::Instance()
{
    return Slot().Get();
}

void XercesDataElementManager::ResetInstance(const std::string& fileName)
{
    // The destructor saves a modified store, so the flag is cleared before Reset drops it.
    // HasStore is asked first because Get would otherwise load a store merely to discard it.
    if (Slot().HasStore())
        Slot().Get().m_modified = false;
    Slot().Reset(fileName);
}

XercesDataElementManager::XercesDataElementManager(const std::string& fileName)
    : XercesDocumentStore(AbsolutePath(fileName), SourceName(__FILE__), DataElementOptions())
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    try {
        Load();
        ReadDefinitions();
        // The objects that misses return are inactive and have no column; their code -1 is also
        // what a metadata entry without a DBCode gets.
        m_defaultField.reset(new FieldDefinition(true, "NotSet", "MetadataValueOptionNotSet",
                                                 "NotSet", false, false, false, "", -1, false, this));
        m_defaultCategory.reset(new FieldDefinition(false, "NotSet", "MetadataValueOptionNotSet",
                                                    "NotSet", false, false, false, "", -1, false, this));
        // The default language, country and option all carry code 0, so a returned code of 0 alone
        // does not prove a miss. Compare the pointer with the default instead.
        m_defaultLanguage.reset(new LanguageDefinition("xx", 0, false, "", false, this));
        m_defaultCountry.reset(new CountryDefinition("XX", 0));
        m_defaultOption.reset(new EnumerationOption("NotSet", 0, "NotSet", "MetadataValueOptionNotSet",
                                                    "", "", false, false));
    } catch (...) {
        m_modified = false;
        // C++ does not run the destructor of an object whose constructor throws, so definitions
        // read before the failure have to be deleted here.
        DeleteDefinitions();
        throw;
    }
    // The active list is not built here but by the first call that asks for it.
    m_rebuildActive = true;
}

XercesDataElementManager::~XercesDataElementManager()
{
    // An exception that left a destructor would terminate the program, so both handlers report the
    // failure and swallow it.
    try {
        if (m_modified)
            Save();
    } catch (const QNException& e) {
        DebugOutput("Data elements not saved: " + e.GetMessage() + "\n");
    } catch (...) {
        DebugOutput("Data elements not saved\n");
    }
    // This must come after the save, because WriteFlags reads the flags from these objects.
    DeleteDefinitions();
}

// The two maps own their vectors as well as the objects inside, so both levels are deleted.
// Categories, languages and countries are owned by their plain lists. The active languages and the
// two entry lists only point at objects owned elsewhere and are cleared without deleting; a delete
// there would free them twice.
void XercesDataElementManager::DeleteDefinitions()
{
    for (auto& entry : m_fieldsByCategory) {
        for (FieldDefinition* f : *entry.second)
            delete f;
        delete entry.second;
    }
    m_fieldsByCategory.clear();
    for (auto& entry : m_optionsByFieldKey) {
        for (EnumerationOption* o : *entry.second)
            delete o;
        delete entry.second;
    }
    m_optionsByFieldKey.clear();
    for (FieldDefinition* c : m_categories)
        delete c;
    m_categories.clear();
    for (LanguageDefinition* l : m_languages)
        delete l;
    m_languages.clear();
    m_activeLanguages.clear();
    for (CountryDefinition* c : m_countries)
        delete c;
    m_countries.clear();
    m_metadataEntries.clear();
    m_languageEntries.clear();
}

// Sections are told apart by tag name, and unknown ones are skipped; inside a section each child
// element counts, whatever its own tag. Objects are appended in file order, and the look-ups scan
// from the front, so the first of several entries with the same key wins.
void XercesDataElementManager::ReadDefinitions()
{
    using xercesc::DOMElement;
    DOMElement* root = GetDocument()->getDocumentElement();
    for (DOMElement* section = FirstChildElement(root); section; section = NextSiblingElement(section)) {
        const std::string name = GetTranscoder().ToString(section->getTagName());
        if (name == "Metadata") {
            for (DOMElement* e = FirstChildElement(section); e; e = NextSiblingElement(e)) {
                const std::string type = GetAttribute(e, "Type");
                const std::string category = GetAttribute(e, "Category");
                const std::string code = GetAttribute(e, "DBCode");
                // Any Type other than exactly "Field" makes the entry a category.
                const bool isField = type == "Field";
                auto* def = new FieldDefinition(
                    isField, category, GetAttribute(e, "Label"), GetAttribute(e, "FieldType"),
                    IsTrue(GetAttribute(e, "Active")), IsTrue(GetAttribute(e, "View")),
                    IsTrue(GetAttribute(e, "Search")), GetAttribute(e, "DBColumn"),
                    code.empty() ? -1 : StringToInt(code), IsTrue(GetAttribute(e, "Export")), this);
                if (isField) {
                    // Indexing the map inserts a null pointer for a category seen for the first
                    // time; the vector is created right after, together with its first field.
                    auto& fields = m_fieldsByCategory[category];
                    if (!fields)
                        fields = new std::vector<FieldDefinition*>;
                    fields->push_back(def);
                } else {
                    m_categories.push_back(def);
                }
                // The element belongs to the document, so the pair is usable only as long as the
                // document keeps that node.
                m_metadataEntries.emplace_back(e, def);
            }
        } else if (name == "Languages") {
            for (DOMElement* e = FirstChildElement(section); e; e = NextSiblingElement(e)) {
                const bool active = IsTrue(GetAttribute(e, "Active"));
                const std::string uiLocale = GetAttribute(e, "UILocale");
                const bool uiSupport = IsTrue(GetAttribute(e, "UISupport"));
                const int code = StringToInt(GetAttribute(e, "DBCode"));
                auto* def = new LanguageDefinition(GetAttribute(e, "Locale"), code, uiSupport,
                                                   uiLocale, active, this);
                m_languages.push_back(def);
                m_languageEntries.emplace_back(e, def);
            }
        } else if (name == "Countries") {
            for (DOMElement* e = FirstChildElement(section); e; e = NextSiblingElement(e)) {
                const std::string iso = GetAttribute(e, "ISO");
                // WriteFlags has nothing to write for countries, so their elements are not
                // remembered.
                m_countries.push_back(new CountryDefinition(iso, StringToInt(GetAttribute(e, "DBCode"))));
            }
        } else if (name == "Enumerations") {
            for (DOMElement* e = FirstChildElement(section); e; e = NextSiblingElement(e)) {
                // Type names the field that the option belongs to: OptionsOfField finds the list
                // by looking up the field's Label under this key.
                const std::string type = GetAttribute(e, "Type");
                const bool canSetQuality = IsTrue(GetAttribute(e, "CanSetQuality"));
                const bool canCompress = IsTrue(GetAttribute(e, "CanCompress"));
                const std::string extraData = GetAttribute(e, "ExtraData");
                const std::string extension = GetAttribute(e, "Extension");
                const std::string label = GetAttribute(e, "Label");
                const std::string xmlValue = GetAttribute(e, "XMLValue");
                const int code = StringToInt(GetAttribute(e, "DBCode"));
                auto& options = m_optionsByFieldKey[type];
                if (!options)
                    options = new std::vector<EnumerationOption*>;
                options->push_back(new EnumerationOption(type, code, xmlValue, label, extension,
                                                         extraData, canCompress, canSetQuality));
            }
        }
    }
}

// Copies the current flags of each remembered entry into its element. Other attributes, such as
// View, UISupport and DBCode, keep the text they were read with.
void XercesDataElementManager::WriteFlags()
{
    for (auto& entry : m_metadataEntries) {
        SetAttribute(entry.first, "Active", FlagText(entry.second->IsActive()));
        SetAttribute(entry.first, "Export", FlagText(entry.second->GetExport()));
        SetAttribute(entry.first, "Search", FlagText(entry.second->IsSearch()));
    }
    for (auto& entry : m_languageEntries)
        SetAttribute(entry.first, "Active", FlagText(entry.second->IsActive()));
}

void XercesDataElementManager::Save()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    try {
        // The flags go into the document first, since the base class's Save is what writes that
        // document to the file.
        WriteFlags();
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    XercesDocumentStore::Save();
    // Reached only when the write succeeded. After a failure a set flag stays set, so the
    // destructor tries once more.
    m_modified = false;
}

// The list holds the categories only; their fields are reached through FieldsOfCategoryName.
const std::vector<FieldDefinition*>& XercesDataElementManager::Definitions()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return m_categories;
}

const std::vector<FieldDefinition*>* XercesDataElementManager::FieldsOfCategoryName(std::string category)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    auto it = m_fieldsByCategory.find(category);
    // A category that is defined but has no field entries also gives null, because its vector only
    // comes with the first field. Callers must test for it.
    return it == m_fieldsByCategory.end() ? nullptr : it->second;
}

const std::vector<FieldDefinition*>* XercesDataElementManager::FieldsOfCategory(const FieldDefinition* category)
{
    return FieldsOfCategoryName(category->GetCategory());
}

// Refills the active list and its count, but only after an invalidation. The caller must hold the
// mutex. With three languages of which the first and third are active, the list keeps those two in
// file order and the count becomes 2.
void XercesDataElementManager::RebuildActiveLanguages()
{
    if (!m_rebuildActive)
        return;
    m_activeLanguages.clear();
    for (LanguageDefinition* l : m_languages)
        if (l->IsActive())
            m_activeLanguages.push_back(l);
    m_activeLanguageCount = static_cast<int>(m_activeLanguages.size());
    m_rebuildActive = false;
}

const std::vector<LanguageDefinition*>& XercesDataElementManager::ActiveLanguages()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    RebuildActiveLanguages();
    // This is the live list, not a copy: the first request after InvalidateActiveLanguages clears
    // and refills it, which invalidates iterators a caller still holds.
    return m_activeLanguages;
}

int XercesDataElementManager::ActiveLanguageCount()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    RebuildActiveLanguages();
    return m_activeLanguageCount;
}

const std::vector<LanguageDefinition*>& XercesDataElementManager::Languages()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // Also the live list; AddLanguage appends to it and may move its storage.
    return m_languages;
}

void XercesDataElementManager::InvalidateActiveLanguages()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // Only marks the list as stale. Code that changes a language's active flag needs this call, or
    // ActiveLanguages and ActiveLanguageCount keep answering from the old state.
    m_rebuildActive = true;
}

const std::vector<CountryDefinition*>& XercesDataElementManager::Countries()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return m_countries;
}

const std::vector<EnumerationOption*>* XercesDataElementManager::OptionsOfFieldKey(std::string fieldKey)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    auto it = m_optionsByFieldKey.find(fieldKey);
    return it == m_optionsByFieldKey.end() ? nullptr : it->second;
}

const std::vector<EnumerationOption*>* XercesDataElementManager::OptionsOfField(const FieldDefinition* field)
{
    // The field's label serves as the key here, not its category or type.
    return OptionsOfFieldKey(field->GetLabel());
}

EnumerationOption* XercesDataElementManager::OptionByValue(std::string fieldKey, std::string xmlValue)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    auto it = m_optionsByFieldKey.find(fieldKey);
    if (it != m_optionsByFieldKey.end())
        for (EnumerationOption* o : *it->second)
            if (o->GetXMLValue() == xmlValue)
                return o;
    // An unknown field key and an unknown value end alike in the default option, so the result
    // cannot tell which of them was missing.
    return m_defaultOption.get();
}

EnumerationOption* XercesDataElementManager::OptionByCode(std::string fieldKey, int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    auto it = m_optionsByFieldKey.find(fieldKey);
    if (it != m_optionsByFieldKey.end())
        for (EnumerationOption* o : *it->second)
            if (o->GetDBCode() == dbCode)
                return o;
    // For code 0 without a matching option, the default returned here carries the requested code
    // too.
    return m_defaultOption.get();
}

EnumerationOption* XercesDataElementManager::OptionOfFieldByCode(const FieldDefinition* field, int dbCode)
{
    return OptionByCode(field->GetLabel(), dbCode);
}

FieldDefinition* XercesDataElementManager::CategoryByName(std::string category)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    for (FieldDefinition* c : m_categories)
        if (c->GetCategory() == category)
            return c;
    return m_defaultCategory.get();
}

CountryDefinition* XercesDataElementManager::CountryByIso(std::string iso)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // ISO codes are compared exactly, so "de" does not find an entry stored as "DE".
    for (CountryDefinition* c : m_countries)
        if (c->GetISO() == iso)
            return c;
    return m_defaultCountry.get();
}

CountryDefinition* XercesDataElementManager::CountryByCode(int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    for (CountryDefinition* c : m_countries)
        if (c->GetDBCode() == dbCode)
            return c;
    return m_defaultCountry.get();
}

LanguageDefinition* XercesDataElementManager::LanguageByLocale(std::string locale)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    for (LanguageDefinition* l : m_languages)
        if (l->GetLocale() == locale)
            return l;
    return m_defaultLanguage.get();
}

LanguageDefinition* XercesDataElementManager::LanguageByCode(int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    for (LanguageDefinition* l : m_languages)
        if (l->GetDBCode() == dbCode)
            return l;
    return m_defaultLanguage.get();
}

LanguageDefinition* XercesDataElementManager::LanguageForStoredCode(int dbCode)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    LanguageDefinition* defined = LanguageByCode(dbCode);
    if (defined->GetDBCode() == dbCode)
        return defined;
    std::unique_ptr<LanguageDefinition>& standIn = m_undefinedLanguages[dbCode];
    if (!standIn)
        standIn.reset(new LanguageDefinition(defined->GetLocale(), dbCode, false, "", false));
    return standIn.get();
}

FieldDefinition* XercesDataElementManager::FieldByKey(std::string category, std::string fieldKey)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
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

void XercesDataElementManager::SetModified()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // Nothing is written yet; the next Save does that, at the latest the one in the destructor.
    m_modified = true;
}

// Writes the file with a just appended entry; when that fails the entry is taken out again,
// so that document and definitions keep matching and a retry does not add it twice.
void XercesDataElementManager::SaveWithNewEntry(xercesc::DOMElement* entry)
{
    try {
        Save();
    } catch (...) {
        try {
            // removeChild returns the detached node, and release lets the document reclaim it. A
            // failure in this clean-up is swallowed, so that it cannot replace the error of the
            // save.
            entry->getParentNode()->removeChild(entry)->release();
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the exception from Save.
        throw;
    }
}

bool XercesDataElementManager::AddLanguage(int dbCode, std::string locale, bool uiSupport)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // Locale and code must both be new. A miss is recognised by the default's address rather than
    // its code, so the test also works for code 0.
    if (!IsStorableKey(locale) || LanguageByLocale(locale) != m_defaultLanguage.get() ||
        LanguageByCode(dbCode) != m_defaultLanguage.get())
        return false;
    xercesc::DOMElement* entry = nullptr;
    try {
        xercesc::DOMElement* section =
            FindChildElement(GetDocument()->getDocumentElement(), "Languages");
        // Without a Languages section nothing is added; the document stays as it was.
        if (!section)
            return false;
        entry = AppendElement(section, "Language");
        SetAttribute(entry, "Active", "false");
        SetAttribute(entry, "DBCode", IntToText(dbCode));
        SetAttribute(entry, "Locale", locale);
        SetAttribute(entry, "UISupport", FlagText(uiSupport));
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    // Saving comes before the definition is created, so a failed write leaves the language lists
    // untouched. The save also writes out any pending flag changes.
    SaveWithNewEntry(entry);
    // The new language starts inactive, matching the attribute written above, so the active list
    // stays correct without being invalidated.
    auto* def = new LanguageDefinition(locale, dbCode, uiSupport, "", false, this);
    m_languages.push_back(def);
    m_languageEntries.emplace_back(entry, def);
    return true;
}

bool XercesDataElementManager::AddCountry(int dbCode, std::string iso)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // The same rule as for languages: neither the ISO code nor the database code may be in use
    // already.
    if (!IsStorableKey(iso) || CountryByIso(iso) != m_defaultCountry.get() ||
        CountryByCode(dbCode) != m_defaultCountry.get())
        return false;
    xercesc::DOMElement* entry = nullptr;
    try {
        xercesc::DOMElement* section =
            FindChildElement(GetDocument()->getDocumentElement(), "Countries");
        if (!section)
            return false;
        entry = AppendElement(section, "Country");
        SetAttribute(entry, "DBCode", IntToText(dbCode));
        SetAttribute(entry, "ISO", iso);
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    // The file is written first here too; the country joins the list only once its entry has been
    // saved.
    SaveWithNewEntry(entry);
    m_countries.push_back(new CountryDefinition(iso, dbCode));
    return true;
}

} // namespace QN
