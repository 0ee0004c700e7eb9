/*
 * Scans one folder, not its subfolders, and deletes regular files whose names have the form of a
 * store's temporary and whose store exists beside them. Errors are not reported: one in the scan
 * ends it, one on a file skips that file.
 */
#include "app/QNStoreTemporaries.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSuffix(const std::string& text)
{
    if (text.size() != 6)
        return false;
    // The cast is needed because isalnum is undefined for negative char values.
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

int QNStoreTemporaries::Remove(const std::string& folder)
{
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "." + store + "." + six characters, the store being an XML file that is there.
        if (name.size() < 12 || name[0] != '.' || name[name.size() - 7] != '.' ||
            !IsSuffix(name.substr(name.size() - 6)))
            continue;
        // Cuts the leading dot and the last seven characters: ".a.xml.Ab12Cd" has 13, which leaves
        // the 5 of "a.xml".
        const std::string store = name.substr(1, name.size() - 8);
        if (store.size() < 5 || store.compare(store.size() - 4, 4, ".xml") != 0)
            continue;
        std::error_code fileError;
        if (!fs::is_regular_file(it->path().parent_path() / store, fileError))
            continue;
        // symlink_status does not follow links, so a link with such a name stays.
        if (fs::is_regular_file(it->symlink_status(fileError)) && fs::remove(it->path(), fileError))
            ++removed;
    }
    return removed;
}
