/*
 * Holds the seen and unseen texts in one table keyed by language and answers language queries,
 * display text and copying from it. Adding or removing a language, or writing a text, marks the
 * element dirty, but only after the table has accepted the language. Derived classes extend these
 * steps by overriding them and calling back here first.
 */
#include "model/elements/SeenUnseenElement.h"

namespace QN {

// Keeps the pointer, not a copy of the text, so kindName must outlive the element and its copies;
// a string literal does.
SeenUnseenElement::SeenUnseenElement(Kind kind, const char* kindName) : Element(kind), m_kindName(kindName) {}

SeenUnseenElement::~SeenUnseenElement() = default;

std::string SeenUnseenElement::GetKindName() const
{
    return m_kindName;
}

std::string SeenUnseenElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    return MakeDisplayText(GetSeen(language));
}

bool SeenUnseenElement::IsLanguageStored(const LanguageDefinition* language) const
{
    return m_languages.IsStored(language);
}

bool SeenUnseenElement::SetLanguageStored(const LanguageDefinition* language, bool value)
{
    // Unlike the text setters, this does not call SetDirty.
    return m_languages.SetStored(language, value);
}

std::vector<LanguageDefinition*> SeenUnseenElement::GetLanguages() const
{
    return m_languages.Languages();
}

bool SeenUnseenElement::AddLanguage(LanguageDefinition* language)
{
    if (!m_languages.Add(language))
        return false;
    SetDirty(true);
    return true;
}

bool SeenUnseenElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!m_languages.Remove(language))
        return false;
    SetDirty(true);
    return true;
}

void SeenUnseenElement::CopyFrom(const Element* source)
{
    // A null source or one of another kind leaves the element as it was.
    if (!source || source->GetKind() != GetKind())
        return;
    const SeenUnseenElement* other = dynamic_cast<const SeenUnseenElement*>(source);
    if (!other)
        return;
    // Merges rather than replaces: with languages A and B here and B and C in the source, A keeps
    // its texts, B is overwritten and C is added.
    for (LanguageDefinition* language : other->GetLanguages()) {
        if (!HasLanguage(language))
            AddLanguage(language);
        SetSeen(language, other->GetSeen(language));
        SetUnseen(language, other->GetUnseen(language));
    }
}

void SeenUnseenElement::Reset()
{
    Element::Reset();
    m_languages.Clear();
}

std::string SeenUnseenElement::GetSeen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->seen : std::string();
}

bool SeenUnseenElement::SetSeen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::seen, text);
}

std::string SeenUnseenElement::GetUnseen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->unseen : std::string();
}

bool SeenUnseenElement::SetUnseen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::unseen, text);
}

bool SeenUnseenElement::SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                                const std::string& value)
{
    LanguageEntry* entry = m_languages.Find(language);
    if (!entry)
        return false;
    // Writing the same text again still marks the element dirty.
    entry->*text = value;
    SetDirty(true);
    return true;
}

} // namespace QN
