/*
 * Stores named element collections as children of one XML root, on top of the generic document
 * store. Each public operation locks the store's mutex, then finds or builds a collection element
 * in the DOM. Adding and removing change the document first and save the whole file at once; if
 * the save throws, the change is undone so that memory and file still agree. The element codec
 * converts between Element objects and XML, and a slot object holds the process-wide instance.
 */
#include "xml/XercesElementFile.h"

#include "model/exceptions/DebugSink.h"
#include "model/elements/Element.h"
#include "model/exceptions/QNException.h"
#include "xml/ElementXmlCodec.h"
#include "xml/XercesStoreSlot.h"

#include <xercesc/dom/DOM.hpp>

namespace QN {

using namespace xercesc;

namespace {
XercesStoreSlot<XercesElementFile>& Slot()
{
    // Created on the first call, and the language makes that safe when several threads arrive
    // together. The slot is given just the file name here.
    static XercesStoreSlot<XercesElementFile> slot(XercesElementFile::DefaultFileName);
    return slot;
}
} // namespace

XercesElementFile& XercesElementFile::Instance()
{
    return Slot().Get();
}

void XercesElementFile::ResetInstance(const std::string& fileName)
{
    Slot().Reset(fileName);
}

XercesElementFile::XercesElementFile(const std::string& fileName)
    : XercesDocumentStore(fileName, SourceName(__FILE__), XercesStoreOptions())
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // During construction this runs the Load() of this class, even when a derived class overrides
    // it.
    Load();
}

XercesElementFile::~XercesElementFile() = default;

void XercesElementFile::Load()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    XercesDocumentStore::Load();
}

void XercesElementFile::Save()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    XercesDocumentStore::Save();
}

// The caller must hold the mutex, and the result is valid only until that collection is removed or
// the document reloaded. The first match wins if a name occurs twice. A child without the
// attribute reads as "", so an empty name finds it.
DOMElement* XercesElementFile::FindCollection(const std::string& name)
{
    DOMDocument* document = GetDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    for (DOMElement* c = FirstChildElement(root); c; c = NextSiblingElement(c)) {
        if (GetAttribute(c, "Name") == name)
            return c;
    }
    return nullptr;
}

bool XercesElementFile::HasCollection(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return FindCollection(name) != nullptr;
}

void XercesElementFile::AddCollection(const std::vector<Element*>& elements,
                                      const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DebugOutput("Saving element collection " + name + "\n");
    DOMDocument* document = GetDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root)
        QN_THROW_CORE(55, "Missing root node for element collection file");
    // A name or text that XML cannot hold would make the save fail with the serializer's own
    // words: it is refused here, naming the file and the reason, before the name is looked up
    // (an overwrite removes the old collection only once the new one can be stored).
    auto refuse = [this, &name](const std::string& problem) {
        QN_THROW_CORE(40, ("The element collection \"" + name + "\" cannot be stored in " +
                           GetFileName() + ": " + problem)
                              .c_str());
    };
    const std::string problem = XmlTextProblem(name);
    if (!problem.empty())
        refuse(problem);

    DOMElement* collection = nullptr;
    // The collection is built completely before it is attached to the root, so a failure in the
    // codec leaves the document as it was.
    try {
        collection = document->createElement(GetTranscoder().ToXmlString("ElementCollection"));
        SetAttribute(collection, "Name", name);
        ElementXmlCodec::Instance().WriteElements(document, collection, elements);
    } catch (const QNCoreException& e) {
        if (collection)
            collection->release();
        // A text the codec rejects is raised again as code 40 with the collection and file named;
        // other core errors pass unchanged.
        if (e.GetCode() == ElementXmlCodec::TextProblemCode)
            refuse(e.GetMessage());
        throw;
    } catch (...) {
        if (collection)
            collection->release();
        RethrowMapped(__LINE__);
    }
    // Checked while the lock is still held, so no other thread can add the same name between this
    // test and the append.
    if (HasCollection(name)) {
        collection->release();
        QN_THROW_CORE(131, "Element collection already exists");
    }
    root->appendChild(collection);
    try {
        Save();
    } catch (...) {
        // The file did not take the collection: neither does the document.
        root->removeChild(collection)->release();
        throw;
    }
}

bool XercesElementFile::GetCollection(std::vector<Element*>& elements, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DOMElement* collection = FindCollection(name);
    if (!collection)
        return false;
    try {
        // The caller's list is assigned only once reading has succeeded; if the codec throws, it
        // keeps its old contents.
        elements = ElementXmlCodec::Instance().ReadElements(collection);
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    return true;
}

bool XercesElementFile::RemoveCollection(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DOMElement* collection = FindCollection(name);
    if (!collection)
        return false;
    DOMNode* root = collection->getParentNode();
    // Remembered before the removal so that a failed save can restore the order. Removing B from
    // A, B, C notes C, and B goes back in front of it. For the last child this is null, and
    // insertBefore() then appends.
    DOMNode* next = collection->getNextSibling();
    root->removeChild(collection);
    try {
        Save();
    } catch (...) {
        root->insertBefore(collection, next);
        throw;
    }
    // Released only after the save has succeeded, because the rollback above still needs the
    // element.
    collection->release();
    return true;
}

std::vector<std::string> XercesElementFile::GetCollectionNames()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    std::vector<std::string> names;
    DOMDocument* document = GetDocument();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    for (DOMElement* c = FirstChildElement(root); c; c = NextSiblingElement(c))
        names.push_back(GetAttribute(c, "Name"));
    return names;
}

} // namespace QN
