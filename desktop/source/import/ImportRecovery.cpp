/*
 * Removes what an import that ended early left on disk and makes thumbnails for pictures that lack
 * one. CleanUp takes the repository path from the configuration and hands it to CleanWorkFolder,
 * which must read the journal before it empties the folder holding it; Run then goes on to
 * MakeMissingThumbnails. RemoveDeadTemporaries stands apart from that path: it goes by file names,
 * inode times and process ids and does not ask the catalogue. The name tests for repository files
 * all rest on IdOfImportName, so a change there changes which files can be deleted.
 */
#include "import/ImportRecovery.h"

#include "imaging/ImageFileWriter.h"
#include "model/values/ByteBuffer.h"
#include "model/exceptions/DebugSink.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "database/Database.h"
#include "database/ImageEntity.h"
#include "database/ThumbnailEntity.h"
#include "imaging/ThumbnailMaker.h"
#include "files/QNCatalogueFiles.h"
#include "import/ImportWorkFolder.h"
#include "files/ImageFileHelpers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    // symlink_status does not follow links, so a link to a file counts as no regular file; a
    // missing path or a failed look gives false too, without throwing.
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
    // At least one digit is needed, and 18 digits at most keep std::stol below from overflowing a
    // 64-bit long.
    if (end == 5 || end - 5 > 18)
        return -1;
    const std::string rest = name.substr(end);
    // "image17.jpg" leaves ".jpg" and gives 17. A lone dot is refused, and so is a second dot,
    // which keeps "image17.jpg.copying" from passing as a picture's file.
    if (rest != "_preview.jpg" && (rest.size() < 2 || rest[0] != '.' || rest.find('.', 1) != std::string::npos))
        return -1;
    return std::stol(name.substr(5, end - 5));
}

bool EntryExists(long id)
{
    // Loads into a fresh entity and compares the id it then holds. An exception from the look-up
    // goes to the caller, so a failed query is not taken for a missing row.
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
    // A link in place of the work folder is not followed: the clean-up ends here with 0.
    if (!fs::is_directory(fs::symlink_status(work, ec)))
        return 0;
    const fs::path journal = work / ImportWorkFolder::JournalName;
    if (IsRegularFile(journal)) {
        std::ifstream in(journal);
        std::string line;
        while (std::getline(in, line)) {
            const ImportWorkFolder::JournalLine noted = ImportWorkFolder::ParseJournalLine(line);
            const std::string& name = noted.name;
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
            if (noted.hasIdentity) {
                // Only the very file the run moved there: one that bore the name before (the
                // move refused to replace it) stays.
                struct stat st {};
                if (::lstat(file.c_str(), &st) != 0 ||
                    static_cast<unsigned long long>(st.st_dev) != noted.device ||
                    static_cast<unsigned long long>(st.st_ino) != noted.inode)
                    continue;
            }
            // A line without an identity gets this far on its name and the missing entry alone; a
            // link or folder of that name stays.
            if (IsRegularFile(file) && fs::remove(file, ec))
                ++removed;
        }
    }
    // Empties the top level of the folder, journal included. The name is compared after the
    // removal, so the journal goes but is not counted: a journal and two pictures add 2.
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (fs::is_regular_file(it->symlink_status(fileError)) && fs::remove(it->path(), fileError) &&
            it->path().filename() != ImportWorkFolder::JournalName)
            ++removed;
    }
    // fs::remove deletes a folder only when it is empty, so a subfolder or a file that could not
    // be removed keeps the work folder in place.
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
    // A repository picture's path is returned without a look at the disk; if the file is missing,
    // the decoding has to report it.
    if (storage->IsRepository())
        return image->GetFilePath();
    // For a picture stored elsewhere its own file comes first, then the preview, provided that is
    // a regular file.
    std::string path = ImageFilePath(image, false);
    if (path.empty()) {
        std::error_code ec;
        path = image->GetPreviewPath();
        if (!fs::is_regular_file(path, ec))
            path.clear();
    }
    return path;
}

} // namespace

int ImportRecovery::MakeMissingThumbnails(const std::atomic<bool>* stop)
{
    int made = 0;
    std::unique_ptr<ThumbnailEntity> thumbnails(Database::CreateThumbnailEntity());
    ImageManager& manager = ImageManager::Instance();
    for (long id : thumbnails->GetImageIdsWithout(0, stop)) {
        // Looked at between pictures, so a stop lets the one in hand finish and the count made so
        // far is still returned.
        if (stop && stop->load())
            break;
        try {
            // The window thread may delete the picture meanwhile (which frees it): it is read
            // under the manager's locks, which a delete takes too, and only while it still
            // has its row; the file is decoded without them.
            std::string source;
            {
                ImageManager::ImageLocks locks;
                if (!EntryExists(id))
                    continue;
                source = ThumbnailSource(manager.GetImageById(id));
            }
            // No file at hand is not a failure: the picture is passed over without a report and
            // still lacks its thumbnail.
            if (source.empty())
                continue;
            const ByteBuffer bytes = ThumbnailMaker::FromFile(source).bytes;
            {
                // A picture deleted while its file was read gets no thumbnail row.
                ImageManager::ImageLocks locks;
                if (!EntryExists(id))
                    continue;
                manager.StoreThumbnail(bytes, id);
            }
            ++made;
        } catch (const QNException& e) {
            // Caught inside the loop, so one unreadable picture does not keep the others from
            // getting theirs.
            Report("no thumbnail for picture " + std::to_string(id), e.GetMessage());
        } catch (const std::exception& e) {
            Report("no thumbnail for picture " + std::to_string(id), e.what());
        }
    }
    return made;
}

int ImportRecovery::CleanUp()
{
    try {
        const std::string repository = XercesConfigurationFile::Instance().GetString("RepositoryPath");
        // Without a configured repository there is nothing to clean, and the result is 0.
        if (!repository.empty())
            return CleanWorkFolder(repository);
    } catch (const QNException& e) {
        Report("the work folder", e.GetMessage());
    } catch (const std::exception& e) {
        Report("the work folder", e.what());
    }
    return 0;
}

ImportRecovery::Result ImportRecovery::Run()
{
    Result result;
    result.removedFiles = CleanUp();
    // CleanUp handles its own exceptions; the look-up of the ids can throw outside the per-picture
    // handlers, and is caught here. thumbnailsMade then stays 0.
    try {
        result.thumbnailsMade = MakeMissingThumbnails();
    } catch (const QNException& e) {
        Report("thumbnails", e.GetMessage());
    } catch (const std::exception& e) {
        Report("thumbnails", e.what());
    }
    return result;
}

bool ImportRecovery::IsImportName(const std::string& name) { return IdOfImportName(name) >= 0; }

bool ImportRecovery::IsPreviewName(const std::string& name)
{
    const std::string suffix = "_preview.jpg";
    // The size test comes first because the subtraction on unsigned sizes would wrap for a shorter
    // name.
    return IsImportName(name) && name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {

// "image17.jpg.copying", "image17.jpg.copying3": a copy beside a repository file.
bool IsCopyingName(const std::string& name)
{
    const std::string marker = ".copying";
    // For "image17.jpg.copying3" the marker is found at 11: "image17.jpg" must be an import name
    // and "3" must be digits. An empty tail passes as well.
    const std::size_t at = name.rfind(marker);
    if (at == std::string::npos || !ImportRecovery::IsImportName(name.substr(0, at)))
        return false;
    const std::string number = name.substr(at + marker.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

// ".image17_preview.jpg.AbCdEf": the picture writer's temporary file beside a repository file
// (a dot, the name, a dot and six letters or digits), and what the comment writers make beside
// it while they fill it.
bool IsWriterTemporaryName(const std::string& name)
{
    return ImportRecovery::IsImportName(ImageFileWriter::TemporaryTarget(name));
}

// The process id in "qnimport-<pid>-XXXXXX", or 0.
pid_t ExtractionOwner(const std::string& name)
{
    const std::string prefix = "qnimport-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    // In "qnimport-4711-AbCdEf" the prefix ends at 9 and the next dash is at 13, which gives
    // "4711".
    const std::size_t dash = name.find('-', prefix.size());
    const std::string digits = name.substr(prefix.size(), dash == std::string::npos ? std::string::npos
                                                                                   : dash - prefix.size());
    // Nine digits at most keep the number within a 32-bit pid_t.
    if (dash == std::string::npos || digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

bool ProcessHasGone(pid_t pid)
{
    // Signal 0 sends nothing and just tests for the process. ESRCH alone means gone; EPERM means
    // it lives under another user. A pid of 0 would address the caller's own process group, hence
    // the first test.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

int ImportRecovery::RemoveDeadTemporaries(const std::string& repositoryFolder, const std::string& tempFolder,
                                          long long createdBefore, const std::atomic<bool>* stop)
{
    int removed = 0;
    std::error_code ec;
    if (!repositoryFolder.empty()) {
        for (fs::directory_iterator it(repositoryFolder, ec), end; !ec && it != end; it.increment(ec)) {
            // A stop ends the whole call, before tempFolder is looked at.
            if (stop && stop->load())
                return removed;
            const std::string name = it->path().filename().string();
            if (!IsCopyingName(name) && !IsWriterTemporaryName(name))
                continue;
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const long long changed =
                static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
            // A negative createdBefore switches the age test off. A file changed at exactly that
            // moment stays.
            if (createdBefore >= 0 && changed >= createdBefore)
                continue;
            std::error_code fileError;
            if (fs::remove(it->path(), fileError))
                ++removed;
        }
    }
    if (!tempFolder.empty()) {
        const uid_t me = ::getuid();
        ec.clear();
        for (fs::directory_iterator it(tempFolder, ec), end; !ec && it != end; it.increment(ec)) {
            const pid_t owner = ExtractionOwner(it->path().filename().string());
            struct stat st {};
            // The temporary folder may be shared, so a folder must belong to this user and its
            // process must be gone. lstat keeps a link to a folder from passing as one. If the
            // process id is in use again, the folder stays.
            if (owner <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_uid != me || !ProcessHasGone(owner))
                continue;
            std::error_code folderError;
            // remove_all returns the number of entries deleted, but a whole tree adds one to the
            // count. A tree removed in part is reported and not counted.
            if (fs::remove_all(it->path(), folderError) > 0 && !folderError)
                ++removed;
            else if (folderError)
                Report("cannot remove " + it->path().string(), folderError.message());
        }
    }
    return removed;
}
