#include "import/RepositorySetAside.h"

#include "core/ContentHash.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "database/Database.h"
#include "database/ImageHashEntity.h"
#include "files/NoReplaceMove.h"
#include "files/PictureFileHashes.h"
#include "imaging/ImageHeaderReader.h"
#include "imaging/PerceptualImageHash.h"
#include "imaging/ThumbnailMaker.h"
#include "import/ImportRecovery.h"
#include "model/definitions/EnumerationOption.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "model/values/DateTime.h"
#include "xml/XercesDataElementManager.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void Report(const std::string& what, const std::string& reason)
{
    QN::DebugOutput("Repository: " + what + ": " + reason);
}

struct Note {
    bool present = false;
    std::string folder; // a plain name in the repository; may be empty with doubts only
    std::vector<long> entries;
    std::vector<long> doubtful;
};

// Digits of an id on a note's line, -1 for anything else.
long IdOnLine(const std::string& digits)
{
    if (!digits.empty() && digits.size() < 19 && digits.find_first_not_of("0123456789") == std::string::npos)
        return std::stol(digits);
    return -1;
}

fs::path NotePath(const std::string& repository) { return fs::path(repository) / RepositorySetAside::NoteName; }

Note ReadNote(const std::string& repository)
{
    Note note;
    std::ifstream in(NotePath(repository));
    if (!in)
        return note;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("folder ", 0) == 0) {
            const std::string name = line.substr(7);
            if (ImageManager::IsPlainFileName(name))
                note.folder = name;
        } else if (line.rfind("entry ", 0) == 0) {
            if (const long id = IdOnLine(line.substr(6)); id >= 0)
                note.entries.push_back(id);
        } else if (line.rfind("doubt ", 0) == 0) {
            if (const long id = IdOnLine(line.substr(6)); id >= 0)
                note.doubtful.push_back(id);
        }
    }
    note.present = !note.folder.empty() || !note.doubtful.empty();
    return note;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Through a new file and a rename, on the disk before anything moves.
bool WriteNote(const std::string& repository, const Note& note, std::string& error)
{
    std::string text = note.folder.empty() ? std::string() : "folder " + note.folder + "\n";
    for (long id : note.entries)
        text += "entry " + std::to_string(id) + "\n";
    for (long id : note.doubtful)
        text += "doubt " + std::to_string(id) + "\n";
    const std::string path = NotePath(repository).string();
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + temp + " (" + std::strerror(errno) + ")";
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + " (" + std::strerror(written ? errno : saved) + ")";
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(repository);
    return true;
}

std::string NewFolderName(const std::string& repository)
{
    const DateTime now(DateTime::Now);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "recovered-%04d%02d%02d-%02d%02d%02d", now.GetYear(), now.GetMonth(),
                  now.GetDay(), std::max(0, now.GetHour()), std::max(0, now.GetMinute()),
                  std::max(0, now.GetSecond()));
    for (int n = 1; n < 1000; ++n) {
        const std::string name = std::string(stamp) + (n == 1 ? std::string() : "-" + std::to_string(n));
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(fs::path(repository) / name, ec)))
            return name;
    }
    return std::string(stamp) + "-" + std::to_string(::getpid());
}

// The note names the folder (written first) and the folder is there.
bool EnsureFolder(const std::string& repository, Note& note, std::string& error)
{
    if (note.folder.empty()) {
        note.folder = NewFolderName(repository);
        if (!WriteNote(repository, note, error))
            return false;
        note.present = true;
    }
    const fs::path folder = fs::path(repository) / note.folder;
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (!fs::is_directory(fs::symlink_status(folder, ec))) {
        error = "cannot make " + folder.string();
        return false;
    }
    return true;
}

// Into the folder under its own name, or with "-2", "-3" ... before its extension when a file
// of an earlier set-aside bears it.
bool MoveInto(const fs::path& folder, const fs::path& file, std::string& error)
{
    const std::string name = file.filename().string();
    const std::size_t dot = name.find('.');
    for (int n = 1; n < 1000; ++n) {
        const std::string target =
            n == 1 ? name
                   : name.substr(0, dot) + "-" + std::to_string(n) + (dot == std::string::npos ? "" : name.substr(dot));
        const int result = NoReplaceMove::Move(file.string(), (folder / target).string());
        if (result == 0)
            return true;
        if (result != EEXIST) {
            error = "cannot move " + file.string() + " aside (" + std::strerror(result) + ")";
            return false;
        }
    }
    error = "no free name for " + name + " in " + folder.string();
    return false;
}

// The id of a name the import gives ("image" + id + "." + extension, or "image" + id +
// "_preview.jpg"), -1 for any other.
long IdOf(const std::string& name)
{
    if (!ImportRecovery::IsImportName(name))
        return -1;
    std::size_t end = 5;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
        ++end;
    return std::stol(name.substr(5, end - 5));
}

std::string ExtensionOf(long formatCode)
{
    const EnumerationOption* format =
        XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", static_cast<int>(formatCode));
    return format ? format->GetExtension() : std::string();
}

// A date and time as the catalogue stores them (local, YYYYMMDD and HHMMSS) in seconds since
// the epoch; -1 when either is unknown.
long long LocalSeconds(long date, long time)
{
    if (date <= 0 || date >= 99999999 || time < 0 || time > 235959)
        return -1;
    std::tm t{};
    t.tm_year = static_cast<int>(date / 10000) - 1900;
    t.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    t.tm_mday = static_cast<int>(date % 100);
    t.tm_hour = static_cast<int>(time / 10000);
    t.tm_min = static_cast<int>(time / 100 % 100);
    t.tm_sec = static_cast<int>(time % 100);
    t.tm_isdst = -1;
    if (t.tm_year < 70)
        return -1;
    const std::time_t seconds = std::mktime(&t);
    return seconds == static_cast<std::time_t>(-1) ? -1 : static_cast<long long>(seconds);
}

// What a file under an entry's name is to that entry.
enum class Identity {
    Same,      // its picture (perhaps edited since the catalogue was written)
    Other,     // another picture's file, or no picture at all
    Undecided  // nothing tells: it stays with the entry, and the entry is named
};

// Perceptual distances (bits of 64): an edit (a save, a retouch, a new compression, a small
// crop, a turn or a flip) moves a picture's hash by up to about 10 bits; two different
// pictures lie about 32 apart.
constexpr int NearBits = 10;
constexpr int FarBits = 20;
// The smallest distance between the file's hash and a hash of the entry, either of them turned.
int Closest(const PerceptualHash::WithTurns& file, std::uint64_t hash, bool hasTurns,
            const std::array<std::uint64_t, 3>& turned)
{
    int closest = PerceptualHash::Distance(file.hash, hash);
    for (std::size_t t = 0; t < 3; ++t) {
        closest = std::min(closest, PerceptualHash::Distance(file.turned[t], hash));
        if (hasTurns)
            closest = std::min(closest, PerceptualHash::Distance(file.hash, turned[t]));
    }
    return closest;
}

// Whether the file is the picture the entry describes. Equal bytes (the hash of the file it
// came from, or of its own file, or of a file an edit of its own gave it, as the profile's note
// of edits says for the picture that came from that file) say so at once; otherwise the look of the file decides: near
// the entry's stored perceptual hash (or a turn of it) it is the same picture edited, far from
// it another one. Without one, only a file of another size and other dimensions is taken for
// another picture. A file the check cannot read counts as the entry's.
Identity IdentityOf(const fs::path& file, const StoredFileFacts& facts, long long changedSince,
                    const std::set<std::string>& ownEdits)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return Identity::Same;
    const long long changed = static_cast<long long>(st.st_ctim.tv_sec);
    if (changedSince >= 0 && changed < changedSince)
        return Identity::Same;
    // A file placed by its import and one placed by another import that got the id again a
    // moment later are told apart by what they are, never by when they came.
    try {
        const std::string hash = ContentHash::OfFile(file.string());
        if ((!facts.contentHash.empty() && hash == facts.contentHash) ||
            (!facts.fileHash.empty() && hash == facts.fileHash) ||
            (!facts.contentHash.empty() && ownEdits.count(PictureFileHashes::Noted(facts.imageId, facts.contentHash, hash))))
            return Identity::Same;
    } catch (const QNException&) {
        return Identity::Same;
    }
    // Other bytes than the catalogue knows (or it knows none).
    const bool knowsBytes = !facts.contentHash.empty() || !facts.fileHash.empty();
    ImageFileInfo info;
    try {
        info = ImageHeaderReader::Read(file.string());
    } catch (const QNException&) {
        return Identity::Other; // the entry is a picture; this file is none
    } catch (const std::exception&) {
        return Identity::Other;
    }
    const bool sameSize = facts.fileSize <= 0 || static_cast<long long>(st.st_size) == facts.fileSize;
    const bool sameShape = facts.width <= 0 || facts.height <= 0 ||
                           (info.width == facts.width && info.height == facts.height) ||
                           (info.width == facts.height && info.height == facts.width);

    // The entry's look: the perceptual hashes stored with it. (Not its thumbnail: the start
    // makes a missing one from the very file in question.)
    if (facts.hasPerceptualHash) {
        // The file's look as the import takes it (its thumbnail), and mirrored (the editor's
        // flips; a flip upside down is a mirror turned half round).
        std::vector<PerceptualHash::WithTurns> seen;
        try {
            const QImage thumbnail = ThumbnailMaker::Decode(ThumbnailMaker::FromFile(file.string()).bytes).GetImage();
            for (const QImage& look : {thumbnail, thumbnail.mirrored(true, false)}) {
                PerceptualHash::WithTurns hashes;
                if (PerceptualImageHash::OfImage(look, hashes))
                    seen.push_back(hashes);
            }
        } catch (const QNException&) {
            seen.clear();
        } catch (const std::exception&) {
            seen.clear();
        }
        if (!seen.empty()) {
            int closest = 64;
            for (const PerceptualHash::WithTurns& look : seen)
                closest = std::min(
                    closest, Closest(look, facts.perceptualHash, facts.hasTurnedHashes, facts.turnedHashes));
            if (closest <= NearBits)
                return Identity::Same;
            if (closest >= FarBits)
                return Identity::Other;
            return Identity::Undecided;
        }
    }
    if (!sameSize && !sameShape)
        return Identity::Other;
    if (sameSize && sameShape && !knowsBytes)
        return Identity::Same;
    return Identity::Undecided;
}

// The newest import the catalogue knows, less a day for a clock or time zone that moved
// meanwhile; -1 when it knows none. Every file written after the catalogue was is newer.
long long NewestImportSeconds(ImageHashEntity& entity)
{
    long date = 0;
    long time = 0;
    if (!entity.NewestImport(date, time))
        return -1;
    const long long seconds = LocalSeconds(date, time < 0 || time > 235959 ? 0 : time);
    return seconds < 0 ? -1 : seconds - 24 * 60 * 60;
}

bool StorageFileIsMissing(const StoredFileFacts& facts)
{
    const Storage* storage = ImageManager::Instance().GetStorageById(facts.storageId);
    if (!storage || !ImageManager::IsPlainFileName(facts.overspillFileName))
        return false;
    std::error_code ec;
    const fs::path path = fs::path(storage->GetPath()) / facts.overspillFileName;
    // A storage whose folder is not there (a volume not mounted) proves nothing.
    return fs::is_directory(storage->GetPath(), ec) && !fs::exists(fs::symlink_status(path, ec));
}

// Held while files move aside and while the note is read or written: the look's moves and an
// import's own (which meets such a file under a new entry's name) never cross, and the note
// names one folder.
std::mutex& MoveMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A file written before this moment is stamped earlier (the kernel stamps files from the same
// clock, or from its last tick).
long long NowNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::function<void()>& BeforeMovesProbe()
{
    static std::function<void()> probe;
    return probe;
}

// Files looked at again and moved under one hold.
constexpr std::size_t MoveBatch = 256;

// A file the look would set aside, with its entry as the look read it.
struct Candidate {
    Candidate(long fileId, std::string fileName, const StoredFileFacts* facts, bool other = false)
        : id(fileId), name(std::move(fileName)), hasEntry(facts != nullptr), otherPicture(other)
    {
        if (facts)
            entry = *facts;
    }
    long id;
    std::string name;
    bool hasEntry;
    bool otherPicture; // under its entry's own name, but another picture
    StoredFileFacts entry;
};

// Changed after ownFrom: by this run (an import placing it, a save replacing it). A file the
// kernel stamps from its last tick may count as older for a tick after ownFrom; its entry is
// there by the time the file would move (StillAside looks).
bool IsOwnRunsFile(const struct stat& st, long long ownFrom)
{
    const long long changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return changed > ownFrom;
}

bool IsOwnRunsFile(const fs::path& file, long long ownFrom)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && IsOwnRunsFile(st, ownFrom);
}

// What the look judged by: where the entry's file is, under which name, and which bytes.
bool SameEntry(const StoredFileFacts& a, const StoredFileFacts& b)
{
    return a.storageId == b.storageId && a.formatCode == b.formatCode &&
           a.overspillFileName == b.overspillFileName && a.fileSize == b.fileSize &&
           a.importDate == b.importDate && a.importTime == b.importTime && a.contentHash == b.contentHash &&
           a.fileHash == b.fileHash;
}

// Whether a file still goes aside as the look judged: it is there, nothing changed it since the
// look began (an import placing it, a save replacing it), and its entry is as the look read it
// (none is there now when there was none). Anything else leaves it for the next look.
bool StillAside(const fs::path& file, const Candidate& candidate, ImageHashEntity& entity, long long ownFrom)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || IsOwnRunsFile(st, ownFrom))
        return false;
    const std::vector<StoredFileFacts> now = entity.LoadFileFacts(candidate.id - 1, 1);
    const bool hasEntry = !now.empty() && now.front().imageId == candidate.id;
    if (hasEntry != candidate.hasEntry)
        return false;
    return !hasEntry || SameEntry(now.front(), candidate.entry);
}

// What waits for the offer, with the hold of the moves taken.
RepositorySetAside::Waiting PendingLocked(const std::string& repository)
{
    RepositorySetAside::Waiting waiting;
    const Note note = ReadNote(repository);
    if (!note.present)
        return waiting;
    waiting.entries = note.entries;
    waiting.doubtful = note.doubtful;
    if (note.folder.empty())
        return waiting;
    const fs::path folder = fs::path(repository) / note.folder;
    waiting.folder = folder.string();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (fs::is_regular_file(it->symlink_status(fileError)))
            waiting.files.push_back(it->path().string());
    }
    std::sort(waiting.files.begin(), waiting.files.end());
    return waiting;
}

} // namespace

RepositorySetAside::Waiting RepositorySetAside::Run(const std::string& repositoryFolder, const Options& options)
{
    const fs::path repository(repositoryFolder);
    const long long ownFrom = options.ownFrom > 0 ? options.ownFrom : NowNanoseconds();
    // The import's names in the repository, by id.
    std::vector<std::pair<long, std::string>> files;
    std::error_code ec;
    const auto stopped = [&options] { return options.stop && options.stop->load(); };
    for (fs::directory_iterator it(repository, ec), end; !ec && it != end; it.increment(ec)) {
        if (stopped())
            return Pending(repositoryFolder);
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        const long id = IdOf(name);
        if (id >= 0 && fs::is_regular_file(it->symlink_status(fileError)))
            files.emplace_back(id, name);
    }
    if (ec) {
        Report("cannot list " + repository.string(), ec.message());
        return Pending(repositoryFolder);
    }
    std::sort(files.begin(), files.end());

    std::vector<Candidate> aside;
    std::vector<long> doubtful;
    std::vector<long> rehome;
    std::unique_ptr<ImageHashEntity> entity;
    try {
        entity.reset(Database::CreateImageHashEntity());
        const std::set<std::string> ownEdits =
            options.checkIdentity ? PictureFileHashes::NotedEdits() : std::set<std::string>();
        long long changedSince = options.changedSince;
        if (options.checkIdentity && changedSince == SinceNewestImport)
            changedSince = NewestImportSeconds(*entity);
        std::vector<StoredFileFacts> page;
        std::size_t at = 0;    // in page
        long after = -1;       // the catalogue's ids read so far
        bool finished = false; // no more rows
        for (const auto& [id, name] : files) {
            if (stopped())
                return Pending(repositoryFolder);
            // The entry of this id, if any: the catalogue is read page by page alongside.
            const StoredFileFacts* facts = nullptr;
            for (;;) {
                while (at < page.size() && page[at].imageId < id)
                    ++at;
                if (at < page.size() || finished)
                    break;
                page = entity->LoadFileFacts(after, 4096);
                at = 0;
                if (page.empty())
                    finished = true;
                else
                    after = page.back().imageId;
            }
            if (at < page.size() && page[at].imageId == id)
                facts = &page[at];
            const fs::path file = repository / name;
            if (ImportRecovery::IsPreviewName(name)) {
                if (!facts || facts->storageId == 1)
                    aside.push_back(Candidate{id, name, facts});
                continue;
            }
            const bool ownName = facts && name == ImageManager::RepositoryFileName(id, ExtensionOf(facts->formatCode));
            if (ownName && facts->storageId == 1) {
                if (options.checkIdentity && !IsOwnRunsFile(file, ownFrom)) {
                    const Identity identity = IdentityOf(file, *facts, changedSince, ownEdits);
                    if (identity == Identity::Other)
                        aside.push_back(Candidate{id, name, facts, true});
                    else if (identity == Identity::Undecided)
                        doubtful.push_back(id);
                }
                continue;
            }
            if (ownName && options.checkIdentity && StorageFileIsMissing(*facts)) {
                const Identity identity = IdentityOf(file, *facts, -1, ownEdits);
                if (identity != Identity::Other) {
                    // Moved into the repository after the backup was made.
                    rehome.push_back(id);
                    if (identity == Identity::Undecided)
                        doubtful.push_back(id);
                    continue;
                }
            }
            aside.push_back(Candidate{id, name, facts});
        }
    } catch (const QNException& e) {
        // Without the catalogue's answer nothing moves.
        Report("cannot look up the repository's entries", e.GetMessage());
        return Pending(repositoryFolder);
    }

    for (long id : rehome) {
        try {
            // Held while it is changed: the window thread may delete pictures meanwhile.
            ImageManager::ImageLocks locks;
            ImageManager& manager = ImageManager::Instance();
            manager.GetImageById(id)->SetStorage(manager.GetStorageById(1));
            QN::DebugOutput("Repository: picture " + std::to_string(id) + " has its file in the repository again");
            // Its preview from the other storage belongs to nobody now.
            const std::string preview = ImageManager::PreviewFileName(id);
            std::error_code previewError;
            const std::vector<StoredFileFacts> now = entity->LoadFileFacts(id - 1, 1);
            if (fs::is_regular_file(fs::symlink_status(repository / preview, previewError)) && !now.empty() &&
                now.front().imageId == id)
                aside.push_back(Candidate{id, preview, &now.front()});
        } catch (const QNException& e) {
            Report("cannot give picture " + std::to_string(id) + " its repository file", e.GetMessage());
        }
    }

    if (BeforeMovesProbe())
        BeforeMovesProbe()();
    // From here the note and the moves: an import that sets a file aside itself waits.
    std::unique_lock<std::mutex> hold(MoveMutex());
    Note note = ReadNote(repositoryFolder);
    std::string error;
    if (!doubtful.empty()) {
        // Named in the offer: the file stayed with its entry.
        for (long id : doubtful)
            if (std::find(note.doubtful.begin(), note.doubtful.end(), id) == note.doubtful.end())
                note.doubtful.push_back(id);
        if (aside.empty() && !WriteNote(repositoryFolder, note, error))
            Report("the note of the doubtful entries", error);
    }
    if (aside.empty())
        return PendingLocked(repositoryFolder);
    for (const Candidate& candidate : aside)
        if (candidate.otherPicture &&
            std::find(note.entries.begin(), note.entries.end(), candidate.id) == note.entries.end())
            note.entries.push_back(candidate.id);
    const bool namesEntries =
        std::any_of(aside.begin(), aside.end(), [](const Candidate& c) { return c.otherPicture; });
    if (!EnsureFolder(repositoryFolder, note, error)) {
        Report("nothing set aside", error);
        return PendingLocked(repositoryFolder);
    }
    if ((namesEntries || !doubtful.empty()) && !WriteNote(repositoryFolder, note, error))
        Report("the note of the entries", error);
    // Each file is looked at again right before it moves, a batch at a time under the hold,
    // so that the window's imports and saves wait a moment at most.
    int moved = 0;
    int kept = 0;
    try {
        for (std::size_t from = 0; from < aside.size() && !stopped(); from += MoveBatch) {
            if (!hold.owns_lock())
                hold.lock();
            const std::size_t to = std::min(aside.size(), from + MoveBatch);
            for (std::size_t i = from; i < to; ++i) {
                const Candidate& candidate = aside[i];
                if (!StillAside(repository / candidate.name, candidate, *entity, ownFrom)) {
                    ++kept;
                    continue;
                }
                if (MoveInto(repository / note.folder, repository / candidate.name, error))
                    ++moved;
                else
                    Report("left in place", error);
            }
            hold.unlock();
        }
    } catch (const QNException& e) {
        Report("the rest left in place", e.GetMessage());
    }
    if (kept > 0)
        QN::DebugOutput("Repository: " + std::to_string(kept) +
                        " files left in place: changed, taken or gone while the look ran");
    if (moved > 0) {
        SyncFolder(repositoryFolder);
        QN::DebugOutput("Repository: " + std::to_string(moved) + " files that no entry owns moved to " +
                        note.folder);
    }
    if (hold.owns_lock())
        hold.unlock();
    return Pending(repositoryFolder);
}

long long RepositorySetAside::Now() { return NowNanoseconds(); }

void RepositorySetAside::SetBeforeMovesProbe(std::function<void()> probe) { BeforeMovesProbe() = std::move(probe); }

bool RepositorySetAside::MoveAside(const std::string& repository, const std::string& file, std::string& error)
{
    std::lock_guard<std::mutex> hold(MoveMutex());
    // The look moved it meanwhile: its name is free.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    Note note = ReadNote(repository);
    if (!EnsureFolder(repository, note, error))
        return false;
    if (!MoveInto(fs::path(repository) / note.folder, file, error))
        return false;
    SyncFolder(repository);
    QN::DebugOutput("Repository: " + file + ", which no entry owns, moved to " + note.folder);
    return true;
}

RepositorySetAside::Waiting RepositorySetAside::Pending(const std::string& repository)
{
    std::lock_guard<std::mutex> hold(MoveMutex());
    return PendingLocked(repository);
}

void RepositorySetAside::Answered(const std::string& repository)
{
    std::lock_guard<std::mutex> hold(MoveMutex());
    std::error_code ec;
    fs::remove(NotePath(repository), ec);
    SyncFolder(repository);
}
