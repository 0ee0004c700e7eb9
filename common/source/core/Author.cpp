/*
 * Creates author records and stores the values given to them. A new record starts with the
 * definitions for code 0, the id -1 and the dirty flag set. The setters then copy their value and
 * raise the flag without comparing, so setting an equal value marks the record dirty too.
 */
#include "core/Author.h"

#include "core/CountryDefinition.h"
#include "core/LanguageDefinition.h"
#include "core/Xerces/XercesDataElementManager.h"

namespace QN {

// The flag starts true, so a record that nobody has edited yet already reports IsDirty.
Author::Author()
    : m_countryLabel(XercesDataElementManager::Instance().CountryByCode(0)),
      m_languageLabel(XercesDataElementManager::Instance().LanguageByCode(0)),
      m_dirty(true),
      m_authorId(-1)
{
}

Author::~Author() = default;

void Author::SetTitle(const std::string& value)
{
    m_title = value;
    m_dirty = true;
}

void Author::SetName(const std::string& value)
{
    m_name = value;
    m_dirty = true;
}

void Author::SetEmail(const std::string& value)
{
    m_email = value;
    m_dirty = true;
}

void Author::SetUrl(const std::string& value)
{
    m_url = value;
    m_dirty = true;
}

void Author::SetPhone(const std::string& value)
{
    m_phone = value;
    m_dirty = true;
}

void Author::SetStreet1(const std::string& value)
{
    m_street1 = value;
    m_dirty = true;
}

void Author::SetStreet2(const std::string& value)
{
    m_street2 = value;
    m_dirty = true;
}

void Author::SetCity(const std::string& value)
{
    m_city = value;
    m_dirty = true;
}

void Author::SetPostcode(const std::string& value)
{
    m_postcode = value;
    m_dirty = true;
}

void Author::SetState(const std::string& value)
{
    m_state = value;
    m_dirty = true;
}

void Author::SetCountryLabel(CountryDefinition* value)
{
    m_countryLabel = value;
    m_dirty = true;
}

void Author::SetLanguageLabel(LanguageDefinition* value)
{
    m_languageLabel = value;
    m_dirty = true;
}

// Code that wants a clean record must call SetDirty(false) after this call, not before it.
void Author::SetAuthorId(long value)
{
    m_authorId = value;
    m_dirty = true;
}

} // namespace QN
