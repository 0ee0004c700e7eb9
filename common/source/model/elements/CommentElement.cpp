/*
 * Keeps a comment's text per language, together with its purpose, on top of the base element. The
 * language table does the look-ups by definition identity, and the methods here add the dirty mark
 * when languages, texts or the purpose change. A language must be added before its text can be
 * set.
 */
#include "model/elements/CommentElement.h"

namespace QN {

CommentElement::CommentElement() : Element(CommentKind)
{
}

CommentElement::~CommentElement() = default;

std::string CommentElement::GetKindName() const
{
    return "Comment";
}

// The display language may be null for an element without languages; the text is then empty and
// the category label is shown.
std::string CommentElement::GetDisplayText() const
{
    const LanguageDefinition* language = GetDisplayLanguage();
    return MakeDisplayText(GetCommentText(language));
}

bool CommentElement::IsLanguageStored(const LanguageDefinition* language) const
{
    return m_languages.IsStored(language);
}

bool CommentElement::SetLanguageStored(const LanguageDefinition* language, bool value)
{
    return m_languages.SetStored(language, value);
}

std::vector<LanguageDefinition*> CommentElement::GetLanguages() const
{
    return m_languages.Languages();
}

bool CommentElement::AddLanguage(LanguageDefinition* language)
{
    // The table refuses null and duplicates, and the element is then not marked dirty.
    if (!m_languages.Add(language))
        return false;
    SetDirty(true);
    return true;
}

bool CommentElement::RemoveLanguage(const LanguageDefinition* language)
{
    if (!m_languages.Remove(language))
        return false;
    SetDirty(true);
    return true;
}

// Merges rather than replaces: languages that only this element has keep their texts. Stored flags
// and the element id are not copied.
void CommentElement::CopyFrom(const Element* source)
{
    if (!source || source->GetKind() != GetKind())
        return;
    const CommentElement* other = dynamic_cast<const CommentElement*>(source);
    if (!other)
        return;
    for (LanguageDefinition* language : other->GetLanguages()) {
        // The language has to exist first, since SetCommentText refuses an absent one.
        if (!HasLanguage(language))
            AddLanguage(language);
        SetCommentText(language, other->GetCommentText(language));
    }
    if (other->GetPurpose() != NoPurpose)
        SetPurpose(other->GetPurpose());
}

void CommentElement::Reset()
{
    // The base part already marks the element dirty, so the purpose can be cleared directly.
    Element::Reset();
    m_languages.Clear();
    m_purpose = NoPurpose;
}

void CommentElement::SetPurpose(Purpose purpose)
{
    if (purpose == m_purpose)
        return;
    m_purpose = purpose;
    SetDirty(true);
}

std::string CommentElement::GetCommentText(const LanguageDefinition* language) const
{
    const LanguageEntry* entry = m_languages.Find(language);
    return entry ? entry->commentText : std::string();
}

bool CommentElement::SetCommentText(const LanguageDefinition* language, const std::string& text)
{
    return SetText(language, &LanguageEntry::commentText, text);
}

// The member pointer selects which text of the entry is written. An equal value still marks the
// element dirty, unlike in SetPurpose.
bool CommentElement::SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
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
