/*
 * Keeps a seen and an unseen text per language for one kind of element, all held in m_languages. A
 * language needs an entry, made through AddLanguage, before SetSeen or SetUnseen can store
 * anything; both end in SetText. Successful adds, removals and text writes mark the element dirty,
 * while SetLanguageStored passes its result back without calling SetDirty. CopyFrom is built from
 * these same calls, so it marks the element in the same way.
 */
#include "core/LocationElement.h"

namespace QN {

LocationElement::LocationElement() : Element(LocationKind)
{
}

LocationElement::~LocationElement() = default;

std::string LocationElement::GetKindName() const
{
    return "Location";
}

std::string LocationElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    return MakeDisplayText(GetSeen(language));
}

bool LocationElement::IsLanguageStored(const LanguageDefinition* language) const
{
    return m_languages.IsStored(language);
}

bool LocationElement::SetLanguageStored(const LanguageDefinition* language, bool value)
{
    return m_languages.SetStored(language, value);
}

std::vector<LanguageDefinition*> LocationElement::GetLanguages() const
{
    return m_languages.Languages();
}

bool LocationElement::AddLanguage(LanguageDefinition* language)
{
    if (!m_languages.Add(language))
        return false;
    SetDirty(true);
    return true;
}

bool LocationElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!m_languages.Remove(language))
        return false;
    SetDirty(true);
    return true;
}

void LocationElement::CopyFrom(const Element* source)
{
    // A null source or one of another kind leaves this element untouched, and the caller is not
    // told.
    if (!source || source->GetKind() != GetKind())
        return;
    const LocationElement* other = dynamic_cast<const LocationElement*>(source);
    if (!other)
        return;
    // This merges rather than replaces: languages found only here keep their texts, while those in
    // both are overwritten, even by an empty text. The stored flags are not carried over.
    for (LanguageDefinition* language : other->GetLanguages()) {
        if (!HasLanguage(language))
            AddLanguage(language);
        // The entry has to exist by now, since SetText refuses a language without one and the text
        // would be dropped.
        SetSeen(language, other->GetSeen(language));
        SetUnseen(language, other->GetUnseen(language));
    }
}

void LocationElement::Reset()
{
    Element::Reset();
    m_languages.Clear();
}

std::string LocationElement::GetSeen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->seen : std::string();
}

bool LocationElement::SetSeen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::seen, text);
}

std::string LocationElement::GetUnseen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->unseen : std::string();
}

bool LocationElement::SetUnseen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::unseen, text);
}

bool LocationElement::SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                              const std::string& value)
{
    LanguageEntry* entry = m_languages.Find(language);
    if (!entry)
        return false;
    entry->*text = value;
    SetDirty(true);
    return true;
}

} // namespace QN
