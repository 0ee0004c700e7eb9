#ifndef QN_CORE_XERCES_XERCESDOCUMENTSTORE_H
#define QN_CORE_XERCES_XERCESDOCUMENTSTORE_H

// Shared plumbing of the XML stores (configuration, user, label, data-element, saved-search and
// element-collection files).
//
// How a store uses it:
//   class XercesSearchFile : public XercesDocumentStore {
//       XercesSearchFile(const std::string& fileName)
//           : XercesDocumentStore(fileName, SourceName(__FILE__), XercesStoreOptions())
//       {
//           std::lock_guard<std::recursive_mutex> lock(GetMutex());
//           Load();                       // parse + validate; failures raise (see Load)
//           ... read GetDocument() ...
//       }
//   };
// - Every public operation of the store locks GetMutex() (recursive) for its whole run, reads
//   and changes GetDocument() (the working copy) and converts texts with GetTranscoder() or
//   the helpers below.
// - Save() writes the document atomically (temporary file in the same folder, then rename);
//   a failed save leaves the old file untouched. Stores save explicitly; a destructor must not
//   throw (catch, then log with DebugOutput).
// - Operations that call the DOM outside Load/Save wrap it as
//       try { ... } catch (...) { RethrowMapped(__LINE__); }
//   which maps XMLException to QNXercesException 35, DOMException to 36 (ThrowDomException),
//   lets the QNException family through unchanged and turns anything else into QNException 1
//   "Unknown exception!".
// - The process-wide object and the test reset live in XercesStoreSlot.h.

#include "xml/XercesErrorHandler.h"
#include "xml/XercesTranscoder.h"

#include <xercesc/util/XercesDefs.hpp>

#include <memory>
#include <mutex>
#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMImplementation;
class DOMLSParser;
class DOMLSSerializer;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace QN {

struct XercesStoreOptions {
    // False for a read-only store: no serializer is made and Save() is refused.
    bool writer = true;
    // Serializer leaves out attributes that only carry a default of the grammar (false for
    // the data-element file, which writes them out).
    bool discardDefaultContent = true;
    // False: comments are not put into the document (label file).
    bool keepComments = true;
};

class XercesDocumentStore {
public:
    virtual ~XercesDocumentStore();
    XercesDocumentStore(const XercesDocumentStore&) = delete;
    XercesDocumentStore& operator=(const XercesDocumentStore&) = delete;

    // The file as given to the constructor (relative names are taken from the working folder).
    const std::string& GetFileName() const { return m_fileName; }

    // Empty when the UTF-8 text can stand in an XML 1.0 document; otherwise what stands in
    // the way (malformed UTF-8, or a character such as a control character that XML 1.0
    // cannot hold, with its position). A serializer refuses the whole document for one such
    // character, so setters check their values first.
    static std::string XmlTextProblem(const std::string& utf8);

protected:
    // Starts the XML library when needed, makes the transcoder (35 when refused), the parser
    // (validation, namespaces, datatype normalisation, XML Schema on; white space in element
    // content dropped; the store owns parsed documents), the serializer (pretty print) and the
    // error handler. sourceName is the store's own, e.g. SourceName(__FILE__); failures of
    // Load and Save carry it. Loads nothing.
    XercesDocumentStore(const std::string& fileName, const std::string& sourceName,
                        const XercesStoreOptions& options);

    // Parses and validates the file (it names its XSD with xsi:noNamespaceSchemaLocation) and
    // makes it the document, releasing the previous one. Failures: XMLException -> 35 with the
    // library's message; DOMException -> 36; every diagnostic (warning included), a missing or
    // malformed file -> QNException 1 "Unknown exception!" after the handler's debug line
    // ("Fatal: ..." for a missing file). The old document stays when the load fails.
    void Load();
    // Writes the document to a temporary file in the file's folder, checks that every byte
    // reached it (each write, the flush to the disk, the close, the size), then renames it over
    // the file. Failures raise QNXmlSaveException (QNException 1 "Unknown exception!" that
    // names the file and the reason) after a "Fatal: " debug line; the old file is left as it
    // was and no temporary file stays behind.
    void Save();
    // Drops the document and the parser (read-only stores done with their file).
    void ReleaseParser();

    xercesc::DOMDocument* GetDocument() const { return m_document; }
    XercesTranscoder& GetTranscoder() { return *m_transcoder; }
    std::recursive_mutex& GetMutex() const { return m_mutex; }
    const std::string& GetSourceName() const { return m_sourceName; }

    // Inside a catch (...): maps the exception in flight as described above. Never returns.
    [[noreturn]] void RethrowMapped(int line) const;
    // QNException 1 "Unknown exception!" with the store's source and the given line.
    [[noreturn]] void ThrowUnknown(int line) const;
    // QNXmlSaveException for the store's file with that reason, after a debug line.
    [[noreturn]] void ThrowSaveFailure(int line, const std::string& reason) const;

    // DOM helpers. Element names and attribute names are UTF-8 (ASCII in practice).
    static xercesc::DOMElement* FirstChildElement(const xercesc::DOMNode* parent);
    static xercesc::DOMElement* NextSiblingElement(const xercesc::DOMNode* node);
    // First element of that name below `under` (any depth, document order), or null.
    xercesc::DOMElement* FindElement(const xercesc::DOMNode* under, const std::string& name);
    // First child element of that name, or null.
    xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* parent, const std::string& name);
    // Attribute value in UTF-8 ("" when absent); HasAttribute tells the two apart.
    std::string GetAttribute(const xercesc::DOMElement* element, const std::string& name);
    bool HasAttribute(const xercesc::DOMElement* element, const std::string& name);
    void SetAttribute(xercesc::DOMElement* element, const std::string& name,
                      const std::string& value);
    // Text of an element: its text and CDATA children joined; comments and other nodes are
    // skipped, so a comment is never taken for the value.
    std::string GetElementText(const xercesc::DOMElement* element);
    // Makes the first text child hold value and removes the other text children; appends a
    // text node when there is none. Comments stay where they are.
    void SetElementText(xercesc::DOMElement* element, const std::string& value);
    // New element with that name, appended as the last child of parent.
    xercesc::DOMElement* AppendElement(xercesc::DOMNode* parent, const std::string& name);

private:
    std::string m_fileName;
    std::string m_sourceName;
    XercesStoreOptions m_options;
    std::unique_ptr<XercesTranscoder> m_transcoder;
    xercesc::DOMImplementation* m_implementation;
    xercesc::DOMLSParser* m_parser;
    xercesc::DOMLSSerializer* m_serializer;
    xercesc::DOMDocument* m_document;
    std::unique_ptr<XercesErrorHandler> m_handler;
    mutable std::recursive_mutex m_mutex;
};

} // namespace QN

using QN::XercesDocumentStore;
using QN::XercesStoreOptions;

#endif
