/*
 * Declares the element that holds four texts of a person for each of its languages. The language
 * overrides and the text accessors work on one shared table, m_languages, whose rows are
 * LanguageEntry objects.
 */
#ifndef QN_CORE_PERSONELEMENT_H
#define QN_CORE_PERSONELEMENT_H

#include "core/Element.h"

#include <string>
#include <vector>

namespace QN {

// Element of kind Person (a person shown in the picture).
class PersonElement : public Element {
public:
    // One row of the table. The language is referred to by a plain pointer that the entry does not
    // delete, so the definition has to outlive it.
    struct LanguageEntry {
        LanguageDefinition* language = nullptr;
        std::string title;
        std::string name;
        std::string seen;
        std::string unseen;
        bool stored = false;
    };

    PersonElement();
    // Copying goes member by member and so takes over the table as a whole, unlike CopyFrom, which
    // merges language by language. As the copy operations are declared, there are no implicit
    // moves: moving a person copies it.
    PersonElement(const PersonElement& other) = default;
    PersonElement& operator=(const PersonElement& other) = default;
    ~PersonElement() override;

    std::string GetKindName() const override;
    std::string GetDisplayText() const override;
    bool IsLanguageStored(const LanguageDefinition* language) const override;
    bool SetLanguageStored(const LanguageDefinition* language, bool value) override;
    std::vector<LanguageDefinition*> GetLanguages() const override;
    bool AddLanguage(LanguageDefinition* language) override;
    bool RemoveLanguage(const LanguageDefinition* language) override;
    using Element::CopyFrom;
    // The using line above keeps the other CopyFrom overloads of Element visible, which this
    // override would hide.
    void CopyFrom(const Element* source) override;
    void Reset() override;

    // Texts per language: a getter answers the empty text for a language the element lacks;
    // a setter refuses it (false) and never adds a language.
    std::string GetTitle(const LanguageDefinition* language) const;
    std::string GetName(const LanguageDefinition* language) const;
    std::string GetSeen(const LanguageDefinition* language) const;
    std::string GetUnseen(const LanguageDefinition* language) const;
    bool SetTitle(const LanguageDefinition* language, const std::string& text);
    bool SetName(const LanguageDefinition* language, const std::string& text);
    bool SetSeen(const LanguageDefinition* language, const std::string& text);
    bool SetUnseen(const LanguageDefinition* language, const std::string& text);

private:
    // The one place where the four setters write; the member pointer says which text of the entry
    // is meant.
    bool SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                 const std::string& value);

    LanguageTable<LanguageEntry> m_languages;
};

} // namespace QN

using QN::PersonElement;

#endif
