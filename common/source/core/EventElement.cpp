#include "core/EventElement.h"

namespace QN {

EventElement::EventElement() : Element(EventKind)
{
}

EventElement::~EventElement() = default;

std::string EventElement::GetKindName() const
{
    return "Event";
}

std::string EventElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    return MakeDisplayText(GetSeen(language));
}

bool EventElement::IsLanguageStored(const LanguageDefinition* language) const
{
    return m_languages.IsStored(language);
}

bool EventElement::SetLanguageStored(const LanguageDefinition* language, bool value)
{
    return m_languages.SetStored(language, value);
}

std::vector<LanguageDefinition*> EventElement::GetLanguages() const
{
    return m_languages.Languages();
}

bool EventElement::AddLanguage(LanguageDefinition* language)
{
    if (!m_languages.Add(language))
        return false;
    SetDirty(true);
    return true;
}

bool EventElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!m_languages.Remove(language))
        return false;
    SetDirty(true);
    return true;
}

void EventElement::CopyFrom(const Element* source)
{
    if (!source || source->GetKind() != GetKind())
        return;
    const EventElement* other = dynamic_cast<const EventElement*>(source);
    if (!other)
        return;
    for (LanguageDefinition* language : other->GetLanguages()) {
        if (!HasLanguage(language))
            AddLanguage(language);
        SetSeen(language, other->GetSeen(language));
        SetUnseen(language, other->GetUnseen(language));
    }
}

void EventElement::Reset()
{
    Element::Reset();
    m_languages.Clear();
}

std::string EventElement::GetSeen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->seen : std::string();
}

bool EventElement::SetSeen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::seen, text);
}

std::string EventElement::GetUnseen(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->unseen : std::string();
}

bool EventElement::SetUnseen(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::unseen, text);
}

bool EventElement::SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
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
