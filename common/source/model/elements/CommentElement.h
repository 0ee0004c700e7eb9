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

    // What the comment is, where it is known: the import takes a file's title, headline and
    // caption each into a comment of its own, and the export puts each back in its field.
    enum Purpose { NoPurpose = 0, TitlePurpose = 1, HeadlinePurpose = 2, CaptionPurpose = 3 };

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

    // The purpose; setting another one marks the element dirty. CopyFrom takes the source's
    // purpose when it has one (a value edited without a purpose keeps the element's), Reset
    // clears it.
    Purpose GetPurpose() const { return m_purpose; }
    void SetPurpose(Purpose purpose);

private:
    bool SetText(const LanguageDefinition* language, std::string LanguageEntry::*text,
                 const std::string& value);

    LanguageTable<LanguageEntry> m_languages;
    Purpose m_purpose = NoPurpose;
};

} // namespace QN

using QN::CommentElement;

#endif
