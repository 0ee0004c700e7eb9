/*
 * Holds seen and unseen texts per language in m_languages and shows the seen text of the display
 * language. Reads look the entry up and fall back to an empty string; writes go through SetText,
 * which never creates an entry. AddLanguage therefore has to come before the first write, as it
 * does in CopyFrom.
 */
#include "core/OtherElement.h"

namespace QN {

OtherElement::OtherElement() : Element(OtherKind)
{
}

OtherElement::~OtherElement() = default;

std::string OtherElement::GetKindName() const
{
    return "Other";
}

std::string OtherElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    return MakeDisplayText(GetSeen(language));
}

bool OtherElement::IsLanguageStored(const LanguageDefinition* language) const
{
    return m_languages.IsStored(language);
}

bool OtherElement::SetLanguageStored(const LanguageDefinition* language, bool value)
{
    return m_languages.SetStored(language, value);
}

std::vector<LanguageDefinition*> OtherElement::GetLanguages() const
{
    return m_languages.Languages();
}

bool OtherElement::AddLanguage(LanguageDefinition* language)
{
    // A refused add returns before SetDirty, so it does not mark the element as changed.
    if (!m_languages.Add(language))
        return false;
    SetDirty(true);
    return true;
}

bool OtherElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!m_languages.Remove(language))
        return false;
    SetDirty(true);
    return true;
}

void OtherElement::CopyFrom(const Element* source)
{
    if (!source || source->GetKind() != GetKind())
        return;
    const OtherElement* other = dynamic_cast<const OtherElement*>(source);
    if (!other)
        return;
    // GetLanguages returns its own vector, so adding entries inside the loop cannot invalidate the
    // iteration.
    for (LanguageDefinition* language : other->GetLanguages()) {
        if (!HasLanguage(language))
            AddLanguage(language);
        SetSeen(language, other->GetSeen(language));
        SetUnseen(language, other->GetUnseen(language));
    }
}

void OtherElement::Reset()
{
    Element::Reset();
    m_languages.Clear();
}

std::string OtherElement::GetSeen(const LanguageDefinition* language) const
{
    // A language without an entry and one with an empty text give the same result; callers cannot
    // tell them apart from this.
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->seen : std::string();
}

bool OtherElement::SetSeen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::seen, text);
}

std::string OtherElement::GetUnseen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->unseen : std::string();
}

bool OtherElement::SetUnseen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::unseen, text);
}

// The member pointer selects which of the two texts to write, so both setters share the lookup and
// the dirty mark.
bool OtherElement::SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                           const std::string& value)
{
    LanguageEntry* entry = m_languages.Find(language);
    if (!entry)
        return false;
    entry->*text = value;
    // Set even when the new value equals the old one, as the two are not compared.
    SetDirty(true);
    return true;
}

} // namespace QN
