/*
 * Keeps named searches as child elements of an XML document's root and converts them to and from
 * Search objects. AddSearch goes through BuildSearchElement, WriteSearchTerm and ValueToText;
 * GetSearch takes the way back through ReadSearchTerms and ValueFromText, with the element's tag
 * telling the kind of search. AddSearch and RemoveSearch save at once and undo their change to the
 * document when the save throws, so that document and file stay in step. They call other methods
 * that lock the same mutex, which is why it has to be recursive.
 */
#include "xml/XercesSearchFile.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/values/NumberText.h"
#include "model/exceptions/QNException.h"
#include "model/search/Search.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesStoreSlot.h"

#include <xercesc/dom/DOM.hpp>

#include <charconv>
#include <cmath>

namespace QN {

using namespace xercesc;

namespace {

XercesStoreSlot<XercesSearchFile>& Slot()
{
    static XercesStoreSlot<XercesSearchFile> slot(XercesSearchFile::DefaultFileName);
    return slot;
}

// The category and field pairs that a simple search looks in, per word.
const char* const kSimpleSearchFields[7][2] = {
    {"Person", "MetadataPersonTitle"},      {"Person", "MetadataPersonName"},
    {"Person", "MetadataPersonSeen"},       {"Event", "MetadataEventSeen"},
    {"Other", "MetadataOtherSeen"},         {"Location", "MetadataLocationSeen"},
    {"Comment", "MetadataCommentCommentText"}};

std::string RealToText(double value)
{
    // Shortest text that reads back as the same double.
    char buf[64];
    // to_chars writes no terminating zero, so the length comes from r.ptr. It also ignores the
    // locale: 0.5 gives "0.5" even where the decimal mark is a comma.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

} // namespace

XercesSearchFile& XercesSearchFile::Instance()
{
    return Slot().Get();
}

void XercesSearchFile::ResetInstance(const std::string& fileName)
{
    Slot().Reset(fileName);
}

XercesSearchFile::XercesSearchFile(const std::string& fileName)
    : XercesDocumentStore(fileName, SourceName(__FILE__), XercesStoreOptions())
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    Load();
}

XercesSearchFile::~XercesSearchFile() = default;

void XercesSearchFile::Load()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    XercesDocumentStore::Load();
    if (!GetDocument())
        QN_THROW_CORE(51, "Missing search file");
}

void XercesSearchFile::Save()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    XercesDocumentStore::Save();
}

// The name becomes the element's tag. An unlisted type gives "InvalidSearchType", which
// SearchKindFromName answers with -1, so GetSearch returns false for such an element.
std::string XercesSearchFile::SearchKindName(int searchType)
{
    switch (searchType) {
    case Search::SimpleSearch: return "SimpleSearch";
    case Search::SearchById: return "SearchById";
    case Search::AdvancedSearch: return "AdvancedSearch";
    default: return "InvalidSearchType";
    }
}

int XercesSearchFile::SearchKindFromName(const std::string& name)
{
    if (name == "SimpleSearch")
        return Search::SimpleSearch;
    if (name == "SearchById")
        return Search::SearchById;
    if (name == "AdvancedSearch")
        return Search::AdvancedSearch;
    return -1;
}

// Adds seven terms for the word, one per entry of kSimpleSearchFields, so two words make fourteen.
// BuildSearchElement gets the words back from the MetadataPersonTitle terms alone; that field must
// therefore stay in the table exactly once, or saved searches lose or repeat words.
void XercesSearchFile::AddSimpleSearchWord(Search* search, const std::string& word)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    for (const auto& pair : kSimpleSearchFields) {
        SearchTerm term;
        term.SetCategory(definitions.CategoryByName(pair[0]));
        term.SetField(definitions.FieldByKey(pair[0], pair[1]));
        term.SetValueType("String");
        term.SetCondition(SearchTerm::Contains);
        term.SetStringValue(word);
        search->AddTerm(term);
    }
}

// A negative bound means no limit on that side and adds no term: 10 and -1 give the single
// condition "at least 10", -1 and -1 give none. Zero is a real bound.
void XercesSearchFile::AddIdRangeTerms(Search* search, int idFrom, int idTo)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    FieldDefinition* category = definitions.CategoryByName("Technical");
    FieldDefinition* field = definitions.FieldByKey("Technical", "MetadataTechnicalId");
    SearchTerm term;
    term.SetCategory(category);
    term.SetField(field);
    term.SetValueType(field->GetFieldType());
    if (idFrom >= 0) {
        term.SetCondition(SearchTerm::IsMoreThanOrEqualTo);
        term.SetIntValue(idFrom);
        search->AddTerm(term);
    }
    if (idTo >= 0) {
        term.SetCondition(SearchTerm::IsLessThanOrEqualTo);
        term.SetIntValue(idTo);
        search->AddTerm(term);
    }
}

// Value texts: String and Group the text; Integer decimal; Date "YYYY-MM-DD" and Time
// "HH:MM:SS" with 9999/99 for unknown parts; Enumeration the option's XMLValue, Language the
// locale, Country the ISO code (the defaults' "NotSet", "xx", "XX" for codes without an
// entry); Real the shortest decimal that reads back as the same number; Boolean "true" or
// "false". Any other type: the empty text.
std::string XercesSearchFile::ValueToText(const SearchTerm& term, const std::string& valueType)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    if (valueType == "String" || valueType == "Group")
        return term.GetStringValue();
    if (valueType == "Integer")
        return IntToText(term.GetIntValue());
    if (valueType == "Date")
        return term.GetDateTimeValue().GetDateFixedText();
    if (valueType == "Time")
        return term.GetDateTimeValue().GetTimeFixedText();
    if (valueType == "Enumeration") {
        const std::string key = term.GetField() ? term.GetField()->GetLabel() : std::string();
        return definitions.OptionByCode(key, term.GetIntValue())->GetXMLValue();
    }
    if (valueType == "Language")
        return definitions.LanguageByCode(term.GetIntValue())->GetLocale();
    if (valueType == "Country")
        return definitions.CountryByCode(term.GetIntValue())->GetISO();
    if (valueType == "Real")
        return RealToText(term.GetRealValue());
    if (valueType == "Boolean")
        return term.GetBoolValue() ? "true" : "false";
    return std::string();
}

// The reverse of ValueToText. A Real or Boolean stored empty (files written before these were
// kept) leaves the term's initial value; an Integer or Real that is not a number fails with
// QN::BadCast, as does a Boolean other than "true", "false", "1" or "0".
void XercesSearchFile::ValueFromText(SearchTerm& term, const std::string& valueType,
                                     const std::string& fieldKey, const std::string& text)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    if (valueType == "String" || valueType == "Group") {
        term.SetStringValue(text);
    } else if (valueType == "Integer") {
        term.SetIntValue(StringToInt(text));
    } else if (valueType == "Date") {
        // A date term has no time of day, so the hour, minute and second are set to Unknown
        // whatever the constructor made of the filler text. The Time branch does the same with
        // year, month and day.
        DateTime value(text, "99:99:99");
        value.SetHour(DateTime::Unknown);
        value.SetMinute(DateTime::Unknown);
        value.SetSecond(DateTime::Unknown);
        term.SetDateTimeValue(value);
    } else if (valueType == "Time") {
        DateTime value("9999-99-99", text);
        value.SetYear(DateTime::Unknown);
        value.SetMonth(DateTime::Unknown);
        value.SetDay(DateTime::Unknown);
        term.SetDateTimeValue(value);
    } else if (valueType == "Enumeration") {
        term.SetIntValue(definitions.OptionByValue(fieldKey, text)->GetDBCode());
    } else if (valueType == "Language") {
        term.SetIntValue(definitions.LanguageByLocale(text)->GetDBCode());
    } else if (valueType == "Country") {
        term.SetIntValue(definitions.CountryByIso(text)->GetDBCode());
    } else if (valueType == "Real") {
        if (!text.empty()) {
            const double value = StringToDouble(text);
            // An infinity or NaN is refused in the same way as text that is no number.
            if (!std::isfinite(value))
                throw BadCast();
            term.SetRealValue(value);
        }
    } else if (valueType == "Boolean") {
        if (text == "true" || text == "1")
            term.SetBoolValue(true);
        else if (text == "false" || text == "0" || text.empty())
            term.SetBoolValue(false);
        else
            throw BadCast();
    }
}

// Compares the Name attribute and not the tag, so two searches of different kinds cannot share a
// name. Returns the first match in document order, or null. Takes no lock: the callers hold it for
// as long as they use the pointer.
DOMElement* XercesSearchFile::FindSearchElement(const std::string& name)
{
    DOMDocument* document = GetDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    for (DOMElement* e = FirstChildElement(root); e; e = NextSiblingElement(e)) {
        if (GetAttribute(e, "Name") == name)
            return e;
    }
    return nullptr;
}

bool XercesSearchFile::SearchExists(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return FindSearchElement(name) != nullptr;
}

// Appends one SearchTerm element with five text children. A term without a category or field is
// written with the default one. The value type is taken from the field, not from the term, and
// decides which of the term's values ValueToText picks.
void XercesSearchFile::WriteSearchTerm(DOMElement* searchElement, const SearchTerm& term)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    const FieldDefinition* category =
        term.GetCategory() ? term.GetCategory() : definitions.DefaultCategory();
    const FieldDefinition* field = term.GetField() ? term.GetField() : definitions.DefaultField();
    const std::string valueType = field->GetFieldType();
    // Every text first, so that a refused condition leaves nothing half built.
    const std::string texts[5] = {category->GetCategory(), field->GetLabel(),
                                  XercesLabelFile::Instance().GetConditionName(term.GetCondition()),
                                  valueType, ValueToText(term, valueType)};
    // Paired with texts by index. ReadSearchTerms looks the children up by these names, so both
    // places must change together.
    const char* const names[5] = {"Category", "Field", "Condition", "ValueType", "SearchString"};
    DOMElement* termElement = AppendElement(searchElement, "SearchTerm");
    for (int i = 0; i < 5; ++i)
        SetElementText(AppendElement(termElement, names[i]), texts[i]);
}

// Returns an element that belongs to the document but has no parent yet; the caller has to attach
// it. What goes into it depends on the type: the words, an id range or the complete terms.
DOMElement* XercesSearchFile::BuildSearchElement(const Search* search, const std::string& name)
{
    const int type = search->GetSearchType();
    DOMElement* element =
        GetDocument()->createElement(GetTranscoder().ToXmlString(SearchKindName(type)));
    try {
        SetAttribute(element, "Name", name);
        const std::vector<SearchTerm> terms = search->GetTerms();
        if (type == Search::SimpleSearch) {
            std::string words;
            for (const SearchTerm& term : terms) {
                // Each word stands in seven terms, so taking one field alone yields it once. The
                // terms for "Anna" and "Berg" give the SearchString "Anna Berg", which GetSearch
                // splits again at the blank.
                if (term.GetField() && term.GetField()->GetLabel() == "MetadataPersonTitle") {
                    if (!words.empty())
                        words += ' ';
                    words += term.GetStringValue();
                }
            }
            SetAttribute(element, "SearchString", words);
        } else if (type == Search::SearchById) {
            // -1 stands for a bound without a term. A search with only "at least 10" is stored as
            // IdFrom 10 and IdTo -1, from which AddIdRangeTerms makes the same single term. If a
            // condition occurs twice, the last one counts.
            int from = -1, to = -1;
            for (const SearchTerm& term : terms) {
                if (term.GetCondition() == SearchTerm::IsMoreThanOrEqualTo)
                    from = term.GetIntValue();
                else if (term.GetCondition() == SearchTerm::IsLessThanOrEqualTo)
                    to = term.GetIntValue();
            }
            SetAttribute(element, "IdFrom", IntToText(from < 0 ? -1 : from));
            SetAttribute(element, "IdTo", IntToText(to < 0 ? -1 : to));
        } else if (type == Search::AdvancedSearch) {
            SetAttribute(element, "InclusionType", search->GetMatchAll() ? "All" : "Any");
            for (const SearchTerm& term : terms)
                WriteSearchTerm(element, term);
        }
    } catch (...) {
        // The element is not in the tree yet and the caller never gets it, so it has to be
        // released here; otherwise its memory would stay in use as long as the document.
        element->release();
        throw;
    }
    return element;
}

// The checks come first and change nothing: a missing root raises 54, a name already in use 130, a
// text that XML cannot hold 40. Only then is the element built, attached and saved.
void XercesSearchFile::AddSearch(const Search* search, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DOMDocument* document = GetDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root)
        QN_THROW_CORE(54, "Missing root node for base file");
    if (SearchExists(name))
        QN_THROW_CORE(130, "Search already exists");
    // A text that XML cannot hold would make the save fail with the serializer's own words:
    // it is refused here, naming the file and the reason.
    std::string problem = XmlTextProblem(name);
    // Keeps the first problem found, the name's before any term's. The string value is checked for
    // every term, whatever its value type.
    for (const SearchTerm& term : search->GetTerms()) {
        if (problem.empty())
            problem = XmlTextProblem(term.GetStringValue());
    }
    if (!problem.empty())
        QN_THROW_CORE(40, ("The search \"" + name + "\" cannot be stored in " + GetFileName() +
                           ": " + problem)
                              .c_str());

    DOMElement* element = nullptr;
    try {
        element = BuildSearchElement(search, name);
        root->appendChild(element);
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    try {
        Save();
    } catch (...) {
        // The file did not take the search: neither does the document.
        root->removeChild(element)->release();
        throw;
    }
}

std::string XercesSearchFile::ChildText(DOMElement* parent, const std::string& name)
{
    return GetElementText(FindChildElement(parent, name));
}

// Takes every child element as a term, whatever its tag, and adds it as soon as it is read, so an
// exception on a later one leaves the earlier ones in search. The value type comes from the
// document here, not from the field, and picks the branch in ValueFromText.
void XercesSearchFile::ReadSearchTerms(DOMElement* searchElement, Search* search)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    for (DOMElement* termElement = FirstChildElement(searchElement); termElement;
         termElement = NextSiblingElement(termElement)) {
        const std::string category = ChildText(termElement, "Category");
        const std::string field = ChildText(termElement, "Field");
        const std::string valueType = ChildText(termElement, "ValueType");
        SearchTerm term;
        term.SetCategory(definitions.CategoryByName(category));
        term.SetField(definitions.FieldByKey(category, field));
        term.SetCondition(labels.GetConditionCode(ChildText(termElement, "Condition")));
        term.SetValueType(valueType);
        ValueFromText(term, valueType, field, ChildText(termElement, "SearchString"));
        search->AddTerm(term);
    }
}

// Returns false, with search untouched, when no element has the name or its tag is no known kind.
// Terms are added and earlier ones are not cleared here, so pass a Search without terms.
bool XercesSearchFile::GetSearch(Search* search, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DOMElement* element = FindSearchElement(name);
    if (!element)
        return false;
    const int type = SearchKindFromName(GetTranscoder().ToString(element->getTagName()));
    if (type < 0)
        return false;

    if (type == Search::SimpleSearch) {
        search->SetSearchType(type);
        search->SetMatchAll(false);
        const std::string text = GetAttribute(element, "SearchString");
        std::size_t start = 0;
        // Splits at blanks and skips empty pieces. For "Anna  Berg" with two blanks, start 0 finds
        // end 4 and adds "Anna", start 5 finds end 5 and adds nothing, start 6 runs to the end at
        // 10 and adds "Berg"; start 11 then ends the loop. An empty text adds no word.
        while (start <= text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                AddSimpleSearchWord(search, text.substr(start, end - start));
            start = end + 1;
        }
    } else if (type == Search::SearchById) {
        // Both numbers are parsed before search is touched, so a text that is no number throws and
        // leaves it as it was.
        const int from = StringToInt(GetAttribute(element, "IdFrom"));
        const int to = StringToInt(GetAttribute(element, "IdTo"));
        search->SetSearchType(type);
        search->SetMatchAll(true);
        AddIdRangeTerms(search, from, to);
    } else {
        search->SetSearchType(type);
        search->SetMatchAll(GetAttribute(element, "InclusionType") == "All");
        ReadSearchTerms(element, search);
    }
    return true;
}

bool XercesSearchFile::RemoveSearch(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DOMElement* element = FindSearchElement(name);
    if (!element)
        return false;
    DOMNode* root = element->getParentNode();
    // Remembered before the removal, because a removed node has no sibling. It is null for the
    // last child, and insertBefore with null appends, so a failed save puts the element back in
    // its old place either way.
    DOMNode* next = element->getNextSibling();
    root->removeChild(element);
    try {
        Save();
    } catch (...) {
        root->insertBefore(element, next);
        throw;
    }
    // Released only after the save has succeeded, since the rollback above still needs the node.
    element->release();
    return true;
}

// Lists the names in document order and does not look at the tags, so a listed name can still make
// GetSearch return false when its element is of no known kind.
std::vector<std::string> XercesSearchFile::GetSearchNames()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    std::vector<std::string> names;
    DOMDocument* document = GetDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    for (DOMElement* e = FirstChildElement(root); e; e = NextSiblingElement(e))
        names.push_back(GetAttribute(e, "Name"));
    return names;
}

} // namespace QN
