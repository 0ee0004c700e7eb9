/*
 * Keeps a person's texts in a table with one entry per language and marks the element dirty when a
 * text or the set of languages changes. The getters look the entry up and answer a copy of one
 * text. The setters all go through SetText, which writes only into an entry that exists, so
 * AddLanguage has to come before the first text of a language. CopyFrom follows that same order
 * when it merges another person into this one.
 */
#include "core/PersonElement.h"

namespace QN {

PersonElement::PersonElement() : Element(PersonKind)
{
}

PersonElement::~PersonElement() = default;

std::string PersonElement::GetKindName() const
{
    return "Person";
}

std::string PersonElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    std::string text = GetName(language);
    // The name is empty both when the language has no entry and when its entry has no name; either
    // way the seen text of the same language is tried, and it may be empty too.
    if (text.empty())
        text = GetSeen(language);
    return MakeDisplayText(text);
}

bool PersonElement::IsLanguageStored(const LanguageDefinition* language) const
{
    return m_languages.IsStored(language);
}

bool PersonElement::SetLanguageStored(const LanguageDefinition* language, bool value)
{
    return m_languages.SetStored(language, value);
}

std::vector<LanguageDefinition*> PersonElement::GetLanguages() const
{
    return m_languages.Languages();
}

bool PersonElement::AddLanguage(LanguageDefinition* language)
{
    // A refused language leaves the dirty flag as it was.
    if (!m_languages.Add(language))
        return false;
    SetDirty(true);
    return true;
}

bool PersonElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!m_languages.Remove(language))
        return false;
    SetDirty(true);
    return true;
}

// Merges rather than replaces: with languages A and B here and B and C in the source, A keeps its
// texts, B takes the source's texts (empty ones too) and C is added. The stored flags are not
// carried over. A null source or one of another kind changes nothing.
void PersonElement::CopyFrom(const Element* source)
{
    if (!source || source->GetKind() != GetKind())
        return;
    const PersonElement* other = dynamic_cast<const PersonElement*>(source);
    if (!other)
        return;
    for (LanguageDefinition* language : other->GetLanguages()) {
        // The entry must exist before the four setters below, which would otherwise refuse the
        // texts.
        if (!HasLanguage(language))
            AddLanguage(language);
        SetName(language, other->GetName(language));
        SetTitle(language, other->GetTitle(language));
        SetSeen(language, other->GetSeen(language));
        SetUnseen(language, other->GetUnseen(language));
    }
}

void PersonElement::Reset()
{
    Element::Reset();
    m_languages.Clear();
}

std::string PersonElement::GetTitle(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->title : std::string();
}

bool PersonElement::SetTitle(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::title, text);
}

std::string PersonElement::GetName(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->name : std::string();
}

bool PersonElement::SetName(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::name, text);
}

std::string PersonElement::GetSeen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->seen : std::string();
}

bool PersonElement::SetSeen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::seen, text);
}

std::string PersonElement::GetUnseen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->unseen : std::string();
}

bool PersonElement::SetUnseen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::unseen, text);
}

// The member pointer picks the text to write: SetName passes &LanguageEntry::name, so entry->*text
// is entry->name. Writing the value already there still marks the element dirty.
bool PersonElement::SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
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
