/*
 * Reads and writes typed values held as text in the elements and attributes of one loaded XML
 * document. Getters and setters meet in KeyElement, which turns a section and key into an element
 * or raises error 37; integers, rectangle coordinates included, are then read by ParseInt. The
 * setters change the document in memory and raise m_modified, which Parse and Save clear again.
 * The constructor loads nothing, so a derived class has to call Parse before a value is read.
 */
#include "xml/XercesKeyValueFile.h"

#include "model/exceptions/DebugSink.h"
#include "model/values/NumberText.h"
#include "model/exceptions/QNException.h"
#include "xml/QNXercesException.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/NumberFormatException.hpp>
#include <xercesc/util/XMLString.hpp>

namespace QN {

using namespace xercesc;

XercesKeyValueFile::XercesKeyValueFile(const std::string& fileName, const std::string& sourceName)
    : XercesDocumentStore(fileName, sourceName, XercesStoreOptions())
{
}

XercesKeyValueFile::~XercesKeyValueFile()
{
    if (m_modified)
        DebugOutput("XML store " + GetFileName() + " dropped with unsaved changes\n");
}

void XercesKeyValueFile::Parse()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    Load();
    m_modified = false;
}

// A missing section skips the key lookup and ends in the same error as a missing key: both read,
// for example, "Missing configuration value Integers/Width". The result is never null. The setters
// come through here too, so they can only change a key that the document already has. Takes no
// lock; the callers hold it.
DOMElement* XercesKeyValueFile::KeyElement(const std::string& section, const std::string& key)
{
    DOMElement* sectionElement = FindElement(GetDocument(), section);
    DOMElement* keyElement = sectionElement ? FindElement(sectionElement, key) : nullptr;
    if (!keyElement)
        throw QNCoreException(37, GetSourceName().c_str(), __LINE__,
                              ("Missing configuration value " + section + "/" + key).c_str());
    return keyElement;
}

int XercesKeyValueFile::ParseInt(const std::string& text, const std::string& what)
{
    // The library's integer reader: decimal, blanks around the digits allowed.
    const std::u16string wide = GetTranscoder().ToXmlText(text);
    try {
        return XMLString::parseInt(wide.c_str());
    } catch (...) {
        // RethrowMapped works on the exception being handled, so it has to run inside the outer
        // catch. The inner try catches the mapped result and rebuilds it with the same code, file
        // and line, adding the place, such as " (Integers/Width)", to the message.
        try {
            RethrowMapped(__LINE__);
        } catch (QNException& e) {
            throw QNXercesException(e.GetCode(), e.GetSourceFile(), e.GetLine(),
                                    e.GetMessage() + " (" + what + ")");
        }
    }
}

int XercesKeyValueFile::GetInt(std::string key)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return ParseInt(GetElementText(KeyElement("Integers", key)), "Integers/" + key);
}

void XercesKeyValueFile::SetInt(std::string key, int value)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    try {
        SetElementText(KeyElement("Integers", key), IntToText(value));
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    m_modified = true;
}

std::string XercesKeyValueFile::GetString(std::string key)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return GetElementText(KeyElement("Strings", key));
}

// The text is checked before the key is looked up, so a value that XML cannot hold raises 40 even
// when the key is missing too.
void XercesKeyValueFile::SetString(std::string key, std::string value)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    // One such value would make every later save of the file fail.
    const std::string problem = XmlTextProblem(value);
    if (!problem.empty())
        throw QNCoreException(40, GetSourceName().c_str(), __LINE__,
                              ("The value of " + key + " cannot be stored in " + GetFileName() +
                               ": " + problem)
                                  .c_str());
    try {
        SetElementText(KeyElement("Strings", key), value);
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    m_modified = true;
}

Rectangle XercesKeyValueFile::GetRect(std::string key)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    DOMElement* e = KeyElement("Rectangles", key);
    int v[4];
    const char* names[4] = {"X1", "X2", "Y1", "Y2"};
    for (int i = 0; i < 4; ++i) {
        if (!HasAttribute(e, names[i]))
            throw QNCoreException(37, GetSourceName().c_str(), __LINE__,
                                  ("Missing configuration value Rectangles/" + key + "@" +
                                   names[i]).c_str());
        v[i] = ParseInt(GetAttribute(e, names[i]), "Rectangles/" + key + "@" + names[i]);
    }
    // The loop reads X1, X2, Y1, Y2, but the call passes X1, Y1, X2, Y2: with X1=10, X2=200,
    // Y1=20, Y2=90, v is {10, 200, 20, 90} and the result Rectangle(10, 20, 200, 90).
    return Rectangle(v[0], v[2], v[1], v[3]);
}

void XercesKeyValueFile::SetRect(std::string key, Rectangle value)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    try {
        DOMElement* e = KeyElement("Rectangles", key);
        SetAttribute(e, "X1", IntToText(value.GetX1()));
        SetAttribute(e, "X2", IntToText(value.GetX2()));
        SetAttribute(e, "Y1", IntToText(value.GetY1()));
        SetAttribute(e, "Y2", IntToText(value.GetY2()));
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    m_modified = true;
}

bool XercesKeyValueFile::GetBool(std::string key)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    const std::string text = GetElementText(KeyElement("Booleans", key));
    return text == "true" || text == "1";
}

void XercesKeyValueFile::SetBool(std::string key, bool value)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    try {
        SetElementText(KeyElement("Booleans", key), value ? "true" : "false");
    } catch (...) {
        RethrowMapped(__LINE__);
    }
    m_modified = true;
}

void XercesKeyValueFile::Save()
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    XercesDocumentStore::Save();
    // Cleared after the write, so a save that throws leaves the store marked as changed.
    m_modified = false;
}

bool XercesKeyValueFile::IsModified() const
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    return m_modified;
}

} // namespace QN
