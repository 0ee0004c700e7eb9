/*
 * Creates company records and takes in their field values. The constructor looks up the country
 * and language definitions for code 0, so both labels have a default before a caller chooses one.
 * After that the setters follow one pattern, assign and then raise the dirty flag, with no test
 * for an unchanged value.
 */
#include "core/Company.h"

#include "core/CountryDefinition.h"
#include "core/LanguageDefinition.h"
#include "core/Xerces/XercesDataElementManager.h"

namespace QN {

// The id -1 makes IsStored false, and the raised flag makes the new record count as unsaved
// although its texts are empty.
Company::Company()
    : m_countryLabel(XercesDataElementManager::Instance().CountryByCode(0)),
      m_languageLabel(XercesDataElementManager::Instance().LanguageByCode(0)),
      m_dirty(true),
      m_companyId(-1)
{
}

Company::~Company() = default;

void Company::SetName(const std::string& value)
{
    m_name = value;
    m_dirty = true;
}

void Company::SetContactName(const std::string& value)
{
    m_contactName = value;
    m_dirty = true;
}

void Company::SetContactEmail(const std::string& value)
{
    m_contactEmail = value;
    m_dirty = true;
}

void Company::SetContactPhone(const std::string& value)
{
    m_contactPhone = value;
    m_dirty = true;
}

void Company::SetUrl(const std::string& value)
{
    m_url = value;
    m_dirty = true;
}

void Company::SetStreet1(const std::string& value)
{
    m_street1 = value;
    m_dirty = true;
}

void Company::SetStreet2(const std::string& value)
{
    m_street2 = value;
    m_dirty = true;
}

void Company::SetCity(const std::string& value)
{
    m_city = value;
    m_dirty = true;
}

void Company::SetPostcode(const std::string& value)
{
    m_postcode = value;
    m_dirty = true;
}

void Company::SetState(const std::string& value)
{
    m_state = value;
    m_dirty = true;
}

// Keeps the pointer only; a null is accepted and GetCountryLabel then returns it.
void Company::SetCountryLabel(CountryDefinition* value)
{
    m_countryLabel = value;
    m_dirty = true;
}

void Company::SetLanguageLabel(LanguageDefinition* value)
{
    m_languageLabel = value;
    m_dirty = true;
}

void Company::SetCompanyId(long value)
{
    m_companyId = value;
    m_dirty = true;
}

} // namespace QN
