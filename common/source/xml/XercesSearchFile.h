#ifndef QN_CORE_XERCES_XERCESSEARCHFILE_H
#define QN_CORE_XERCES_XERCESSEARCHFILE_H

#include "xml/XercesDocumentStore.h"

#include <string>
#include <vector>

namespace QN {

class Search;
class SearchTerm;

// The saved searches, QNSearch.xml in the working folder. A search is kept in the terms the
// user gave it: a simple search as its words (SimpleSearch, attribute SearchString), a search
// by id as its bounds (SearchById, IdFrom and IdTo, -1 for an absent bound), an advanced
// search as its conditions (AdvancedSearch, InclusionType "All" or "Any", one SearchTerm per
// condition with Category, Field, Condition, ValueType and SearchString written as names and
// texts). Names are unique and compared exactly. Every add or remove writes the file at once.
class XercesSearchFile : public XercesDocumentStore {
public:
    static constexpr const char* DefaultFileName = "QNSearch.xml";

    // The process-wide store, loaded on first use (a failed load is retried by the next call).
    static XercesSearchFile& Instance();
    // Tests: drops the process-wide store; the next Instance() loads fileName afresh.
    static void ResetInstance(const std::string& fileName = DefaultFileName);

    // Loads the file; failures as XercesDocumentStore::Load (missing or invalid file:
    // QNException 1 "Unknown exception!").
    explicit XercesSearchFile(const std::string& fileName = DefaultFileName);
    ~XercesSearchFile() override;

    // Appends the search under the name and writes the file. No root: QNCoreException 54;
    // the name exists: 130; a condition outside 0-11: 81 (in each case the file is left
    // unchanged). When writing fails the search is taken out of the document again.
    virtual void AddSearch(const Search* search, const std::string& name);
    // Fills the search from the stored one: false (search untouched) when the name is absent
    // or its element is none of the three kinds. A condition name that is none of the twelve:
    // 81; a bound, Integer or Real value that is not a number: QN::BadCast; the terms read
    // before the failure stay in the search. Unknown categories, fields, options, locales and
    // country codes give the data-element defaults.
    virtual bool GetSearch(Search* search, const std::string& name);
    // False (nothing written) when the name is absent; else removes it, writes the file and
    // answers true. A failed write puts the search back in its place.
    virtual bool RemoveSearch(const std::string& name);
    // The Name of every stored search in document order.
    virtual std::vector<std::string> GetSearchNames();
    // Reads the file into the document (QNCoreException 51 when the parse yields none).
    virtual void Load();
    // Writes the document to the file (atomically).
    virtual void Save();

    bool SearchExists(const std::string& name);

    // "SimpleSearch", "SearchById", "AdvancedSearch"; "InvalidSearchType" for any other type.
    static std::string SearchKindName(int searchType);
    // 0, 1, 2 for the three names; -1 for any other.
    static int SearchKindFromName(const std::string& name);

    // The seven Contains terms of one word of a simple search (person title, name and seen;
    // event, other and location seen; comment text), in that order.
    static void AddSimpleSearchWord(Search* search, const std::string& word);
    // The terms of a search by id: IsMoreThanOrEqualTo idFrom when idFrom >= 0, then
    // IsLessThanOrEqualTo idTo when idTo >= 0, on the picture id.
    static void AddIdRangeTerms(Search* search, int idFrom, int idTo);

    // The text form of a term's value by value type, and back (see the .cpp).
    static std::string ValueToText(const SearchTerm& term, const std::string& valueType);
    static void ValueFromText(SearchTerm& term, const std::string& valueType,
                              const std::string& fieldKey, const std::string& text);

private:
    xercesc::DOMElement* FindSearchElement(const std::string& name);
    xercesc::DOMElement* BuildSearchElement(const Search* search, const std::string& name);
    void WriteSearchTerm(xercesc::DOMElement* searchElement, const SearchTerm& term);
    void ReadSearchTerms(xercesc::DOMElement* searchElement, Search* search);
    std::string ChildText(xercesc::DOMElement* parent, const std::string& name);
};

} // namespace QN

using QN::XercesSearchFile;

#endif
