#ifndef QN_TESTS_HELDREADER_H
#define QN_TESTS_HELDREADER_H

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace QNTest {

// Another program holding a read transaction on the catalogue, as a sqlite3 shell left at
// "BEGIN; SELECT ..." or a database browser does: while it lives, every commit of the
// catalogue's own connection waits the busy timeout and fails. Release ends it early.
class HeldReader {
public:
    explicit HeldReader(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            throw std::runtime_error("cannot open " + path);
        }
        char* error = nullptr;
        if (sqlite3_exec(m_db, "BEGIN; SELECT COUNT(*) FROM QNImage;", nullptr, nullptr, &error) !=
            SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            sqlite3_close_v2(m_db);
            throw std::runtime_error("cannot hold a read transaction: " + message);
        }
    }
    HeldReader(const HeldReader&) = delete;
    HeldReader& operator=(const HeldReader&) = delete;
    ~HeldReader() { Release(); }

    void Release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace QNTest

#endif
