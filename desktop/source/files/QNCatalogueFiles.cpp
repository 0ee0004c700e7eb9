/*
 * Tells whether a path belongs to a catalogue entry by taking its name apart and asking the
 * database, not by looking for the file. IsFileOfAnotherEntry first tries the repository folder,
 * where the id in the name leads to an entry whose expected name is rebuilt and compared. It then
 * goes through the overspill storages and counts the entries bearing that file name.
 * IsCatalogueFile asks the same with -1, which leaves no entry out.
 */
#include "files/QNCatalogueFiles.h"

#include "model/definitions/EnumerationOption.h"
#include "core/ImageManager.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "database/Database.h"
#include "database/ImageEntity.h"
#include "database/StorageEntity.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The id a repository name carries: "image17.jpg" and "image17_preview.jpg" give 17; any other
// name gives -1 (also "image017.jpg", which no entry is given).
long RepositoryId(const std::string& name)
{
    const std::string prefix = "image";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    std::size_t end = prefix.size();
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
        ++end;
    const std::string digits = name.substr(prefix.size(), end - prefix.size());
    // Up to 18 digits fit a 64-bit long, so std::stol cannot overflow. The last test refuses a
    // bare "image17" with nothing after the digits.
    if (digits.empty() || digits.size() > 18 || digits[0] == '0' || end >= name.size())
        return -1;
    return std::stol(digits);
}

bool IsRepositoryFileOfEntry(const std::string& name)
{
    const long id = RepositoryId(name);
    if (id < 0)
        return false;
    std::unique_ptr<ImageEntity> entry(Database::CreateImageEntity());
    entry->Load(id);
    // An entry that does not bear the asked id after Load was not found.
    if (entry->GetImageId() != id)
        return false;
    // Storage 1 counts as the repository; an entry elsewhere has only its preview there.
    if (entry->GetStorageId() != 1)
        return name == ImageManager::PreviewFileName(id);
    const EnumerationOption* format = entry->GetFormat();
    return name == ImageManager::RepositoryFileName(id, format ? format->GetExtension() : std::string());
}

} // namespace

bool QNCatalogueFiles::IsSameFolder(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    // Folders that are not there (a volume that is not mounted) compare by their names.
    std::error_code leftError;
    std::error_code rightError;
    // Joining with "" ends the path in a separator, so "/a/b", "/a/b/" and "/a/./b" all become
    // "/a/b/".
    const fs::path left = (fs::absolute(a, leftError) / "").lexically_normal();
    const fs::path right = (fs::absolute(b, rightError) / "").lexically_normal();
    return !leftError && !rightError && left == right;
}

bool QNCatalogueFiles::IsCatalogueFile(const std::string& path)
{
    return IsFileOfAnotherEntry(path, -1);
}

bool QNCatalogueFiles::IsFileOfAnotherEntry(const std::string& path, long imageId)
{
    const fs::path file(path);
    const std::string folder = file.parent_path().string();
    const std::string name = file.filename().string();
    if (name.empty())
        return false;
    // With imageId 17 a name carrying 17 skips the lookup, but is still tried against the storages
    // below.
    if (IsSameFolder(folder, XercesConfigurationFile::Instance().GetString("RepositoryPath")) &&
        (imageId < 0 || RepositoryId(name) != imageId) && IsRepositoryFileOfEntry(name))
        return true;
    // Where the catalogue keeps the left-out entry: its own name on its storage is not counted.
    long ownStorageId = -1;
    std::string ownName;
    if (imageId >= 0) {
        std::unique_ptr<ImageEntity> entry(Database::CreateImageEntity());
        entry->Load(imageId);
        if (entry->GetImageId() == imageId) {
            ownStorageId = entry->GetStorageId();
            ownName = entry->GetOverspillFileName();
        }
    }
    for (Storage* storage : ImageManager::Instance().GetStorages()) {
        auto* entity = dynamic_cast<StorageEntity*>(storage);
        if (!entity || entity->IsRepository() || !IsSameFolder(folder, entity->GetPath()))
            continue;
        // Two entries naming the same file, one of them left out, give 2 - 1 = 1: the file is
        // still another's. The left-out entry alone gives 0.
        int count = entity->CountImagesWithFileName(name);
        if (entity->GetStorageId() == ownStorageId && ownName == name)
            --count;
        if (count > 0)
            return true;
    }
    return false;
}
