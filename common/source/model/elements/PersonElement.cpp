/*
 * Keeps a second per-language table, m_names, in step with the language table of
 * SeenUnseenElement. A language enters or leaves through the base class first, and the name table
 * follows only when the base accepts. Titles and names are written through SetText, which needs an
 * existing entry.
 */
#include "model/elements/PersonElement.h"

namespace QN {

PersonElement::PersonElement() : SeenUnseenElement(PersonKind, "Person") {}

PersonElement::~PersonElement() = default;

std::string PersonElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    std::string text = GetName(language);
    if (text.empty())
        text = GetSeen(language);
    return MakeDisplayText(text);
}

bool PersonElement::AddLanguage(LanguageDefinition* language)
{
    if (!SeenUnseenElement::AddLanguage(language))
        return false;
    m_names.Add(language);
    return true;
}

bool PersonElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!SeenUnseenElement::RemoveLanguage(language))
        return false;
    m_names.Remove(language);
    return true;
}

void PersonElement::CopyFrom(const Element* source)
{
    // Must run first: the base copy calls the virtual AddLanguage, which lands in this class and
    // gives each new language an entry in m_names. Without that entry SetName and SetTitle would
    // refuse the text.
    SeenUnseenElement::CopyFrom(source);
    const PersonElement* other = dynamic_cast<const PersonElement*>(source);
    if (!other || other->GetKind() != GetKind())
        return;
    for (LanguageDefinition* language : other->GetLanguages()) {
        SetName(language, other->GetName(language));
        SetTitle(language, other->GetTitle(language));
    }
}

void PersonElement::Reset()
{
    SeenUnseenElement::Reset();
    // The base clears only its own table; entries left here would still answer names for languages
    // the element no longer lists.
    m_names.Clear();
}

std::string PersonElement::GetTitle(const LanguageDefinition* language) const
{
    const NameEntry* entry = m_names.Find(language);
    return entry ? entry->title : std::string();
}

bool PersonElement::SetTitle(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &NameEntry::title, text);
}

std::string PersonElement::GetName(const LanguageDefinition* language) const
{
    const NameEntry* entry = m_names.Find(language);
    return entry ? entry->name : std::string();
}

bool PersonElement::SetName(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &NameEntry::name, text);
}

bool PersonElement::SetText(const LanguageDefinition* language, std::string NameEntry::*text,
                            const std::string& value)
{
    NameEntry* entry = m_names.Find(language);
    if (!entry)
        return false;
    // The member pointer selects title or name, so both setters share one lookup.
    entry->*text = value;
    SetDirty(true);
    return true;
}

} // namespace QN
