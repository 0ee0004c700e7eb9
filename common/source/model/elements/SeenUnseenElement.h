#ifndef QN_CORE_SEENUNSEENELEMENT_H
#define QN_CORE_SEENUNSEENELEMENT_H

#include "model/elements/Element.h"

#include <string>
#include <vector>

namespace QN {

// The shape shared by the Event, Location, Other and Person elements: per content language a
// seen and an unseen text; the display text is the seen text. Event, Location and Other differ
// only by kind and name; Person adds a title and a name per language.
class SeenUnseenElement : public Element {
public:
    struct LanguageEntry {
        LanguageDefinition* language = nullptr;
        std::string seen;
        std::string unseen;
        bool stored = false;
    };

    SeenUnseenElement(Kind kind, const char* kindName);
    SeenUnseenElement(const SeenUnseenElement& other) = default;
    SeenUnseenElement& operator=(const SeenUnseenElement& other) = default;
    ~SeenUnseenElement() override;

    std::string GetKindName() const override;
    std::string GetDisplayText() const override;
    bool IsLanguageStored(const LanguageDefinition* language) const override;
    bool SetLanguageStored(const LanguageDefinition* language, bool value) override;
    std::vector<LanguageDefinition*> GetLanguages() const override;
    bool AddLanguage(LanguageDefinition* language) override;
    bool RemoveLanguage(const LanguageDefinition* language) override;
    using Element::CopyFrom;
    void CopyFrom(const Element* source) override;
    void Reset() override;

    // Texts per language: a getter answers the empty text for a language the element lacks;
    // a setter refuses it (false) and never adds a language.
    std::string GetSeen(const LanguageDefinition* language) const;
    std::string GetUnseen(const LanguageDefinition* language) const;
    bool SetSeen(const LanguageDefinition* language, const std::string& text);
    bool SetUnseen(const LanguageDefinition* language, const std::string& text);

private:
    bool SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                 const std::string& value);

    const char* m_kindName;
    LanguageTable<LanguageEntry> m_languages;
};

} // namespace QN

using QN::SeenUnseenElement;

#endif
