#ifndef QN_CORE_XERCES_ELEMENTXMLCODEC_H
#define QN_CORE_XERCES_ELEMENTXMLCODEC_H

#include "xml/XercesTranscoder.h"

#include <xercesc/util/XercesDefs.hpp>

#include <mutex>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace QN {

class Element;

// The one converter between elements and XML nodes. An element is written as a node named
// after its kind (PersonElement, EventElement, LocationElement, OtherElement, CommentElement)
// holding one Language child (attribute Locale) per language, in the element's order; each
// Language holds the kind's texts as child elements, empty texts included (person Title, Name,
// Seen, Unseen; event, location, other Seen, Unseen; comment CommentText). Read elements are
// new plain elements: dirty, elementId -1, no language stored. Comments and other non-element
// nodes are skipped when reading.
//
// The operations take the codec's mutex; callers that hold a store mutex take it after theirs.
// The XML library must have been started (the element-collection file does that).
class ElementXmlCodec {
public:
    static ElementXmlCodec& Instance();

    ElementXmlCodec();
    ElementXmlCodec(const ElementXmlCodec&) = delete;
    ElementXmlCodec& operator=(const ElementXmlCodec&) = delete;
    virtual ~ElementXmlCodec();

    // Appends one kind node per element to parent, in list order (null entries are skipped).
    void WriteElements(xercesc::DOMDocument* document, xercesc::DOMNode* parent,
                       const std::vector<Element*>& elements);
    void WriteElement(xercesc::DOMDocument* document, xercesc::DOMNode* parent,
                      const Element* element);

    // New elements for the kind nodes below the collection node, in document order; the
    // caller owns them. A child element of another name gives no element: it is skipped (with
    // a debug line), so the list holds elements only.
    std::vector<Element*> ReadElements(const xercesc::DOMNode* collection);
    // A new element for a kind node; null for a node of any other name.
    Element* ReadElement(const xercesc::DOMNode* node);

    // The QNCoreException code of a text that XML cannot hold; its message says why.
    static constexpr int TextProblemCode = 40;

    // Appends <name>text</name> to parent; a text that XML cannot hold is refused
    // (TextProblemCode) before anything is appended.
    void AppendTextElement(xercesc::DOMDocument* document, xercesc::DOMNode* parent,
                           const std::string& name, const std::string& text);

private:
    void WriteElementList(xercesc::DOMDocument* document, xercesc::DOMNode* parent,
                          const std::vector<Element*>& elements);
    void WritePersonElement(xercesc::DOMDocument* document, xercesc::DOMNode* kindNode,
                            const Element* element);
    void WriteEventElement(xercesc::DOMDocument* document, xercesc::DOMNode* kindNode,
                           const Element* element);
    void WriteLocationElement(xercesc::DOMDocument* document, xercesc::DOMNode* kindNode,
                              const Element* element);
    void WriteOtherElement(xercesc::DOMDocument* document, xercesc::DOMNode* kindNode,
                           const Element* element);
    void WriteCommentElement(xercesc::DOMDocument* document, xercesc::DOMNode* kindNode,
                             const Element* element);
    void ReadPersonElement(const xercesc::DOMNode* kindNode, Element* element);
    void ReadEventElement(const xercesc::DOMNode* kindNode, Element* element);
    void ReadLocationElement(const xercesc::DOMNode* kindNode, Element* element);
    void ReadOtherElement(const xercesc::DOMNode* kindNode, Element* element);
    void ReadCommentElement(const xercesc::DOMNode* kindNode, Element* element);

    // The Language node of one language, appended to the kind node.
    xercesc::DOMNode* AppendLanguage(xercesc::DOMDocument* document, xercesc::DOMNode* kindNode,
                                     const std::string& locale);
    // Calls setText(language, name, value) for every text child of every Language child.
    template <class SetText>
    void ReadLanguages(const xercesc::DOMNode* kindNode, Element* element, SetText setText);
    std::string TextOf(const xercesc::DOMNode* node);

    XercesTranscoder m_transcoder;
    std::recursive_mutex m_mutex;
};

} // namespace QN

using QN::ElementXmlCodec;

#endif
