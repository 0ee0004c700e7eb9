#ifndef QN_TESTS_SUPPORT_UNREMOVABLEFILE_H
#define QN_TESTS_SUPPORT_UNREMOVABLEFILE_H

// Makes a file that cannot be removed for the lifetime of the object, as on a read-only share:
// its folder without write access, or (for root, whom that does not stop) the file marked
// immutable. Usable() is false where neither works.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace QNTest {

class UnremovableFile {
public:
    explicit UnremovableFile(const std::filesystem::path& file) : m_file(file)
    {
        if (::geteuid() != 0) {
            m_folder = file.parent_path();
            m_usable = ::chmod(m_folder.c_str(), 0555) == 0;
        } else {
            m_usable = std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) == 0;
        }
    }
    ~UnremovableFile() { Release(); }
    UnremovableFile(const UnremovableFile&) = delete;
    UnremovableFile& operator=(const UnremovableFile&) = delete;

    bool Usable() const { return m_usable; }
    // Removable again.
    void Release()
    {
        if (!m_usable)
            return;
        m_usable = false;
        if (!m_folder.empty())
            ::chmod(m_folder.c_str(), 0755);
        else if (std::system(("chattr -i '" + m_file.string() + "' 2>/dev/null").c_str()) != 0)
            return;
    }

private:
    std::filesystem::path m_file;
    std::filesystem::path m_folder;
    bool m_usable = false;
};

} // namespace QNTest

#endif
