#ifndef QN_TESTS_SCOPEDWRITEAHEADLOG_H
#define QN_TESTS_SCOPEDWRITEAHEADLOG_H

#include "database/sqlite/SQLiteDatabase.h"

namespace QNTest {

// The catalogue's next connections use the write-ahead log, as the program runs it (workers'
// readers of their own need it); plain journal mode again afterwards.
class ScopedWriteAheadLog {
public:
    ScopedWriteAheadLog() { SQLiteDatabase::SetWriteAheadLog(true); }
    ScopedWriteAheadLog(const ScopedWriteAheadLog&) = delete;
    ScopedWriteAheadLog& operator=(const ScopedWriteAheadLog&) = delete;
    ~ScopedWriteAheadLog() { SQLiteDatabase::SetWriteAheadLog(false); }
};

} // namespace QNTest

#endif
