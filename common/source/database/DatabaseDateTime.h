#ifndef QN_DATABASE_DATABASEDATETIME_H
#define QN_DATABASE_DATABASEDATETIME_H

#include "model/values/DateTime.h"

#include <string>

namespace QN {

// A DateTime with the catalogue's column forms: the date as eight digits YYYYMMDD and the time
// as six digits HHMMSS, an unknown year written 9999 and every other unknown part 99.
class DatabaseDateTime : public DateTime {
public:
    // Year 9999 and every other part 99, as plain numbers (not as unknown parts).
    DatabaseDateTime();
    DatabaseDateTime(const DateTime& other);
    ~DatabaseDateTime() override;

    // Reads YYYYMMDD; 9999 and 99 become unknown parts. A date column read back as a number
    // loses its leading zeros, so a shorter text of digits is left-padded with zeros first.
    // Anything but one to eight digits fails with "bad cast".
    void SetDateFromFixedText(const std::string& text) override;
    // Reads HHMMSS (left-padded like the date); each 99 becomes an unknown part.
    void SetTimeFromFixedText(const std::string& text) override;

    virtual std::string GetDatabaseDateText() const;
    virtual std::string GetDatabaseTimeText() const;
};

} // namespace QN

using QN::DatabaseDateTime;

#endif
