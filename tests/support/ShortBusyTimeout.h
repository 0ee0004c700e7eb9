#ifndef QN_TESTS_SHORTBUSYTIMEOUT_H
#define QN_TESTS_SHORTBUSYTIMEOUT_H

#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"

namespace QNTest {

// Connects the catalogue again with a busy timeout of a few milliseconds, so that commits
// that another program's lock blocks fail at once; the old timeout is back afterwards (for the
// next connection).
class ShortBusyTimeout {
public:
    explicit ShortBusyTimeout(int milliseconds = 20) : m_previous(SQLiteDatabase::BusyTimeout())
    {
        Database::Disconnect();
        SQLiteDatabase::SetBusyTimeout(milliseconds);
        Database::Connect();
    }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;
    ~ShortBusyTimeout() { SQLiteDatabase::SetBusyTimeout(m_previous); }

private:
    int m_previous;
};

} // namespace QNTest

#endif
