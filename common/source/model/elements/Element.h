#ifndef QN_CORE_ELEMENT_H
#define QN_CORE_ELEMENT_H

#include <string>
#include <vector>

namespace QN {

class LanguageDefinition;

// One descriptive item of a catalogue entry (a person, an event, a location, another thing
// or a comment). Every kind keeps its texts once per content language; languages are the
// definition objects of the data-element manager, compared by identity and never owned.
class Element {
public:
    // Kind codes.
    enum Kind { PersonKind = 0, EventKind = 1, LocationKind = 2, OtherKind = 3, CommentKind = 4 };

    virtual ~Element();

    // The kind's name, which is also the name of its data-element category.
    virtual std::string GetKindName() const;
    // Short caption for lists, blocks and tree items.
    virtual std::string GetDisplayText() const = 0;
    virtual bool IsLanguageStored(const LanguageDefinition* language) const = 0;
    // Sets the language's stored flag (false when the element lacks the language); the
    // dirty flag is left alone.
    virtual bool SetLanguageStored(const LanguageDefinition* language, bool value) = 0;
    // Every language the element has, in the element's own (insertion) order.
    virtual std::vector<LanguageDefinition*> GetLanguages() const = 0;
    virtual bool HasLanguage(const LanguageDefinition* language) const;
    // True when the element has every language of the list whose DBCode is above 0.
    virtual bool HasAllLanguages(const std::vector<LanguageDefinition*>& languages) const;
    // Adds the language with empty texts (false for null or a language the element has).
    virtual bool AddLanguage(LanguageDefinition* language) = 0;
    // Drops the language and its texts (false for null or an absent language).
    virtual bool RemoveLanguage(const LanguageDefinition* language) = 0;
    // The language of "DefaultLocale" when the element has it, else its first language,
    // else null.
    virtual LanguageDefinition* GetDisplayLanguage() const;
    // Copies every language and text of an element of the same kind into this one; an
    // element of another kind (or null) is ignored.
    virtual void CopyFrom(const Element* source) = 0;
    // Back to the new state: id -1, dirty; the kinds also drop all languages.
    virtual void Reset();
    // Line feeds and carriage returns become spaces; the length never changes.
    virtual std::string RemoveLineBreaks(std::string text) const;

    void CopyFrom(const Element& source) { CopyFrom(&source); }

    int GetKind() const { return m_kind; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    long GetElementId() const { return m_elementId; }
    // Also marks the element dirty.
    void SetElementId(long elementId);
    bool IsStored() const { return m_elementId != -1; }

    // The display cut: a text of 20 bytes or more keeps its first 17 bytes (fewer when that
    // would split a UTF-8 character) followed by "...".
    static std::string ShortenDisplayText(const std::string& text);

protected:
    explicit Element(int kind);
    Element(const Element& other) = default;
    Element& operator=(const Element& other) = default;

    // The shared part of GetDisplayText: the category label when the primary text is empty,
    // else the shortened text without line breaks.
    std::string MakeDisplayText(const std::string& primaryText) const;

    // The language table of a kind: entries in insertion order, found by definition
    // identity. Entry has the members `language` and `stored` besides the kind's texts.
    template <class Entry>
    class LanguageTable {
    public:
        Entry* Find(const LanguageDefinition* language)
        {
            if (!language)
                return nullptr;
            for (Entry& e : m_entries)
                if (e.language == language)
                    return &e;
            return nullptr;
        }
        const Entry* Find(const LanguageDefinition* language) const
        {
            return const_cast<LanguageTable*>(this)->Find(language);
        }
        Entry* Add(LanguageDefinition* language)
        {
            if (!language || Find(language))
                return nullptr;
            Entry e;
            e.language = language;
            e.stored = false;
            m_entries.push_back(e);
            return &m_entries.back();
        }
        bool Remove(const LanguageDefinition* language)
        {
            if (!language)
                return false;
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->language == language) {
                    m_entries.erase(it);
                    return true;
                }
            }
            return false;
        }
        bool IsStored(const LanguageDefinition* language) const
        {
            const Entry* e = Find(language);
            return e && e->stored;
        }
        bool SetStored(const LanguageDefinition* language, bool value)
        {
            Entry* e = Find(language);
            if (!e)
                return false;
            e->stored = value;
            return true;
        }
        std::vector<LanguageDefinition*> Languages() const
        {
            std::vector<LanguageDefinition*> result;
            result.reserve(m_entries.size());
            for (const Entry& e : m_entries)
                result.push_back(e.language);
            return result;
        }
        void Clear() { m_entries.clear(); }

    private:
        std::vector<Entry> m_entries;
    };

private:
    int m_kind;
    bool m_dirty;
    long m_elementId;
};

} // namespace QN

using QN::Element;

#endif
