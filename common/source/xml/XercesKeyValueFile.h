#ifndef QN_CORE_XERCES_XERCESKEYVALUEFILE_H
#define QN_CORE_XERCES_XERCESKEYVALUEFILE_H

#include "model/values/Rectangle.h"
#include "xml/XercesDocumentStore.h"

#include <string>

namespace QN {

// Typed values by key in the sections "Integers", "Strings", "Rectangles" and "Booleans" of an
// XML file (the configuration and the user file). The section is the first element of that
// name in the document, the key's element the first element of the key's name below it.
// Values change in the document only; Save() writes the file. The destructor never writes:
// callers save at shutdown, and a store dropped with unsaved changes only logs that.
// Every operation holds the store's mutex. The code holds no defaults: a missing section,
// key or rectangle attribute raises QNCoreException 37 "Missing configuration value".
class XercesKeyValueFile : public XercesDocumentStore {
public:
    ~XercesKeyValueFile() override;

    // Decimal text, blanks around the digits allowed. Not a number: QNXercesException 35.
    virtual int GetInt(std::string key);
    virtual void SetInt(std::string key, int value);
    // "" for an empty element.
    virtual std::string GetString(std::string key);
    // A value that XML 1.0 cannot hold (malformed UTF-8, a control character other than tab,
    // line feed and carriage return) is refused with QNCoreException 40 naming the key, and
    // the stored value stays; the other setters only write texts they make themselves.
    virtual void SetString(std::string key, std::string value);
    // Attributes X1, Y1, X2, Y2.
    virtual Rectangle GetRect(std::string key);
    virtual void SetRect(std::string key, Rectangle value);
    // "true" or "1" read as true, any other text as false; writes "true" or "false".
    virtual bool GetBool(std::string key);
    virtual void SetBool(std::string key, bool value);
    // Writes the document atomically (temporary file, then rename).
    virtual void Save();

    // Changes made since the load or the last save.
    bool IsModified() const;

protected:
    XercesKeyValueFile(const std::string& fileName, const std::string& sourceName);
    // The load; the constructors of the derived classes call it.
    void Parse();

private:
    xercesc::DOMElement* KeyElement(const std::string& section, const std::string& key);
    int ParseInt(const std::string& text, const std::string& what);

    bool m_modified = false;
};

} // namespace QN

using QN::XercesKeyValueFile;

#endif
