#ifndef QN_TESTS_TESTSUPPORT_H
#define QN_TESTS_TESTSUPPORT_H

// Fixtures shared by the test suites: temporary folders, the shipped profile copied into one,
// a catalogue made from data/catalogue.sql. Header-only so that every suite can include it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace QNTest {

namespace fs = std::filesystem;

// The project's source folder (CTest passes it in QN_SOURCE_DIR).
inline fs::path SourceDir()
{
    const char* dir = std::getenv("QN_SOURCE_DIR");
    if (!dir || !*dir)
        throw std::runtime_error("QN_SOURCE_DIR is not set");
    return fs::path(dir);
}

inline fs::path ShippedProfileDir() { return SourceDir() / "data" / "profile"; }

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        for (int i = 0; i < 100; ++i) {
            fs::path p = fs::temp_directory_path() /
                         ("qntest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
            std::error_code ec;
            if (fs::create_directory(p, ec)) {
                m_path = p;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

// Copies every file of the shipped profile folder into dir.
inline void CopyShippedProfile(const fs::path& dir)
{
    for (const auto& e : fs::directory_iterator(ShippedProfileDir())) {
        if (e.is_regular_file())
            fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    }
}

// Creates an empty catalogue at path from data/catalogue.sql with the sqlite3 shell.
inline void CreateCatalogue(const fs::path& path)
{
    const fs::path schema = SourceDir() / "data" / "catalogue.sql";
    const std::string cmd = "sqlite3 '" + path.string() + "' < '" + schema.string() + "'";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("sqlite3 failed: " + cmd);
}

// Changes the working folder for the lifetime of the object (the XML stores read from it).
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd()
    {
        std::error_code ec;
        fs::current_path(m_old, ec);
    }

private:
    fs::path m_old;
};

} // namespace QNTest

#endif
