/*
 * Manages the folder of new files inside the repository and the append-only journal that makes
 * moves out of it recoverable. For each file the order is NewFile, NoteMove, then the move itself;
 * ClearJournal follows once no noted name is pending. The journal's size then decides at
 * destruction whether the folder is cleaned up or left. ParseJournalLine reads back the lines that
 * NoteMove writes.
 */
#include "import/ImportWorkFolder.h"

#include "model/exceptions/QNException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The engine's own failures (the file system refused a step).
constexpr int ImportFailed = 250;

} // namespace

std::string ImportWorkFolder::FolderOf(const std::string& repository)
{
    return (fs::path(repository) / FolderName).generic_string();
}

ImportWorkFolder::ImportWorkFolder(const std::string& repository) : m_path(FolderOf(repository))
{
    std::error_code ec;
    if (!fs::is_directory(repository, ec))
        QN_THROW(ImportFailed, "the repository folder " + repository + " is missing");
    fs::create_directory(m_path, ec);
    // An existing folder is no error for create_directory. symlink_status does not follow links,
    // so a link of this name is refused even when it leads to a folder.
    if (ec || !fs::is_directory(fs::symlink_status(m_path, ec)))
        QN_THROW(ImportFailed, "cannot make the work folder " + m_path +
                                   (ec ? " (" + ec.message() + ")" : std::string()));
    const std::string journal = m_path + "/" + JournalName;
    // Without O_TRUNC, lines from an earlier run survive the opening. O_APPEND makes the first
    // write after ClearJournal land at offset 0 instead of behind a gap.
    m_journal = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_journal < 0)
        QN_THROW(ImportFailed, "cannot open " + journal + " (" + std::strerror(errno) + ")");
}

ImportWorkFolder::~ImportWorkFolder()
{
    if (m_journal >= 0) {
        // A journal that still names moved files is left for the recovery at the next start.
        struct stat st {};
        // A failed fstat counts as not empty, so in doubt the folder stays.
        const bool empty = ::fstat(m_journal, &st) == 0 && st.st_size == 0;
        ::close(m_journal);
        if (!empty)
            return;
    }
    std::error_code ec;
    // The empty journal goes here too, as a regular file. Anything else stays, and then the
    // removal of the folder fails quietly.
    for (fs::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (fs::is_regular_file(it->symlink_status(statError)))
            fs::remove(it->path(), statError);
    }
    fs::remove(m_path, ec);
}

std::string ImportWorkFolder::NewFile(const std::string& extension)
{
    // The atomic increment gives each caller its own number: the first call with "jpg" yields
    // "1.jpg", a second without extension "2".
    const long n = ++m_counter;
    return m_path + "/" + std::to_string(n) + (extension.empty() ? std::string() : "." + extension);
}

void ImportWorkFolder::NoteMove(const std::string& repositoryName, const std::string& workFile)
{
    struct stat st {};
    // The identity must be taken while the file still has its work name, so this precedes the
    // move.
    if (::lstat(workFile.c_str(), &st) != 0)
        QN_THROW(ImportFailed, "cannot examine " + workFile + " (" + std::strerror(errno) + ")");
    const std::string line = repositoryName + "\t" +
                             std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                             std::to_string(static_cast<unsigned long long>(st.st_ino)) + "\n";
    const ssize_t written = ::write(m_journal, line.data(), line.size());
    if (written != static_cast<ssize_t>(line.size()))
        QN_THROW(ImportFailed, "cannot write the import journal in " + m_path + " (" +
                                   (written < 0 ? std::strerror(errno) : "short write") + ")");
}

void ImportWorkFolder::ClearJournal()
{
    if (::ftruncate(m_journal, 0) != 0)
        QN_THROW(ImportFailed, "cannot empty the import journal in " + m_path + " (" +
                                   std::strerror(errno) + ")");
}

ImportWorkFolder::JournalLine ImportWorkFolder::ParseJournalLine(const std::string& line)
{
    // "a.jpg", a tab and "2049:77" give that name, device 2049 and inode 77. Without a tab the
    // whole line is the name and hasIdentity stays false.
    JournalLine parsed;
    const std::size_t tab = line.find('\t');
    parsed.name = line.substr(0, tab);
    if (tab == std::string::npos)
        return parsed;
    const std::string identity = line.substr(tab + 1);
    const std::size_t colon = identity.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= identity.size() ||
        identity.find_first_not_of("0123456789:") != std::string::npos ||
        identity.find(':', colon + 1) != std::string::npos) {
        // A line cut short by a crash, or not ours: it names no file that may go.
        parsed.name.clear();
        return parsed;
    }
    try {
        // Only digits are left on both sides of the colon, so what stoull can still throw on is a
        // number too large for the type.
        parsed.device = std::stoull(identity.substr(0, colon));
        parsed.inode = std::stoull(identity.substr(colon + 1));
    } catch (const std::exception&) {
        parsed.name.clear();
        return parsed;
    }
    parsed.hasIdentity = true;
    return parsed;
}
