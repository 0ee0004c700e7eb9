/*
 * Turns elements into DOM nodes and back. Writing goes from WriteElements to WriteElement, which
 * picks a writer by kind; that writer adds a Language node per language and fills it through
 * AppendTextElement. Reading mirrors this: ReadElements calls ReadElement, which picks the class
 * by node name, and ReadLanguages hands each text to a setter made for that class. Both directions
 * share one transcoder, guarded by a recursive mutex because the locked methods call one another.
 */
#include "xml/ElementXmlCodec.h"

#include "model/elements/CommentElement.h"
#include "model/exceptions/DebugSink.h"
#include "model/elements/EventElement.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesDocumentStore.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

namespace QN {

using namespace xercesc;

namespace {

// Indexed by the element kind, so the order must follow the kind constants from PersonKind to
// CommentKind. Writing and reading both use this table, so changing a name here makes nodes stored
// under the former name unknown to ReadElement.
const char* const kKindNodeNames[5] = {"PersonElement", "EventElement", "LocationElement",
                                       "OtherElement", "CommentElement"};

// A null parent counts as one without children, which is why ReadElements returns an empty list
// for a null collection.
DOMElement* FirstChildElement(const DOMNode* parent)
{
    for (DOMNode* n = parent ? parent->getFirstChild() : nullptr; n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    return nullptr;
}

DOMElement* NextSiblingElement(const DOMNode* node)
{
    for (DOMNode* n = node->getNextSibling(); n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    return nullptr;
}

} // namespace

// The text of a text element: its text and CDATA children joined, so that a comment inside is
// never taken for the value; empty when it has none.
std::string ElementXmlCodec::TextOf(const DOMNode* node)
{
    std::string text;
    // Only direct children count: text inside a nested element is left out. For "ab", a comment,
    // then CDATA "cd", the result is "abcd".
    for (const DOMNode* n = node->getFirstChild(); n; n = n->getNextSibling()) {
        const auto type = n->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE)
            text += m_transcoder.ToString(n->getNodeValue());
    }
    return text;
}

ElementXmlCodec& ElementXmlCodec::Instance()
{
    // Built on the first call; the language guarantees that threads arriving together still get
    // one fully constructed codec.
    static ElementXmlCodec codec;
    return codec;
}

ElementXmlCodec::ElementXmlCodec() = default;

ElementXmlCodec::~ElementXmlCodec() = default;

void ElementXmlCodec::AppendTextElement(DOMDocument* document, DOMNode* parent,
                                        const std::string& name, const std::string& text)
{
    // Taken again when a kind writer calls in under the lock of WriteElement, which works only
    // because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Checked before any node is created, so a refused text leaves the parent as it was.
    const std::string problem = XercesDocumentStore::XmlTextProblem(text);
    if (!problem.empty())
        QN_THROW_CORE(TextProblemCode, problem.c_str());
    DOMElement* e = document->createElement(m_transcoder.ToXmlString(name));
    e->appendChild(document->createTextNode(m_transcoder.ToXmlString(text)));
    // Attached last, once the element already holds its text. The nodes belong to the document
    // from their creation, so nothing here deletes them.
    parent->appendChild(e);
}

// Takes no lock itself: it is reached through the kind writers, which run under the lock of
// WriteElement.
DOMNode* ElementXmlCodec::AppendLanguage(DOMDocument* document, DOMNode* kindNode,
                                         const std::string& locale)
{
    // Kept in a local string so that the pointer passed to setAttribute stays valid throughout
    // that call.
    const std::u16string attribute = m_transcoder.ToXmlText("Locale");
    DOMElement* language = document->createElement(m_transcoder.ToXmlString("Language"));
    language->setAttribute(attribute.c_str(), m_transcoder.ToXmlString(locale));
    kindNode->appendChild(language);
    return language;
}

void ElementXmlCodec::WriteElements(DOMDocument* document, DOMNode* parent,
                                    const std::vector<Element*>& elements)
{
    // Held over the whole list, so no other thread can use the codec between two elements.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    WriteElementList(document, parent, elements);
}

void ElementXmlCodec::WriteElementList(DOMDocument* document, DOMNode* parent,
                                       const std::vector<Element*>& elements)
{
    for (const Element* element : elements)
        if (element)
            WriteElement(document, parent, element);
}

void ElementXmlCodec::WriteElement(DOMDocument* document, DOMNode* parent, const Element* element)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int kind = element->GetKind();
    // Protects the table lookup below: a kind outside the five writes no node and raises no error.
    if (kind < Element::PersonKind || kind > Element::CommentKind)
        return;
    DOMElement* node = document->createElement(m_transcoder.ToXmlString(kKindNodeNames[kind]));
    switch (kind) {
    case Element::PersonKind: WritePersonElement(document, node, element); break;
    case Element::EventKind: WriteEventElement(document, node, element); break;
    case Element::LocationKind: WriteLocationElement(document, node, element); break;
    case Element::OtherKind: WriteOtherElement(document, node, element); break;
    case Element::CommentKind: WriteCommentElement(document, node, element); break;
    }
    // The node joins the parent only after its texts are written. If one of them is refused, the
    // exception leaves before this line and the parent gets no half-written element, though
    // elements written earlier from the same list stay.
    parent->appendChild(node);
}

// Writes the four person texts for each language. The child names must match those tested in
// ReadPersonElement, since the reader ignores names it does not know.
void ElementXmlCodec::WritePersonElement(DOMDocument* document, DOMNode* kindNode,
                                         const Element* element)
{
    const auto* person = dynamic_cast<const PersonElement*>(element);
    if (!person)
        return;
    for (const LanguageDefinition* language : person->GetLanguages()) {
        DOMNode* node = AppendLanguage(document, kindNode, language->GetLocale());
        AppendTextElement(document, node, "Title", person->GetTitle(language));
        AppendTextElement(document, node, "Name", person->GetName(language));
        AppendTextElement(document, node, "Seen", person->GetSeen(language));
        AppendTextElement(document, node, "Unseen", person->GetUnseen(language));
    }
}

// The names Seen and Unseen written here, and in the location and other writers, are the ones
// SeenUnseenSetter looks for on reading.
void ElementXmlCodec::WriteEventElement(DOMDocument* document, DOMNode* kindNode,
                                        const Element* element)
{
    const auto* event = dynamic_cast<const EventElement*>(element);
    if (!event)
        return;
    for (const LanguageDefinition* language : event->GetLanguages()) {
        DOMNode* node = AppendLanguage(document, kindNode, language->GetLocale());
        AppendTextElement(document, node, "Seen", event->GetSeen(language));
        AppendTextElement(document, node, "Unseen", event->GetUnseen(language));
    }
}

void ElementXmlCodec::WriteLocationElement(DOMDocument* document, DOMNode* kindNode,
                                           const Element* element)
{
    // The kind number chose this writer, but the class decides whether there are texts to write:
    // if the cast fails, the kind node stays without Language children.
    const auto* location = dynamic_cast<const LocationElement*>(element);
    if (!location)
        return;
    for (const LanguageDefinition* language : location->GetLanguages()) {
        DOMNode* node = AppendLanguage(document, kindNode, language->GetLocale());
        AppendTextElement(document, node, "Seen", location->GetSeen(language));
        AppendTextElement(document, node, "Unseen", location->GetUnseen(language));
    }
}

void ElementXmlCodec::WriteOtherElement(DOMDocument* document, DOMNode* kindNode,
                                        const Element* element)
{
    const auto* other = dynamic_cast<const OtherElement*>(element);
    if (!other)
        return;
    for (const LanguageDefinition* language : other->GetLanguages()) {
        DOMNode* node = AppendLanguage(document, kindNode, language->GetLocale());
        AppendTextElement(document, node, "Seen", other->GetSeen(language));
        AppendTextElement(document, node, "Unseen", other->GetUnseen(language));
    }
}

// A comment has a single text per language, read back under the same name by ReadCommentElement.
void ElementXmlCodec::WriteCommentElement(DOMDocument* document, DOMNode* kindNode,
                                          const Element* element)
{
    const auto* comment = dynamic_cast<const CommentElement*>(element);
    if (!comment)
        return;
    for (const LanguageDefinition* language : comment->GetLanguages()) {
        DOMNode* node = AppendLanguage(document, kindNode, language->GetLocale());
        AppendTextElement(document, node, "CommentText", comment->GetCommentText(language));
    }
}

std::vector<Element*> ElementXmlCodec::ReadElements(const DOMNode* collection)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Holds raw pointers that this method owns until it returns; from then on they are the
    // caller's.
    std::vector<Element*> elements;
    try {
        for (const DOMElement* child = FirstChildElement(collection); child;
             child = NextSiblingElement(child)) {
            // The child is known to be an element node, so null here can only mean that its name
            // is not in the kind table.
            Element* element = ReadElement(child);
            if (element)
                elements.push_back(element);
            else
                DebugOutput("Skipping unknown element node " +
                            m_transcoder.ToString(child->getNodeName()) + "\n");
        }
    } catch (...) {
        // A failure partway, for instance while reading the third element, frees the two already
        // collected. The bare throw then passes the same exception on, so the caller has nothing
        // to clean up.
        for (Element* e : elements)
            delete e;
        throw;
    }
    return elements;
}

Element* ElementXmlCodec::ReadElement(const DOMNode* node)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    const std::string name = m_transcoder.ToString(node->getNodeName());
    // Owns the new element while its reader runs, so an exception from a bad node frees the partly
    // filled element.
    std::unique_ptr<Element> element;
    if (name == kKindNodeNames[Element::PersonKind]) {
        element = std::make_unique<PersonElement>();
        ReadPersonElement(node, element.get());
    } else if (name == kKindNodeNames[Element::EventKind]) {
        element = std::make_unique<EventElement>();
        ReadEventElement(node, element.get());
    } else if (name == kKindNodeNames[Element::LocationKind]) {
        element = std::make_unique<LocationElement>();
        ReadLocationElement(node, element.get());
    } else if (name == kKindNodeNames[Element::OtherKind]) {
        element = std::make_unique<OtherElement>();
        ReadOtherElement(node, element.get());
    } else if (name == kKindNodeNames[Element::CommentKind]) {
        element = std::make_unique<CommentElement>();
        ReadCommentElement(node, element.get());
    }
    // Gives up ownership to the caller; when no name matched, the pointer is still empty and this
    // returns null.
    return element.release();
}

// Shared walk behind the five readers, which differ only in the setter they pass. As a private
// template used only here, it can be defined outside the header; a use from another source file
// would need the definition moved there.
template <class SetText>
void ElementXmlCodec::ReadLanguages(const DOMNode* kindNode, Element* element, SetText setText)
{
    const std::u16string localeName = m_transcoder.ToXmlText("Locale");
    for (const DOMElement* languageNode = FirstChildElement(kindNode); languageNode;
         languageNode = NextSiblingElement(languageNode)) {
        // A missing attribute reads as empty text in the DOM, so the lookup is then made with an
        // empty locale.
        const std::string locale = m_transcoder.ToString(languageNode->getAttribute(localeName.c_str()));
        LanguageDefinition* language = XercesDataElementManager::Instance().LanguageByLocale(locale);
        // Added before its texts are read, so a language whose node holds no texts is still part
        // of the element. Languages are added in document order.
        element->AddLanguage(language);
        for (const DOMElement* textNode = FirstChildElement(languageNode); textNode;
             textNode = NextSiblingElement(textNode)) {
            const std::string name = m_transcoder.ToString(textNode->getNodeName());
            // Runs once per child element, so if a name occurs twice the setter is called twice,
            // the later text last. An empty child passes an empty string.
            setText(language, name, TextOf(textNode));
        }
    }
}

void ElementXmlCodec::ReadPersonElement(const DOMNode* kindNode, Element* element)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto* person = dynamic_cast<PersonElement*>(element);
    if (!person)
        return;
    // The setter keeps a bare pointer to the person, which is enough because ReadLanguages uses it
    // only during this call. Names other than the four are passed over without an error.
    ReadLanguages(kindNode, element,
                  [person](const LanguageDefinition* language, const std::string& name,
                           const std::string& value) {
                      if (name == "Title")
                          person->SetTitle(language, value);
                      else if (name == "Name")
                          person->SetName(language, value);
                      else if (name == "Seen")
                          person->SetSeen(language, value);
                      else if (name == "Unseen")
                          person->SetUnseen(language, value);
                  });
}

// Event, location and other elements share the seen and unseen texts.
template <class Kind>
static auto SeenUnseenSetter(Kind* element)
{
    // Works for any class with SetSeen and SetUnseen. The pointer is captured by value, so the
    // returned setter outlives this function but must not outlive the element.
    return [element](const LanguageDefinition* language, const std::string& name,
                     const std::string& value) {
        if (name == "Seen")
            element->SetSeen(language, value);
        else if (name == "Unseen")
            element->SetUnseen(language, value);
    };
}

void ElementXmlCodec::ReadEventElement(const DOMNode* kindNode, Element* element)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // ReadElement has just created the object with the class that fits the node name, so the cast
    // succeeds on that path; for an element of another class nothing would be read.
    if (auto* event = dynamic_cast<EventElement*>(element))
        ReadLanguages(kindNode, element, SeenUnseenSetter(event));
}

void ElementXmlCodec::ReadLocationElement(const DOMNode* kindNode, Element* element)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (auto* location = dynamic_cast<LocationElement*>(element))
        ReadLanguages(kindNode, element, SeenUnseenSetter(location));
}

void ElementXmlCodec::ReadOtherElement(const DOMNode* kindNode, Element* element)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (auto* other = dynamic_cast<OtherElement*>(element))
        ReadLanguages(kindNode, element, SeenUnseenSetter(other));
}

void ElementXmlCodec::ReadCommentElement(const DOMNode* kindNode, Element* element)
{
    // Already held by ReadElement on the same thread; locking again only raises the count of the
    // recursive mutex.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto* comment = dynamic_cast<CommentElement*>(element);
    if (!comment)
        return;
    ReadLanguages(kindNode, element,
                  [comment](const LanguageDefinition* language, const std::string& name,
                            const std::string& value) {
                      // The only name a comment knows; other children of the Language node have no
                      // effect.
                      if (name == "CommentText")
                          comment->SetCommentText(language, value);
                  });
}

} // namespace QN
