/*
 * Notes in a text file what a killed run could leave behind, and later removes or finishes it.
 * Each line is a kind letter, a tab and the details: T for temporary copies, P for a name
 * template, R for an old file to remove, F for a pending replacement. CleanUp reads the lines,
 * settles the F lines first, then the others, and ends in Clear, which empties the file and writes
 * the kept removals back. Those are held in memory under a mutex; the path has no lock, so SetPath
 * must come before other threads use the journal.
 */
#include "files/QNLeftoverJournal.h"

#include "core/ContentHash.h"
#include "database/Database.h"
#include "database/ImageHashEntity.h"
#include "imaging/ImageFileWriter.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "files/QNCatalogueFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <algorithm>
#include <mutex>
#include <vector>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string& JournalPath()
{
    static std::string path;
    return path;
}

// The removals kept (any thread may add or ask: imports place files on their workers).
std::mutex& KeptMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& KeptRemovals()
{
    static std::vector<std::string> kept;
    return kept;
}

// One spelling for one file: the repository may be named relative to the profile.
std::string Normal(const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// A path with a line break is not noted, since it would be read back as two lines. With sync the
// line is flushed to disk before the return, so that what the caller does next cannot outlast its
// note.
void Append(char kind, const std::string& path, bool sync = false)
{
    const std::string& journal = JournalPath();
    if (journal.empty() || path.empty() || path.find('\n') != std::string::npos)
        return;
    // O_NOFOLLOW makes the open fail when the journal's name is a symbolic link. O_APPEND puts
    // each line at the end, whatever other threads have added meanwhile.
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        QN::DebugOutput("Leftover note " + journal + ": " + std::strerror(errno));
        return;
    }
    const std::string line = std::string(1, kind) + "\t" + path + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || (sync && ::fsync(fd) != 0))
        QN::DebugOutput("Leftover note " + journal + ": " + std::strerror(errno));
    ::close(fd);
}

bool IsRegularFile(const fs::path& path)
{
    // symlink_status does not follow links, so a link is not a regular file here and neither it
    // nor its target is removed.
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// The temporary copies made beside target with suffix: target + suffix, target + suffix + digits.
int RemoveTemporaries(const std::string& prefix)
{
    const fs::path base(prefix);
    const std::string name = base.filename().string();
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // Only digits or nothing may follow the prefix: for "a.jpg.tmp" both "a.jpg.tmp" and
        // "a.jpg.tmp12" go, while "a.jpg.tmp1x" stays.
        if (candidate.compare(0, name.size(), name) != 0 ||
            candidate.find_first_not_of("0123456789", name.size()) != std::string::npos)
            continue;
        std::error_code fileError;
        if (IsRegularFile(it->path()) && fs::remove(it->path(), fileError))
            ++removed;
    }
    return removed;
}

bool IsDirectory(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// What was made from the template: its name with the closing X's replaced by as many letters
// and digits, and, for the picture writer's template, what the comment writers made beside
// its file. A file of an entry stays whatever its name.
int RemoveFromTemplate(const std::string& pathTemplate)
{
    const fs::path base(pathTemplate);
    const std::string name = base.filename().string();
    // For a name of nothing but X's find_last_not_of gives npos, and adding 1 wraps to 0. The test
    // below refuses that, as an empty prefix would match every name of the same length.
    const std::size_t stem = name.find_last_not_of('X') + 1;
    const std::size_t random = name.size() - stem;
    if (stem == 0 || random < 6)
        return 0;
    const std::string prefix = name.substr(0, stem);
    // The picture writer's template: "." + the target's name + "." + six X's.
    const std::string writerTarget =
        random == 6 && prefix.size() > 2 && prefix.front() == '.' && prefix.back() == '.'
            ? prefix.substr(1, prefix.size() - 2)
            : std::string();
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // For ".a.jpg.XXXXXX" the stem is 7 characters long, so ".a.jpg.k3Zq9B" matches: same
        // length, same prefix, then six letters or digits. A name of that shape with another
        // character in the last six is passed over at once.
        if (candidate.size() == name.size() && candidate.compare(0, stem, prefix) == 0) {
            bool made = true;
            for (std::size_t i = stem; i < candidate.size() && made; ++i)
                made = std::isalnum(static_cast<unsigned char>(candidate[i])) != 0;
            if (!made)
                continue;
        } else if (writerTarget.empty() || ImageFileWriter::TemporaryTarget(candidate) != writerTarget) {
            continue;
        }
        std::error_code fileError;
        if (IsDirectory(it->path())) {
            // A folder counts as one removal however much it held. On failure remove_all returns
            // the largest value, which is why fileError is tested too.
            if (fs::remove_all(it->path(), fileError) > 0 && !fileError)
                ++removed;
        } else if (IsRegularFile(it->path()) &&
                   !QNCatalogueFiles::IsCatalogueFile(it->path().string()) &&
                   fs::remove(it->path(), fileError)) {
            ++removed;
        }
    }
    return removed;
}

void SyncFolder(const fs::path& folder)
{
    // A rename changes the folder's entries, so it is the folder that is flushed to make the new
    // name last.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A replacement whose rename a killed run left pending ("id<tab>replacement"): put in place
// when the picture's row names its bytes (the catalogue took it), else removed.
int FinishReplacement(const std::string& noted)
{
    // Everything before the first tab must be digits, at most 18, so that std::stol below cannot
    // overflow. The rest is the path, which may itself contain tabs.
    const std::size_t tab = noted.find('\t');
    if (tab == std::string::npos || tab == 0 || tab > 18 ||
        noted.find_first_not_of("0123456789") != tab)
        return 0;
    const long imageId = std::stol(noted.substr(0, tab));
    const fs::path replacement(noted.substr(tab + 1));
    if (!IsRegularFile(replacement))
        return 0; // renamed, or never written
    // ".<name>.<random>" beside "<name>".
    const std::string made = replacement.filename().string();
    // The last dot parts off the random end: in ".image17.jpg.k3Zq9B" it is at 12, and the 11
    // characters from 1 on give "image17.jpg". A dot before position 2 would leave no name.
    const std::size_t dot = made.rfind('.');
    if (made.size() < 3 || made[0] != '.' || dot == std::string::npos || dot < 2)
        return 0;
    const fs::path target = replacement.parent_path() / made.substr(1, dot - 1);
    ImageHashes row;
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    // The row's fileHash is what BeforeReplace commits, so equal hashes mean that the commit went
    // through. When the database or the file cannot be read, the exception goes to CleanUp, which
    // leaves both files.
    const bool taken = entity->Load(imageId, row) && !row.fileHash.empty() &&
                       row.fileHash == ContentHash::OfFile(replacement.string());
    std::error_code ec;
    if (!taken)
        return fs::remove(replacement, ec) ? 1 : 0;
    fs::rename(replacement, target, ec);
    if (ec) {
        QN::DebugOutput("Leftover clean-up: " + target.string() + " was not replaced: " + ec.message());
        return 0;
    }
    SyncFolder(target.parent_path());
    QN::DebugOutput("Leftover clean-up: the saved picture " + std::to_string(imageId) + " put in place at " +
                    target.string());
    // The result counts removed files, and here one was put in place.
    return 0;
}

} // namespace

void QNLeftoverJournal::SetPath(const std::string& path)
{
    JournalPath() = path;
    // The kept removals belong to the former journal; left in the list, Clear would write them
    // into the new one.
    std::lock_guard<std::mutex> lock(KeptMutex());
    KeptRemovals().clear();
}

const std::string& QNLeftoverJournal::Path() { return JournalPath(); }

void QNLeftoverJournal::NoteTemporary(const std::string& target, const std::string& suffix)
{
    // Without a suffix the line would name the target itself, and the clean-up would remove the
    // finished file.
    if (!suffix.empty())
        Append('T', target + suffix);
}

void QNLeftoverJournal::NoteTemplate(const std::string& pathTemplate) { Append('P', pathTemplate); }

// May be noted before the commit: if that never comes, the catalogue still names the file and
// CleanUp leaves it.
void QNLeftoverJournal::NoteRemovalAfterCommit(const std::string& file) { Append('R', file); }

void QNLeftoverJournal::NotePendingReplacement(long imageId, const std::string& replacement)
{
    // Synced, because the catalogue's commit follows: an entry describing a replacement without
    // this line on disk could not be finished after a crash.
    Append('F', std::to_string(imageId) + "\t" + replacement, true);
}

void QNLeftoverJournal::KeepRemoval(const std::string& file)
{
    // Compared in the normal spelling, so that a relative and an absolute path to one file make
    // one entry. The list is only in memory until Clear writes it to the journal.
    const std::string normal = Normal(file);
    std::lock_guard<std::mutex> lock(KeptMutex());
    std::vector<std::string>& kept = KeptRemovals();
    if (std::find(kept.begin(), kept.end(), normal) == kept.end())
        kept.push_back(normal);
}

bool QNLeftoverJournal::IsKeptRemoval(const std::string& file)
{
    const std::string normal = Normal(file);
    std::lock_guard<std::mutex> lock(KeptMutex());
    const std::vector<std::string>& kept = KeptRemovals();
    return std::find(kept.begin(), kept.end(), normal) != kept.end();
}

// Takes the file off the list only, so that the next Clear no longer writes it back; lines already
// in the journal are not touched.
void QNLeftoverJournal::ForgetRemoval(const std::string& file)
{
    const std::string normal = Normal(file);
    std::lock_guard<std::mutex> lock(KeptMutex());
    std::vector<std::string>& kept = KeptRemovals();
    kept.erase(std::remove(kept.begin(), kept.end(), normal), kept.end());
}

void QNLeftoverJournal::Clear()
{
    const std::string& journal = JournalPath();
    if (journal.empty())
        return;
    // Opened without O_CREAT, so a journal that does not exist is not made just to be emptied.
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (::ftruncate(fd, 0) != 0)
        QN::DebugOutput("Leftover note " + journal + ": " + std::strerror(errno));
    ::close(fd);
    // What could not be removed stays for a later try.
    std::lock_guard<std::mutex> lock(KeptMutex());
    // Append does not take KeptMutex, so it can be called while the lock is held.
    for (const std::string& file : KeptRemovals())
        Append('R', file);
}

// Returns how many files and folders were removed. The lines are read in full first, since the F
// lines need a pass of their own before the rest. The R lines are acted on only with
// removeOldFiles.
int QNLeftoverJournal::CleanUp(bool removeOldFiles)
{
    const std::string& journal = JournalPath();
    if (journal.empty() || !IsRegularFile(journal))
        return 0;
    int removed = 0;
    std::vector<std::string> lines;
    {
        std::ifstream in(journal);
        for (std::string line; std::getline(in, line);)
            if (line.size() >= 3 && line[1] == '\t')
                lines.push_back(line); // a shorter one was cut short by the kill
    }
    // A pending replacement first: its file is also one the template's line removes.
    for (const std::string& line : lines) {
        if (line[0] != 'F')
            continue;
        try {
            removed += FinishReplacement(line.substr(2));
        } catch (const QNException& e) {
            // Without an answer both files stay.
            QN::DebugOutput("Leftover clean-up: " + line.substr(2) + ": " + e.GetMessage());
        }
    }
    for (const std::string& line : lines) {
        const std::string path = line.substr(2);
        // Caught for each line, so that one question the database cannot answer does not stop the
        // remaining lines.
        try {
            if (line[0] == 'F') {
                continue;
            } else if (line[0] == 'T') {
                removed += RemoveTemporaries(path);
            } else if (line[0] == 'P') {
                removed += RemoveFromTemplate(path);
            } else if (line[0] == 'R' && removeOldFiles && IsRegularFile(path) &&
                       !QNCatalogueFiles::IsCatalogueFile(path)) {
                std::error_code ec;
                // remove gives false without an error when the file is already gone; only a real
                // failure is kept for another try.
                if (fs::remove(path, ec))
                    ++removed;
                else if (ec)
                    KeepRemoval(path);
            }
        } catch (const QNException& e) {
            // Without an answer the file stays.
            QN::DebugOutput("Leftover clean-up: " + path + ": " + e.GetMessage());
        }
    }
    // Comes last, so that the removals kept in the loop are written into the emptied journal and
    // tried again by a later clean-up.
    Clear();
    return removed;
}
