#ifndef QN_CORE_PERSONELEMENT_H
#define QN_CORE_PERSONELEMENT_H

#include "model/elements/SeenUnseenElement.h"

#include <string>

namespace QN {

// Element of kind Person (a person shown in the picture): the seen and unseen texts of the
// shared shape, and per content language a title and a name; the display text is the name, or
// the seen text when the name is empty.
class PersonElement : public SeenUnseenElement {
public:
    PersonElement();
    PersonElement(const PersonElement& other) = default;
    PersonElement& operator=(const PersonElement& other) = default;
    ~PersonElement() override;

    std::string GetDisplayText() const override;
    bool AddLanguage(LanguageDefinition* language) override;
    bool RemoveLanguage(const LanguageDefinition* language) override;
    using Element::CopyFrom;
    void CopyFrom(const Element* source) override;
    void Reset() override;

    // Texts per language: a getter answers the empty text for a language the element lacks;
    // a setter refuses it (false) and never adds a language.
    std::string GetTitle(const LanguageDefinition* language) const;
    std::string GetName(const LanguageDefinition* language) const;
    bool SetTitle(const LanguageDefinition* language, const std::string& text);
    bool SetName(const LanguageDefinition* language, const std::string& text);

private:
    // The title and name of one language; the languages follow the shared table.
    struct NameEntry {
        LanguageDefinition* language = nullptr;
        std::string title;
        std::string name;
        bool stored = false;
    };

    bool SetText(const LanguageDefinition* language, std::string NameEntry::*text, const std::string& value);

    LanguageTable<NameEntry> m_names;
};

} // namespace QN

using QN::PersonElement;

#endif
