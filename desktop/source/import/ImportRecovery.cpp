#include "import/ImportRecovery.h"

#include "core/ByteBuffer.h"
#include "core/DebugSink.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/QNException.h"
#include "core/Storage.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "database/Database.h"
#include "database/ImageEntity.h"
#include "database/ThumbnailEntity.h"
#include "imaging/ThumbnailMaker.h"
#include "import/ImportWorkFolder.h"
#include "tray/ImageFileHelpers.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// The id of a name the import gives ("image" + id + "." + extension, or "image" + id +
// "_preview.jpg"), or -1 for any other name.
long IdOfImportName(const std::string& name)
{
    if (!ImageManager::IsPlainFileName(name) || name.rfind("image", 0) != 0)
        return -1;
    std::size_t end = 5;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
        ++end;
    if (end == 5 || end - 5 > 18)
        return -1;
    const std::string rest = name.substr(end);
    if (rest != "_preview.jpg" && (rest.size() < 2 || rest[0] != '.' || rest.find('.', 1) != std::string::npos))
        return -1;
    return std::stol(name.substr(5, end - 5));
}

bool EntryExists(long id)
{
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    entity->Load(id);
    return entity->GetImageId() == id;
}

void Report(const std::string& what, const std::string& reason)
{
    QN::DebugOutput("Import clean-up: " + what + ": " + reason);
}

} // namespace

// Files the journal names that no entry holds, then the work folder.
int ImportRecovery::CleanWorkFolder(const std::string& repositoryFolder)
{
    const fs::path repository(repositoryFolder);
    int removed = 0;
    const fs::path work = ImportWorkFolder::FolderOf(repository.string());
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(work, ec)))
        return 0;
    const fs::path journal = work / ImportWorkFolder::JournalName;
    if (IsRegularFile(journal)) {
        std::ifstream in(journal);
        std::string name;
        while (std::getline(in, name)) {
            const long id = IdOfImportName(name);
            if (id < 0)
                continue;
            try {
                if (EntryExists(id))
                    continue;
            } catch (const QNException& e) {
                // Without an answer the file stays.
                Report("cannot look up picture " + std::to_string(id), e.GetMessage());
                continue;
            }
            const fs::path file = repository / name;
            if (IsRegularFile(file) && fs::remove(file, ec))
                ++removed;
        }
    }
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (fs::is_regular_file(it->symlink_status(fileError)) && fs::remove(it->path(), fileError) &&
            it->path().filename() != ImportWorkFolder::JournalName)
            ++removed;
    }
    fs::remove(work, ec);
    return removed;
}

namespace {

// The file a thumbnail of the picture is made from, or empty when none is at hand.
std::string ThumbnailSource(Image* image)
{
    const Storage* storage = image->GetStorage();
    if (!storage)
        return std::string();
    if (storage->IsRepository())
        return image->GetFilePath();
    std::string path = ImageFilePath(image, false);
    if (path.empty()) {
        std::error_code ec;
        path = image->GetPreviewPath();
        if (!fs::is_regular_file(path, ec))
            path.clear();
    }
    return path;
}

int MakeMissingThumbnails()
{
    int made = 0;
    std::unique_ptr<ThumbnailEntity> thumbnails(Database::CreateThumbnailEntity());
    ImageManager& manager = ImageManager::Instance();
    for (long id : thumbnails->GetImageIdsWithout(0)) {
        try {
            Image* image = manager.GetImageById(id);
            const std::string source = ThumbnailSource(image);
            if (source.empty())
                continue;
            manager.StoreThumbnail(ThumbnailMaker::FromFile(source).bytes, id);
            ++made;
        } catch (const QNException& e) {
            Report("no thumbnail for picture " + std::to_string(id), e.GetMessage());
        } catch (const std::exception& e) {
            Report("no thumbnail for picture " + std::to_string(id), e.what());
        }
    }
    return made;
}

} // namespace

ImportRecovery::Result ImportRecovery::Run()
{
    Result result;
    try {
        const std::string repository = XercesConfigurationFile::Instance().GetString("RepositoryPath");
        if (!repository.empty())
            result.removedFiles = CleanWorkFolder(repository);
    } catch (const QNException& e) {
        Report("the work folder", e.GetMessage());
    } catch (const std::exception& e) {
        Report("the work folder", e.what());
    }
    try {
        result.thumbnailsMade = MakeMissingThumbnails();
    } catch (const QNException& e) {
        Report("thumbnails", e.GetMessage());
    } catch (const std::exception& e) {
        Report("thumbnails", e.what());
    }
    return result;
}
