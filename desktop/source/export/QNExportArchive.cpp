/*
 * Builds a zip under a temporary name in the target's folder and gives it the target's name once
 * it has passed its checks. Write runs the steps in a fixed order: create, set the mode, add the
 * files, close, flush, count the entries, rename. A step that fails fills the reason and returns
 * false, and the Temporary object then unlinks the unfinished archive. MoveWithoutReplacing is the
 * last step when nothing may be replaced, and other code can call it for single files too.
 */
#include "export/QNExportArchive.h"

#include "archive/QNZipArchive.h"
#include "files/NoReplaceMove.h"
#include "files/QNLeftoverJournal.h"
#include "picture/NewFileNaming.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

// The temporary archive: removed unless it was renamed to the target.
struct Temporary {
    // Empty means there is nothing to unlink.
    std::string path;
    ~Temporary()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

bool FlushToDisk(const std::string& path, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot open " + path + ": " + ErrorText(errno);
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    // Saved before the close, which may set errno itself.
    const int error = errno;
    ::close(fd);
    if (!flushed)
        reason = "cannot write " + path + " to disk: " + ErrorText(error);
    return flushed;
}

// A count of 0 can mean an unreadable archive or one without a first entry; readable tells them
// apart.
int CountEntries(const std::string& path, bool& readable)
{
    QNZipArchive zip(path);
    readable = zip.OpenForReading();
    int count = 0;
    if (readable && zip.GoToFirstEntry())
        do
            ++count;
        while (zip.GoToNextEntry());
    zip.Close();
    return count;
}

} // namespace

bool QNExportArchive::Write(const std::string& target, const std::vector<std::string>& files, int level,
                            bool replace, std::string& reason)
{
    const fs::path where(target);
    // For "/out/a.zip" this gives "/out/.a.zip.XXXXXX". Being in the same folder keeps the final
    // rename within one file system. mkstemp overwrites the X's in place, so the template is noted
    // before the call and pattern is the real file name after it.
    std::string pattern = (where.parent_path() / ("." + where.filename().string() + ".XXXXXX")).string();
    QNLeftoverJournal::NoteTemplate(pattern);
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        reason = "cannot write into " + where.parent_path().string() + ": " + ErrorText(errno);
        return false;
    }
    // The permissions of an archive it replaces, else those a new file gets (mkstemp's are
    // private).
    struct stat old{};
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                         : static_cast<mode_t>(NewFileNaming::NewFileMode());
    ::fchmod(fd, mode);
    ::close(fd);
    // Declared before zip, so it is destroyed after it: on an early return the archive object goes
    // first, then the file.
    Temporary temporary{pattern};

    QNZipArchive zip(pattern);
    if (!zip.OpenForWriting(false)) {
        reason = zip.LastError();
        return false;
    }
    for (const std::string& file : files)
        if (!zip.AddFile(file, level)) {
            reason = zip.LastError();
            zip.Close();
            return false;
        }
    if (zip.Close() != 0) {
        reason = zip.LastError();
        return false;
    }
    if (!FlushToDisk(pattern, reason))
        return false;
    bool readable = false;
    const int entries = CountEntries(pattern, readable);
    // Three files must give three entries; fewer or more fail the write while the target is still
    // untouched.
    if (!readable || entries != static_cast<int>(files.size())) {
        reason = "the archive written cannot be read back";
        return false;
    }
    if (replace) {
        if (std::rename(pattern.c_str(), target.c_str()) != 0) {
            reason = "cannot rename " + pattern + " to " + target + ": " + ErrorText(errno);
            return false;
        }
    } else if (!MoveWithoutReplacing(pattern, target, reason)) {
        return false;
    }
    // Only now, since a failed rename still needs the unlink.
    temporary.path.clear();
    return true;
}

bool QNExportArchive::MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& reason)
{
    // The refusing rename, else a hard link, else an exclusive create and copy (exFAT and FAT
    // through FUSE have neither of the first two).
    const int error = NoReplaceMove::Move(from, to);
    // Move reports 0 or an errno value; reason is set only on failure.
    if (error == 0)
        return true;
    reason = "cannot rename " + from + " to " + to + ": " + ErrorText(error);
    return false;
}
