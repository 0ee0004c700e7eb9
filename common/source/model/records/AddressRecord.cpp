/*
 * Stores the shared address fields and raises the dirty flag on each set, even when the value is
 * unchanged. The country and language are plain pointers that the record does not free, and copies
 * of a record share them.
 */
#include "model/records/AddressRecord.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/definitions/DataElementManager.h"

namespace QN {

// A new record starts dirty and without a row id, with the definitions looked up under code 0.
AddressRecord::AddressRecord()
    : m_countryLabel(DataElementManager::Instance().CountryByCode(0)),
      m_languageLabel(DataElementManager::Instance().LanguageByCode(0)),
      m_dirty(true),
      m_recordId(-1)
{
}

AddressRecord::~AddressRecord() = default;

void AddressRecord::SetName(const std::string& value)
{
    m_name = value;
    MarkDirty();
}

void AddressRecord::SetUrl(const std::string& value)
{
    m_url = value;
    MarkDirty();
}

void AddressRecord::SetStreet1(const std::string& value)
{
    m_street1 = value;
    MarkDirty();
}

void AddressRecord::SetStreet2(const std::string& value)
{
    m_street2 = value;
    MarkDirty();
}

void AddressRecord::SetCity(const std::string& value)
{
    m_city = value;
    MarkDirty();
}

void AddressRecord::SetPostcode(const std::string& value)
{
    m_postcode = value;
    MarkDirty();
}

void AddressRecord::SetState(const std::string& value)
{
    m_state = value;
    MarkDirty();
}

void AddressRecord::SetCountryLabel(CountryDefinition* value)
{
    m_countryLabel = value;
    m_dirty = true;
}

void AddressRecord::SetLanguageLabel(LanguageDefinition* value)
{
    m_languageLabel = value;
    m_dirty = true;
}

// Since this raises the flag, code that stores a record must call SetDirty(false) after setting
// the new id, not before.
void AddressRecord::SetRecordId(long value)
{
    m_recordId = value;
    m_dirty = true;
}

} // namespace QN
