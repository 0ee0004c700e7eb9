#ifndef QN_CORE_AUTHOR_H
#define QN_CORE_AUTHOR_H

#include "model/records/AddressRecord.h"

#include <string>

namespace QN {

// One author of pictures (table QNAuthor): a title, an e-mail address and a telephone number
// besides the name and address.
class Author : public AddressRecord {
public:
    Author();
    Author(const Author& other) = default;
    Author& operator=(const Author& other) = default;
    ~Author() override;

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetEmail() const { return m_email; }
    const std::string& GetPhone() const { return m_phone; }

    void SetTitle(const std::string& value);
    void SetEmail(const std::string& value);
    void SetPhone(const std::string& value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetAuthorId() const { return GetRecordId(); }
    void SetAuthorId(long value) { SetRecordId(value); }

private:
    std::string m_title;
    std::string m_email;
    std::string m_phone;
};

} // namespace QN

using QN::Author;

#endif
