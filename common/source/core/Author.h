/*
 * Holds an author's contact data in memory together with a row id and a dirty flag. The setters
 * raise the flag and nothing in the class lowers it except a call of SetDirty(false). The object
 * stores nothing itself; whoever writes the row reads the getters and then settles the id and the
 * flag.
 */
#ifndef QN_CORE_AUTHOR_H
#define QN_CORE_AUTHOR_H

#include <string>

namespace QN {

class CountryDefinition;
class LanguageDefinition;

// One author of pictures (table QNAuthor). Country and language point to definitions of the
// data-element manager; the table keeps their DBCodes. Every setter marks the record dirty;
// nothing is checked.
class Author {
public:
    Author();
    // A copy takes the id and the flag as well: the copy of an author with id 7 also reports
    // IsStored and names row 7. The definition pointers are shared, not cloned.
    Author(const Author& other) = default;
    Author& operator=(const Author& other) = default;
    virtual ~Author();

    // The text getters return references into the object, so they are valid only while it lives
    // and show later changes.
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetEmail() const { return m_email; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetPhone() const { return m_phone; }
    const std::string& GetStreet1() const { return m_street1; }
    const std::string& GetStreet2() const { return m_street2; }
    const std::string& GetCity() const { return m_city; }
    const std::string& GetPostcode() const { return m_postcode; }
    const std::string& GetState() const { return m_state; }
    CountryDefinition* GetCountryLabel() const { return m_countryLabel; }
    LanguageDefinition* GetLanguageLabel() const { return m_languageLabel; }

    void SetTitle(const std::string& value);
    void SetName(const std::string& value);
    void SetEmail(const std::string& value);
    void SetUrl(const std::string& value);
    void SetPhone(const std::string& value);
    void SetStreet1(const std::string& value);
    void SetStreet2(const std::string& value);
    void SetCity(const std::string& value);
    void SetPostcode(const std::string& value);
    void SetState(const std::string& value);
    void SetCountryLabel(CountryDefinition* value);
    void SetLanguageLabel(LanguageDefinition* value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetAuthorId() const { return m_authorId; }
    void SetAuthorId(long value);
    // Compares with -1 alone, so an id of 0 counts as stored.
    bool IsStored() const { return m_authorId != -1; }

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    std::string m_title;
    std::string m_name;
    std::string m_email;
    std::string m_url;
    std::string m_phone;
    std::string m_street1;
    std::string m_street2;
    std::string m_city;
    std::string m_postcode;
    std::string m_state;
    // Not owned: the destructor leaves both definitions alone, so they must outlive the record.
    CountryDefinition* m_countryLabel;
    LanguageDefinition* m_languageLabel;
    bool m_dirty;
    long m_authorId;
};

} // namespace QN

using QN::Author;

#endif
