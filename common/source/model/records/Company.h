#ifndef QN_CORE_COMPANY_H
#define QN_CORE_COMPANY_H

#include "model/records/AddressRecord.h"

#include <string>

namespace QN {

// One distributor of pictures (table QNCompany): a contact's name, e-mail address and telephone
// number besides the name and address.
class Company : public AddressRecord {
public:
    Company();
    Company(const Company& other) = default;
    Company& operator=(const Company& other) = default;
    ~Company() override;

    const std::string& GetContactName() const { return m_contactName; }
    const std::string& GetContactEmail() const { return m_contactEmail; }
    const std::string& GetContactPhone() const { return m_contactPhone; }

    void SetContactName(const std::string& value);
    void SetContactEmail(const std::string& value);
    void SetContactPhone(const std::string& value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetCompanyId() const { return GetRecordId(); }
    void SetCompanyId(long value) { SetRecordId(value); }

private:
    std::string m_contactName;
    std::string m_contactEmail;
    std::string m_contactPhone;
};

} // namespace QN

using QN::Company;

#endif
