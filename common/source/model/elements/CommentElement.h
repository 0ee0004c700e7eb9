#ifndef QN_CORE_COMMENTELEMENT_H
#define QN_CORE_COMMENTELEMENT_H

#include "model/elements/Element.h"

#include <string>
#include <vector>

namespace QN {

// Element of kind Comment (a free comment on the picture).
class CommentElement : public Element {
public:
    struct LanguageEntry {
        LanguageDefinition* language = nullptr;
        std::string commentText;
        bool stored = false;
    };

    CommentElement();
    CommentElement(const CommentElement& other) = default;
    CommentElement& operator=(const CommentElement& other) = default;
    ~CommentElement() override;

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
    std::string GetCommentText(const LanguageDefinition* language) const;
    bool SetCommentText(const LanguageDefinition* language, const std::string& text);

private:
    bool SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                 const std::string& value);

    LanguageTable<LanguageEntry> m_languages;
};

} // namespace QN

using QN::CommentElement;

#endif
