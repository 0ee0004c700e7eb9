/*
 * Implements what all kinds of element share: the id and dirty state, the language checks and the
 * short display text. The checks rest on GetLanguages, which each concrete kind supplies. For
 * display, a kind picks a language with GetDisplayLanguage and hands its text to MakeDisplayText.
 * These two need the registered setting and data-element providers.
 */
#include "model/elements/Element.h"

#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/definitions/SettingProvider.h"
#include "model/definitions/DataElementManager.h"

#include <algorithm>

namespace QN {

namespace {

const std::string::size_type DisplayCutLength = 20; // texts this long or longer are cut
// With the three dots this makes 20 bytes, so a cut text is never longer than the shortest text
// that is cut.
const std::string::size_type DisplayKeptBytes = 17;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// A new element counts as dirty and, with id -1, as not stored.
Element::Element(int kind) : m_kind(kind), m_dirty(true), m_elementId(-1)
{
}

Element::~Element() = default;

std::string Element::GetKindName() const
{
    return "Invalid";
}

bool Element::HasLanguage(const LanguageDefinition* language) const
{
    if (!language)
        return false;
    const std::vector<LanguageDefinition*> languages = GetLanguages();
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

bool Element::HasAllLanguages(const std::vector<LanguageDefinition*>& languages) const
{
    for (const LanguageDefinition* language : languages) {
        // Null entries and definitions with a code of 0 or below are skipped, so they never make
        // the check fail.
        if (language && language->GetDBCode() > 0 && !HasLanguage(language))
            return false;
    }
    return true;
}

LanguageDefinition* Element::GetDisplayLanguage() const
{
    const std::string locale = SettingProvider::GetString("DefaultLocale");
    LanguageDefinition* preferred = DataElementManager::Instance().LanguageByLocale(locale);
    // Fails as well for the default definition that an unknown locale yields, unless the element
    // has that very object.
    if (HasLanguage(preferred))
        return preferred;
    const std::vector<LanguageDefinition*> languages = GetLanguages();
    return languages.empty() ? nullptr : languages.front();
}

void Element::Reset()
{
    m_elementId = -1;
    m_dirty = true;
}

std::string Element::RemoveLineBreaks(std::string text) const
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

void Element::SetElementId(long elementId)
{
    m_elementId = elementId;
    m_dirty = true;
}

std::string Element::ShortenDisplayText(const std::string& text)
{
    if (text.size() < DisplayCutLength)
        return text;
    // Step back over continuation bytes so that no multi-byte character is split (at most
    // three: a longer run is not UTF-8, and is cut where it stands).
    std::string::size_type keep = DisplayKeptBytes;
    // text[keep] is the first byte dropped. If a two-byte character fills bytes 16 and 17,
    // text[17] is a continuation byte, keep falls to 16 and the whole character goes.
    while (keep > DisplayKeptBytes - 3 && IsUtf8Continuation(text[keep]))
        --keep;
    if (IsUtf8Continuation(text[keep]))
        keep = DisplayKeptBytes;
    return text.substr(0, keep) + "...";
}

std::string Element::MakeDisplayText(const std::string& primaryText) const
{
    // The kind name doubles as the category name, so a kind that does not override GetKindName
    // would look up "Invalid".
    if (primaryText.empty())
        return DataElementManager::Instance().CategoryByName(GetKindName())->GetLabelText();
    return RemoveLineBreaks(ShortenDisplayText(primaryText));
}

} // namespace QN
