/*
 * Moves files into and out of one zip archive by driving minizip through MinizipAccess and turning
 * a QNZipException into a false result with a stored code and text. m_mode and m_handle are the
 * shared state: an open call sets them and Close resets them. Reading goes from GoToFirstEntry
 * through GoToNextEntry, and the extract calls work on the entry under the cursor. They end in
 * Extract, which checks name and size, reserves disk space and copies block by block. Writing is
 * OpenForWriting, AddFile for each file, then Close, which completes the archive.
 */
#include "archive/QNZipArchive.h"

#include "archive/MinizipAccess.h"
#include "archive/QNZipException.h"
#include "archive/QNZipSpaceBudget.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

QNZipArchive::QNZipArchive(const std::string& path) : m_path(path) {}

// The result of Close is dropped here, so a caller that must know whether a written archive was
// completed calls Close itself.
QNZipArchive::~QNZipArchive()
{
    Close();
}

void QNZipArchive::ClearError()
{
    m_lastErrorCode = 0;
    m_lastError.clear();
}

void QNZipArchive::SetError(int code, const std::string& text)
{
    m_lastErrorCode = code;
    m_lastError = text;
}

int QNZipArchive::Close()
{
    int result = -2;
    if (m_mode == Reading)
        result = m_handle ? MinizipAccess::CloseReader(m_handle) : 0; // 0: the empty archive
    else if (m_mode == Writing) {
        // CloseWriter may fail without setting errno; starting from 0 keeps an older, unrelated
        // error out of the message.
        errno = 0;
        result = MinizipAccess::CloseWriter(m_handle);
        // The central directory and the last buffered data are written here: a full disk
        // shows first at this close.
        if (result != 0)
            SetError(QNZipException::WriteFailed,
                     "cannot complete the archive " + m_path + " (minizip code " + std::to_string(result) +
                         (errno != 0 ? std::string(", ") + std::strerror(errno) : std::string()) + ")");
    }
    // Reset even after a failed close, so a second Close answers -2 and does not hand minizip the
    // same handle again.
    m_handle = nullptr;
    m_mode = Closed;
    return result;
}

bool QNZipArchive::OpenForReading()
{
    Close();
    // Comes after Close, whose own error would otherwise pass for the reason of this open.
    ClearError();
    try {
        m_handle = MinizipAccess::OpenReader(m_path);
        m_mode = Reading;
        return true;
    } catch (const QNZipException& e) {
        // Looked at only after minizip refused the file; when it is no empty archive either,
        // minizip's first error is the one reported.
        if (MinizipAccess::IsEmptyArchive(m_path)) {
            // Readable, with nothing in it: no handle, and no entry to go to.
            m_handle = nullptr;
            m_mode = Reading;
            return true;
        }
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

bool QNZipArchive::OpenForWriting(bool append)
{
    Close();
    ClearError();
    try {
        m_handle = MinizipAccess::OpenWriter(m_path, append);
        m_mode = Writing;
        return true;
    } catch (const QNZipException& e) {
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

// False has two meanings: with LastErrorCode 0 there is no entry, otherwise the step failed.
// ClearError at the start keeps them apart, and QNZipArchiveSurvey relies on it.
bool QNZipArchive::GoToFirstEntry()
{
    ClearError();
    if (m_mode != Reading) {
        SetError(QNZipException::NotOpen, "the archive " + m_path + " is not open for reading");
        return false;
    }
    if (IsEmpty())
        return false;
    try {
        return MinizipAccess::GoToFirstEntry(m_handle, m_path);
    } catch (const QNZipException& e) {
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

bool QNZipArchive::GoToNextEntry()
{
    ClearError();
    if (m_mode != Reading) {
        SetError(QNZipException::NotOpen, "the archive " + m_path + " is not open for reading");
        return false;
    }
    if (IsEmpty())
        return false;
    try {
        return MinizipAccess::GoToNextEntry(m_handle, m_path);
    } catch (const QNZipException& e) {
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

bool QNZipArchive::GetCurrentEntryInfo(QNZipEntryInfo& info)
{
    ClearError();
    if (m_mode != Reading) {
        SetError(QNZipException::NotOpen, "the archive " + m_path + " is not open for reading");
        return false;
    }
    if (IsEmpty()) {
        SetError(QNZipException::EntryFailed, "the archive " + m_path + " holds no entries");
        return false;
    }
    try {
        info = MinizipAccess::CurrentEntryInfo(m_handle, m_path);
        return true;
    } catch (const QNZipException& e) {
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

// Leaves LastError and offset untouched when it answers false, so a walk over the entries can go
// on as if nothing was asked.
bool QNZipArchive::GetCurrentEntryDataOffset(std::uint64_t& offset)
{
    if (m_mode != Reading || IsEmpty())
        return false;
    const long long at = MinizipAccess::CurrentEntryDataOffset(m_handle);
    if (at < 0)
        return false;
    offset = static_cast<std::uint64_t>(at);
    return true;
}

// 5 stays 5, 12 becomes 9, and 0 becomes -1, so no level here asks for storing without
// compression.
int QNZipArchive::ClampLevel(int level)
{
    if (level <= 0)
        return -1; // zlib's default level
    return level > 9 ? 9 : level;
}

std::string QNZipArchive::LeafName(const std::string& name)
{
    const auto cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// An empty folder would give "/", the root; ExtractCurrentEntry refuses it before calling this.
std::string QNZipArchive::JoinFolder(const std::string& folder)
{
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        return folder;
    return folder + "/";
}

bool QNZipArchive::IsFolderEntry(const std::string& name)
{
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

bool QNZipArchive::IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    // Zero bytes would cut the name short of what was checked.
    if (name.find('\0') != std::string::npos)
        return false;
    // Compares whole components: "a/../b" is refused at its second one, while "a..b" passes. After
    // a final separator start equals the size, where compare still accepts an empty component; the
    // next start lies past the size and ends the loop.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool QNZipArchive::AddFile(const std::string& path, int level)
{
    ClearError();
    if (m_mode != Writing) {
        SetError(QNZipException::NotOpen, "the archive " + m_path + " is not open for writing");
        return false;
    }
    const std::string entry = LeafName(path);
    // The file is opened first: a file that cannot be read must not become an empty entry.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(QNZipException::SourceFailed, "cannot open " + path + " to add it to " + m_path);
        return false;
    }
    struct stat st{};
    const bool known = ::stat(path.c_str(), &st) == 0;
    // From 0xffffffff bytes up a size no longer fits the plain 32-bit fields of the zip format and
    // needs its 64-bit form, which has to be chosen before the data is written.
    const bool large = known && st.st_size >= 0xffffffffLL;
    // The entry carries the file's date.
    const long long modified = known ? static_cast<long long>(st.st_mtim.tv_sec) : static_cast<long long>(std::time(nullptr));
    try {
        MinizipAccess::OpenNewEntry(m_handle, m_path, entry, ClampLevel(level), large, modified);
    } catch (const QNZipException& e) {
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
    // Separate from the opening above: only an entry that was opened has to be closed again on
    // failure.
    try {
        char block[BlockSize];
        for (;;) {
            in.read(block, sizeof block);
            const std::streamsize count = in.gcount();
            if (count > 0)
                MinizipAccess::WriteEntry(m_handle, block, static_cast<std::size_t>(count), m_path, entry);
            // eof is asked before the stream's failure because a short last read sets both. A file
            // of 50000 bytes comes as 20000, 20000 and 10000; one of 40000 ends with a third read
            // of 0 bytes, which writes nothing.
            if (in.eof())
                break;
            if (!in)
                QN_THROW_ZIP(QNZipException::SourceFailed, "cannot read " + path + " to add it to " + m_path);
        }
        MinizipAccess::CloseEntry(m_handle, m_path, entry);
        return true;
    } catch (const QNZipException& e) {
        MinizipAccess::CloseEntryQuietly(m_handle);
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

// Expects entry to describe the entry under the cursor, as both callers have just read it. Checks
// that need no disk come first and the target file is created last, so a refusal up to that point
// leaves an existing file at filePath as it was.
bool QNZipArchive::Extract(const QNZipEntryInfo& entry, const std::string& filePath)
{
    if (IsFolderEntry(entry.name)) {
        SetError(QNZipException::FolderEntry, "the entry " + entry.name + " is a folder");
        return false;
    }
    if (!IsSafeEntryName(entry.name)) {
        SetError(QNZipException::UnsafeName,
                 "the entry name " + entry.name + " leaves its folder; it is not extracted");
        return false;
    }
    if (entry.uncompressedSize > m_entryLimit) {
        SetError(QNZipException::EntryTooLarge, TooLarge(entry.name, entry.uncompressedSize));
        return false;
    }
    // The space the entry says it needs, held against the other extractions running now.
    std::uint64_t available = 0;
    if (!QNZipSpaceBudget::Reserve(filePath, entry.uncompressedSize, available)) {
        SetError(QNZipException::NoSpace, NoRoom(entry.name, entry.uncompressedSize, available));
        return false;
    }
    // Gives back on any way out whatever is still held. held shrinks as blocks reach the disk and
    // grows when the entry exceeds its declared size.
    struct Reservation {
        std::uint64_t held;
        ~Reservation() { QNZipSpaceBudget::Release(held); }
    } reservation{entry.uncompressedSize};
    try {
        MinizipAccess::OpenCurrentEntry(m_handle, m_path, entry.name);
    } catch (const QNZipException& e) {
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
    std::FILE* out = std::fopen(filePath.c_str(), "wb");
    if (!out) {
        const int error = errno;
        MinizipAccess::CloseCurrentEntryQuietly(m_handle);
        SetError(QNZipException::CreateFailed,
                 "cannot create " + filePath + " (" + std::strerror(error) + ")");
        return false;
    }
    try {
        char block[BlockSize];
        std::uint64_t written = 0;
        std::uint64_t sinceCheck = 0;
        for (;;) {
            const std::size_t count = MinizipAccess::ReadCurrentEntry(m_handle, block, sizeof block, m_path, entry.name);
            if (count == 0)
                break;
            if (m_stop && m_stop())
                QN_THROW_ZIP(QNZipException::ReadFailed, "the extraction of " + entry.name + " was stopped");
            // Counted before the block is written, so the block that passes a limit never reaches
            // the file.
            written += count;
            if (written > m_entryLimit)
                QN_THROW_ZIP(QNZipException::EntryTooLarge, TooLarge(entry.name, written));
            // With 30000 bytes declared, a second block of 20000 brings written to 40000. It is
            // reserved whole: held goes from 10000 to 30000, and back to 10000 once it is written.
            if (written > entry.uncompressedSize) {
                // More than it declared: what it writes now was not reserved.
                if (!QNZipSpaceBudget::Reserve(filePath, count, available))
                    QN_THROW_ZIP(QNZipException::NoSpace, NoRoom(entry.name, written, available));
                reservation.held += count;
            }
            if (std::fwrite(block, 1, count, out) != count) {
                const int error = errno;
                if (error == ENOSPC)
                    QN_THROW_ZIP(QNZipException::NoSpace, NoRoom(entry.name, entry.uncompressedSize, 0));
                QN_THROW_ZIP(QNZipException::WriteFailed,
                             "cannot write " + filePath + " (" + std::strerror(error) + ")");
            }
            // What is written is counted by the disk now, not by the reservation.
            const std::uint64_t landed = std::min<std::uint64_t>(count, reservation.held);
            QNZipSpaceBudget::Release(landed);
            reservation.held -= landed;
            sinceCheck += count;
            if (sinceCheck >= CheckEveryBytes) {
                // Others (other programs too) fill the same disk: stop before it is full.
                sinceCheck = 0;
                if (QNZipSpaceBudget::FreeSpace(filePath) < QNZipSpaceBudget::MarginBytes / 2)
                    QN_THROW_ZIP(QNZipException::NoSpace,
                                 NoRoom(entry.name, entry.uncompressedSize, QNZipSpaceBudget::FreeSpace(filePath)));
            }
        }
        // fclose writes out what stdio still buffers, so a full disk may show only here. The
        // stream is gone even when it fails; out becomes null so the handler below does not close
        // it twice.
        if (std::fclose(out) != 0) {
            out = nullptr;
            QN_THROW_ZIP(QNZipException::WriteFailed,
                         "cannot write " + filePath + " (" + std::strerror(errno) + ")");
        }
        out = nullptr;
        // The checksum is compared here, after all data was written; a mismatch throws, and the
        // handler removes the finished file.
        MinizipAccess::CloseCurrentEntry(m_handle, m_path, entry.name);
        return true;
    } catch (const QNZipException& e) {
        if (out)
            std::fclose(out);
        MinizipAccess::CloseCurrentEntryQuietly(m_handle);
        // A partly written or corrupt file is not left behind as if it were the entry.
        ::unlink(filePath.c_str());
        SetError(e.GetCode(), e.GetMessage());
        return false;
    }
}

std::string QNZipArchive::TooLarge(const std::string& entry, std::uint64_t bytes) const
{
    return "the entry " + entry + " unpacks to " + std::to_string(bytes) +
           " bytes, more than the " + std::to_string(m_entryLimit) +
           " bytes a picture may have; it is not extracted";
}

std::string QNZipArchive::NoRoom(const std::string& entry, std::uint64_t bytes, std::uint64_t available)
{
    return "not enough free space to extract the entry " + entry + " (" + std::to_string(bytes) +
           " bytes needed, " + std::to_string(available) + " bytes free); it is not extracted";
}

bool QNZipArchive::ExtractCurrentEntry(const std::string& folder)
{
    QNZipEntryInfo entry;
    if (!GetCurrentEntryInfo(entry))
        return false;
    if (folder.empty()) {
        SetError(QNZipException::CreateFailed, "no folder to extract " + entry.name + " into");
        return false;
    }
    return Extract(entry, JoinFolder(folder) + entry.name);
}

bool QNZipArchive::ExtractCurrentEntryTo(const std::string& filePath)
{
    QNZipEntryInfo entry;
    if (!GetCurrentEntryInfo(entry))
        return false;
    return Extract(entry, filePath);
}

// An entry that fails is skipped, and the next GoToNextEntry clears its reason. Of five entries
// with one folder entry among them, at most four are counted; 0 may also mean that the first entry
// could not be reached.
int QNZipArchive::ExtractAll(const std::string& folder)
{
    if (!GoToFirstEntry())
        return 0;
    int count = 0;
    do {
        if (ExtractCurrentEntry(folder))
            ++count;
    } while (GoToNextEntry());
    return count;
}
