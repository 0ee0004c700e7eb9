/*
 * Keeps one XML file as a Xerces DOM document: it sets up the parser and serializer, loads with
 * validation, saves by replacing the file, and offers helpers to walk and change elements. Parser
 * and serializer report to one shared error handler, so Load and Save reset it before they run and
 * ask it afterwards whether anything went wrong. Load swaps in the new document only after a parse
 * without diagnostics, and Save goes through memory and a temporary file. Both lock the recursive
 * mutex themselves, while the DOM helpers take no lock and rely on the caller holding it.
 */
#include "xml/XercesDocumentStore.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "model/values/XmlSafeText.h"
#include "xml/QNXercesException.h"
#include "xml/QNXmlLoadException.h"
#include "xml/QNXmlSaveException.h"
#include "xml/XercesPlatform.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QN {

namespace fs = std::filesystem;
using namespace xercesc;

namespace {

// Turns library text into ASCII without a transcoder: each UTF-16 unit from 0x80 up becomes one
// '?', so a surrogate pair gives two. Null gives an empty string.
std::string LibraryMessage(const XMLCh* msg)
{
    std::string out;
    if (msg) {
        for (const XMLCh* p = msg; *p; ++p)
            out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    }
    return out;
}

std::string LibraryMessage(const XMLException& e)
{
    return LibraryMessage(e.getMessage());
}

// Sets a parser or serializer parameter when the object says it can take that value.
void SetIfPossible(DOMConfiguration* config, const XMLCh* name, bool value)
{
    if (config->canSetParameter(name, value))
        config->setParameter(name, value);
}

} // namespace

XercesDocumentStore::XercesDocumentStore(const std::string& fileName,
                                         const std::string& sourceName,
                                         const XercesStoreOptions& options)
    : m_fileName(fileName), m_sourceName(sourceName), m_options(options),
      m_implementation(nullptr), m_parser(nullptr), m_serializer(nullptr), m_document(nullptr)
{
    InitializeXmlPlatform();
    // Made outside the try block, so an exception from here leaves the constructor unmapped; there
    // is no parser or serializer to release yet.
    m_transcoder = std::make_unique<XercesTranscoder>();
    try {
        static const XMLCh ls[] = {chLatin_L, chLatin_S, chNull};
        m_implementation = DOMImplementationRegistry::getDOMImplementation(ls);
        if (!m_implementation)
            ThrowUnknown(__LINE__);
        m_parser = m_implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
        // For a read-only store m_serializer stays null, and Save() refuses on that null.
        if (m_options.writer)
            m_serializer = m_implementation->createLSSerializer();

        if (m_serializer) {
            DOMConfiguration* w = m_serializer->getDomConfig();
            SetIfPossible(w, XMLUni::fgDOMWRTDiscardDefaultContent, m_options.discardDefaultContent);
            SetIfPossible(w, XMLUni::fgDOMWRTFormatPrettyPrint, true);
            // Plain indentation, without the blank lines Xerces adds around top-level nodes.
            SetIfPossible(w, XMLUni::fgDOMWRTXercesPrettyPrint, false);
        }

        DOMConfiguration* p = m_parser->getDomConfig();
        SetIfPossible(p, XMLUni::fgDOMValidate, true);
        SetIfPossible(p, XMLUni::fgDOMNamespaces, true);
        SetIfPossible(p, XMLUni::fgDOMDatatypeNormalization, true);
        // The files are valid against their grammars and declare no document type: a
        // document type could only bring in entities that expand without end.
        SetIfPossible(p, XMLUni::fgDOMDisallowDoctype, true);
        // Set without asking first, unlike the calls through SetIfPossible: a parser that refuses
        // this raises a DOMException, so the constructor fails instead of giving a store that
        // loads without schema checks.
        p->setParameter(XMLUni::fgXercesSchema, true);
        p->setParameter(XMLUni::fgDOMElementContentWhitespace, false);
        if (!m_options.keepComments)
            SetIfPossible(p, XMLUni::fgDOMComments, false);
        // Documents belong to the store, not to the parser: a reload replaces one by the next.
        p->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);

        m_handler = std::make_unique<XercesErrorHandler>();
        // The handler is passed as a plain pointer while m_handler owns it, so it must outlive
        // parser and serializer. It does: the destructor body releases both before the members are
        // destroyed.
        p->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(m_handler.get()));
        if (m_serializer) {
            m_serializer->getDomConfig()->setParameter(
                XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(m_handler.get()));
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so whatever was made
        // so far is released here.
        if (m_serializer)
            m_serializer->release();
        if (m_parser)
            m_parser->release();
        m_serializer = nullptr;
        m_parser = nullptr;
        RethrowMapped(__LINE__);
    }
}

XercesDocumentStore::~XercesDocumentStore()
{
    // An exception leaving a destructor would end the program, so a failing release is only
    // logged. The document needs its own release because the parser was told that it does not own
    // it.
    try {
        if (m_document)
            m_document->release();
        if (m_serializer)
            m_serializer->release();
        if (m_parser)
            m_parser->release();
    } catch (...) {
        DebugOutput("XML store " + m_fileName + ": release failed");
    }
}

void XercesDocumentStore::ThrowUnknown(int line) const
{
    throw QNException(1, m_sourceName, line, std::string("Unknown exception!"));
}

void XercesDocumentStore::RethrowMapped(int line) const
{
    // Throwing again inside a new try block lets the handlers sort the exception in flight by its
    // type. This works only while a catch block is active; with no exception in flight, the bare
    // throw ends the program. QNException comes first so that an error that is already mapped
    // keeps its type and code.
    try {
        throw;
    } catch (const QNException&) {
        throw;
    } catch (const XMLException& e) {
        throw QNXercesException(35, m_sourceName, line, LibraryMessage(e));
    } catch (const DOMException& e) {
        ThrowDomException(e, m_sourceName, line);
    } catch (...) {
        ThrowUnknown(line);
    }
}

void XercesDocumentStore::Load()
{
    // The mutex is recursive, so a derived store may call this while it already holds the lock for
    // a longer operation.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_parser)
        ThrowUnknown(__LINE__);
    DOMDocument* doc = nullptr;
    // The handler keeps its first diagnostic until it is reset; without this, one failed load
    // would make every later one fail too.
    m_handler->Reset();
    try {
        doc = m_parser->parseURI(m_fileName.c_str());
    } catch (const XMLException& e) {
        throw QNXercesException(35, m_sourceName, __LINE__, LibraryMessage(e));
    } catch (const DOMException& e) {
        ThrowDomException(e, m_sourceName, __LINE__);
    } catch (...) {
        ThrowUnknown(__LINE__);
    }
    // The parser can hand back a document even though it reported a problem. Such a document is
    // released here, and m_document still points to the previous one.
    if (m_handler->HasDiagnostic() || !doc) {
        if (doc)
            doc->release();
        if (!m_handler->HasDiagnostic()) {
            DebugOutput("Fatal: unable to read " + m_fileName + "\n");
            throw QNXmlLoadException(m_sourceName, __LINE__, m_fileName, m_fileName, 0, 0,
                                     "unable to read the file");
        }
        // Still "Unknown exception!" to every handler, with the file and the first
        // diagnostic for the one that tells the user.
        throw QNXmlLoadException(m_sourceName, __LINE__, m_fileName, m_handler->GetLocation(),
                                 m_handler->GetLineNumber(), m_handler->GetColumnNumber(),
                                 m_handler->GetMessage());
    }
    // From here on, element pointers taken from the previous document are dangling; callers must
    // look their elements up again after a reload.
    if (m_document)
        m_document->release();
    m_document = doc;
}

void XercesDocumentStore::Save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The document is null before the first successful load and after ReleaseParser().
    if (!m_serializer || !m_document)
        ThrowUnknown(__LINE__);

    // The document is serialized into memory first, then written with plain system calls whose
    // every result is checked: a full disk or a size limit shows at the write that meets it,
    // not in a buffered flush whose failure nobody sees, and a cut file never replaces a whole
    // one.
    MemBufFormatTarget buffer(64 * 1024);
    m_handler->Reset();
    bool written = false;
    std::string serializerProblem;
    try {
        // The output object is released on both paths. The inner handler only does that and passes
        // the exception on to the outer ones, which put it into words.
        DOMLSOutput* output = m_implementation->createLSOutput();
        output->setByteStream(&buffer);
        try {
            written = m_serializer->write(m_document, output);
        } catch (...) {
            output->release();
            throw;
        }
        output->release();
    } catch (const XMLException& e) {
        serializerProblem = LibraryMessage(e);
    } catch (const DOMException& e) {
        // An empty problem text counts as success further down, so a DOMException without a
        // message gets its text from its code instead.
        serializerProblem = e.getMessage() ? LibraryMessage(e.getMessage()) : std::string();
        if (serializerProblem.empty())
            serializerProblem = DomExceptionMessage(static_cast<int>(e.code));
    } catch (...) {
        serializerProblem = "the document could not be written out";
    }
    // The serializer can also fail without throwing, by returning false or by reporting to the
    // handler. The handler's message is preferred because it says more.
    if (serializerProblem.empty() && (!written || m_handler->HasDiagnostic())) {
        serializerProblem = m_handler->HasDiagnostic() ? m_handler->GetMessage()
                                                       : std::string("the serializer failed");
    }
    if (!serializerProblem.empty())
        ThrowSaveFailure(__LINE__, serializerProblem);

    const fs::path target(m_fileName);
    // A bare name such as "QNElementCollection.xml" has no parent path; "." then stands for the
    // working folder, both for the temporary file and for the folder opened at the end.
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // The temporary file must lie in the target's folder, because rename() cannot cross file
    // systems. For "data/a.xml" the pattern is "data/.a.xml.XXXXXX".
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp() writes the chosen name over the six X characters, so it needs a writable buffer
    // with its own terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        ThrowSaveFailure(__LINE__, "cannot create a temporary file in " + folder.string() +
                                       ": " + std::strerror(errno));
    const std::string temp(name.data());

    // Common way out once the temporary file exists: closes it if it is still open, deletes it and
    // throws. The error number arrives as an argument because close() and unlink() may overwrite
    // errno.
    auto fail = [&](int line, const std::string& what, int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temp.c_str());
        ThrowSaveFailure(line, what + ": " + std::strerror(error));
    };

    const auto* bytes = reinterpret_cast<const char*>(buffer.getRawBuffer());
    const std::size_t size = static_cast<std::size_t>(buffer.getLen());
    std::size_t done = 0;
    // write() may take fewer bytes than offered. With 100000 bytes and a first result of 65536,
    // the next round offers the remaining 34464 from that offset. An empty buffer skips the loop.
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            // A signal arrived before anything was written, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            fail(__LINE__, "writing " + temp + " failed", errno, true);
        }
        // A result of 0 sets no errno and would repeat this loop forever, so it is reported as a
        // full disk.
        if (n == 0)
            fail(__LINE__, "writing " + temp + " failed", ENOSPC, true);
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the file's
    // name on incomplete contents.
    if (::fsync(fd) != 0)
        fail(__LINE__, "writing " + temp + " to the disk failed", errno, true);

    // The new file keeps the old one's permissions (a fresh one gets the usual 0644 less umask).
    struct stat st;
    // mkstemp() creates the file readable and writable by its owner alone, so without this step
    // each save would shut out other users of the file.
    if (::stat(m_fileName.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // umask() reports the old mask only while setting a new one, so the old value is put back
        // at once. With a mask of 022, 0666 & ~022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    struct stat writtenStat;
    // The size is read while the descriptor is still open, but compared only after the close, so a
    // mismatch has just the file left to delete.
    if (::fstat(fd, &writtenStat) != 0)
        fail(__LINE__, "checking " + temp + " failed", errno, true);
    // After close() the descriptor must not be closed again, even on failure: another thread may
    // already have been given the same number. Hence false here and for the rename.
    if (::close(fd) != 0)
        fail(__LINE__, "closing " + temp + " failed", errno, false);
    if (static_cast<std::size_t>(writtenStat.st_size) != size) {
        ::unlink(temp.c_str());
        ThrowSaveFailure(__LINE__, temp + " holds " + std::to_string(writtenStat.st_size) +
                                       " of " + std::to_string(size) + " bytes");
    }

    // rename() replaces the target in one step, so a reader opening the file finds either the
    // whole old contents or the whole new ones.
    if (::rename(temp.c_str(), m_fileName.c_str()) != 0)
        fail(__LINE__, "cannot replace the file", errno, false);
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so a folder that cannot be opened does not fail the save.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void XercesDocumentStore::ThrowSaveFailure(int line, const std::string& reason) const
{
    DebugOutput("Fatal: cannot save " + m_fileName + ": " + reason + "\n");
    throw QNXmlSaveException(m_sourceName, line, m_fileName, reason);
}

// Afterwards Load() and Save() throw, because each checks the pointer cleared here. Element
// pointers taken from the document are no longer valid. Clearing the pointers also keeps the
// destructor from releasing twice.
void XercesDocumentStore::ReleaseParser()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_document)
        m_document->release();
    m_document = nullptr;
    if (m_parser)
        m_parser->release();
    m_parser = nullptr;
}

// Skips text, comments and other nodes. A null parent gives null, so a loop over the children of a
// missing root simply does not run.
DOMElement* XercesDocumentStore::FirstChildElement(const DOMNode* parent)
{
    if (!parent)
        return nullptr;
    for (DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    }
    return nullptr;
}

DOMElement* XercesDocumentStore::NextSiblingElement(const DOMNode* node)
{
    if (!node)
        return nullptr;
    for (DOMNode* n = node->getNextSibling(); n; n = n->getNextSibling()) {
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    }
    return nullptr;
}

// The starting node itself is not tested, only what lies below it. If it holds B with child C, and
// then D, the order is B, C, D.
DOMElement* XercesDocumentStore::FindElement(const DOMNode* under, const std::string& name)
{
    if (!under)
        return nullptr;
    const std::u16string wanted = m_transcoder->ToXmlText(name);
    // Depth-first walk in document order, without the live node lists of getElementsByTagName.
    const DOMNode* n = under->getFirstChild();
    while (n) {
        if (n->getNodeType() == DOMNode::ELEMENT_NODE &&
            XMLString::equals(n->getNodeName(), wanted.c_str()))
            return static_cast<DOMElement*>(const_cast<DOMNode*>(n));
        if (n->getFirstChild()) {
            n = n->getFirstChild();
            continue;
        }
        // With no child to enter, climbs until a node has a next sibling: from C up to B, whose
        // sibling is D. Stopping at the starting node keeps the walk from running on into that
        // node's own siblings.
        while (n && n != under && !n->getNextSibling())
            n = n->getParentNode();
        if (!n || n == under)
            break;
        n = n->getNextSibling();
    }
    return nullptr;
}

DOMElement* XercesDocumentStore::FindChildElement(const DOMNode* parent, const std::string& name)
{
    const std::u16string wanted = m_transcoder->ToXmlText(name);
    for (DOMElement* e = FirstChildElement(parent); e; e = NextSiblingElement(e)) {
        if (XMLString::equals(e->getTagName(), wanted.c_str()))
            return e;
    }
    return nullptr;
}

std::string XercesDocumentStore::GetAttribute(const DOMElement* element, const std::string& name)
{
    if (!element)
        return std::string();
    const std::u16string n = m_transcoder->ToXmlText(name);
    return m_transcoder->ToString(element->getAttribute(n.c_str()));
}

bool XercesDocumentStore::HasAttribute(const DOMElement* element, const std::string& name)
{
    if (!element)
        return false;
    const std::u16string n = m_transcoder->ToXmlText(name);
    return element->hasAttribute(n.c_str());
}

// The element must not be null, unlike in GetAttribute and HasAttribute. An existing attribute of
// that name gets the new value.
void XercesDocumentStore::SetAttribute(DOMElement* element, const std::string& name,
                                       const std::string& value)
{
    const std::u16string n = m_transcoder->ToXmlText(name);
    const std::u16string v = m_transcoder->ToXmlText(value);
    element->setAttribute(n.c_str(), v.c_str());
}

std::string XercesDocumentStore::GetElementText(const DOMElement* element)
{
    std::string text;
    if (!element)
        return text;
    // Looks at direct children only: text "x", an element holding "y" and text "z" give "xz".
    for (DOMNode* n = element->getFirstChild(); n; n = n->getNextSibling()) {
        const auto type = n->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE)
            text += m_transcoder->ToString(n->getNodeValue());
    }
    return text;
}

// The element must not be null. Children "ab", a comment and "cd" with the value "x" end up as "x"
// and the comment. An empty value empties the first text node but keeps it.
void XercesDocumentStore::SetElementText(DOMElement* element, const std::string& value)
{
    const std::u16string v = m_transcoder->ToXmlText(value);
    DOMNode* first = nullptr;
    DOMNode* n = element->getFirstChild();
    while (n) {
        // Taken before the node may be removed, since a removed node no longer has a sibling to go
        // on from.
        DOMNode* next = n->getNextSibling();
        const auto type = n->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) {
            if (!first) {
                first = n;
                n->setNodeValue(v.c_str());
            } else {
                // removeChild() only detaches the node and returns it; release() then gives it up.
                element->removeChild(n)->release();
            }
        }
        n = next;
    }
    if (!first)
        element->appendChild(element->getOwnerDocument()->createTextNode(v.c_str()));
}

std::string XercesDocumentStore::XmlTextProblem(const std::string& utf8)
{
    return XmlSafeText::Problem(utf8);
}

DOMElement* XercesDocumentStore::AppendElement(DOMNode* parent, const std::string& name)
{
    // getOwnerDocument() is null for a document node, so a document passed as parent is used
    // directly. This is how a root element can be added.
    DOMDocument* doc = parent->getNodeType() == DOMNode::DOCUMENT_NODE
                           ? static_cast<DOMDocument*>(parent)
                           : parent->getOwnerDocument();
    const std::u16string n = m_transcoder->ToXmlText(name);
    DOMElement* e = doc->createElement(n.c_str());
    parent->appendChild(e);
    return e;
}

} // namespace QN
