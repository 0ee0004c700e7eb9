#ifndef QN_CORE_ADDRESSRECORD_H
#define QN_CORE_ADDRESSRECORD_H

#include <string>

namespace QN {

class CountryDefinition;
class LanguageDefinition;

// What the records with a postal address (authors, distributors) have in common: a name, a web
// address, the address itself, a country and a language (definitions of the data-element
// manager; the tables keep their DBCodes), the row id and the dirty flag. Every setter marks
// the record dirty; nothing is checked.
class AddressRecord {
public:
    AddressRecord();
    AddressRecord(const AddressRecord& other) = default;
    AddressRecord& operator=(const AddressRecord& other) = default;
    virtual ~AddressRecord();

    const std::string& GetName() const { return m_name; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetStreet1() const { return m_street1; }
    const std::string& GetStreet2() const { return m_street2; }
    const std::string& GetCity() const { return m_city; }
    const std::string& GetPostcode() const { return m_postcode; }
    const std::string& GetState() const { return m_state; }
    CountryDefinition* GetCountryLabel() const { return m_countryLabel; }
    LanguageDefinition* GetLanguageLabel() const { return m_languageLabel; }

    void SetName(const std::string& value);
    void SetUrl(const std::string& value);
    void SetStreet1(const std::string& value);
    void SetStreet2(const std::string& value);
    void SetCity(const std::string& value);
    void SetPostcode(const std::string& value);
    void SetState(const std::string& value);
    void SetCountryLabel(CountryDefinition* value);
    void SetLanguageLabel(LanguageDefinition* value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetRecordId() const { return m_recordId; }
    void SetRecordId(long value);
    bool IsStored() const { return m_recordId != -1; }

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

protected:
    void MarkDirty() { m_dirty = true; }

private:
    std::string m_name;
    std::string m_url;
    std::string m_street1;
    std::string m_street2;
    std::string m_city;
    std::string m_postcode;
    std::string m_state;
    CountryDefinition* m_countryLabel;
    LanguageDefinition* m_languageLabel;
    bool m_dirty;
    long m_recordId;
};

} // namespace QN

using QN::AddressRecord;

#endif
