#ifndef QN_CORE_XERCES_XERCESELEMENTFILE_H
#define QN_CORE_XERCES_XERCESELEMENTFILE_H

#include "xml/XercesDocumentStore.h"

#include <string>
#include <vector>

namespace QN {

class Element;

// The element collections, QNElementCollection.xml in the working folder: named lists of
// elements that the user applies to pictures as templates. The root's children are
// ElementCollection elements (attribute Name, compared exactly) in the order they were added,
// each holding its elements as the element codec writes them. Every add or remove writes the
// whole file at once; nothing is written at exit.
class XercesElementFile : public XercesDocumentStore {
public:
    static constexpr const char* DefaultFileName = "QNElementCollection.xml";

    // The process-wide store, loaded on first use (a failed load is retried by the next call).
    static XercesElementFile& Instance();
    // Tests: drops the process-wide store; the next Instance() loads fileName afresh.
    static void ResetInstance(const std::string& fileName = DefaultFileName);

    // Loads the file; failures as XercesDocumentStore::Load (a missing or invalid file:
    // QNException 1 "Unknown exception!").
    explicit XercesElementFile(const std::string& fileName = DefaultFileName);
    ~XercesElementFile() override;

    // Appends a collection of the elements in list order and writes the file. No root:
    // QNCoreException 55; the name exists: 131 (the file is left unchanged). When writing
    // fails the collection is taken out of the document again, so document and file agree.
    virtual void AddCollection(const std::vector<Element*>& elements, const std::string& name);
    // False when no collection has the name; else replaces the list by new elements that the
    // caller owns (elements the list held before are not freed) and answers true.
    virtual bool GetCollection(std::vector<Element*>& elements, const std::string& name);
    // False (nothing written) when no collection has the name; else removes it, writes the
    // file and answers true. A failed write puts the collection back in its place.
    virtual bool RemoveCollection(const std::string& name);
    // The Name of every collection in document order ("" for one without the attribute).
    virtual std::vector<std::string> GetCollectionNames();
    // Reads the file into the document, replacing the one in memory.
    virtual void Load();
    // Writes the document to the file (atomically).
    virtual void Save();

    bool HasCollection(const std::string& name);

private:
    xercesc::DOMElement* FindCollection(const std::string& name);
};

} // namespace QN

using QN::XercesElementFile;

#endif
