/*
 * Keeps a company's address and contact data with the state needed to store it. The id tells
 * whether a row exists and the dirty flag whether memory may differ from it; the two are
 * independent, so a stored record can be dirty. Setters raise the flag, and SetDirty lets the
 * storing code lower it.
 */
#ifndef QN_CORE_COMPANY_H
#define QN_CORE_COMPANY_H

#include <string>

namespace QN {

class CountryDefinition;
class LanguageDefinition;

// One distributor of pictures (table QNCompany). Country and language point to definitions
// of the data-element manager; the table keeps their DBCodes. Every setter marks the record
// dirty; nothing is checked.
class Company {
public:
    Company();
    // Copies every member, the id included. To make a new company from an existing one, the copy
    // needs SetCompanyId(-1), or it still stands for the source's row.
    Company(const Company& other) = default;
    Company& operator=(const Company& other) = default;
    // Virtual, so that deleting a derived object through a Company pointer runs the derived
    // destructor too.
    virtual ~Company();

    // Returned by reference: copy the text if it must survive a later setter or the company
    // itself.
    const std::string& GetName() const { return m_name; }
    const std::string& GetContactName() const { return m_contactName; }
    const std::string& GetContactEmail() const { return m_contactEmail; }
    const std::string& GetContactPhone() const { return m_contactPhone; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetStreet1() const { return m_street1; }
    const std::string& GetStreet2() const { return m_street2; }
    const std::string& GetCity() const { return m_city; }
    const std::string& GetPostcode() const { return m_postcode; }
    const std::string& GetState() const { return m_state; }
    CountryDefinition* GetCountryLabel() const { return m_countryLabel; }
    LanguageDefinition* GetLanguageLabel() const { return m_languageLabel; }

    void SetName(const std::string& value);
    void SetContactName(const std::string& value);
    void SetContactEmail(const std::string& value);
    void SetContactPhone(const std::string& value);
    void SetUrl(const std::string& value);
    void SetStreet1(const std::string& value);
    void SetStreet2(const std::string& value);
    void SetCity(const std::string& value);
    void SetPostcode(const std::string& value);
    void SetState(const std::string& value);
    void SetCountryLabel(CountryDefinition* value);
    void SetLanguageLabel(LanguageDefinition* value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetCompanyId() const { return m_companyId; }
    void SetCompanyId(long value);
    bool IsStored() const { return m_companyId != -1; }

    bool IsDirty() const { return m_dirty; }
    // Sets the flag either way and touches no other field.
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    std::string m_name;
    std::string m_contactName;
    std::string m_contactEmail;
    std::string m_contactPhone;
    std::string m_url;
    std::string m_street1;
    std::string m_street2;
    std::string m_city;
    std::string m_postcode;
    std::string m_state;
    // Plain pointers that the company never deletes; copies of a company point to the same
    // definitions.
    CountryDefinition* m_countryLabel;
    LanguageDefinition* m_languageLabel;
    bool m_dirty;
    long m_companyId;
};

} // namespace QN

using QN::Company;

#endif
