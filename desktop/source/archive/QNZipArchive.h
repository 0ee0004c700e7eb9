#ifndef QN_ARCHIVE_QNZIPARCHIVE_H
#define QN_ARCHIVE_QNZIPARCHIVE_H

#include "archive/QNZipEntryInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

// Reader and writer of one zip archive file: closed, reading or writing. The import extracts
// entries from archives the user picked; the export writes pictures into new archives.
//
// Operations report failure by their result and never throw; the reason of the last failure
// is kept (LastErrorCode, LastError: a QNZipException code and its message).
//
// Entry names come from outside and are checked before anything is written: an absolute
// name ("/x", "\x", "C:x"), a name with a ".." component, an empty name and a folder entry
// ("photos/") are never extracted. Entry data that is corrupt (an inflate error, a checksum
// that does not match) is reported and its partly written file removed. An entry larger than
// the entry limit, or one for which the disk has no room (free space less what other
// extractions running at once have reserved, QNZipSpaceBudget), is refused before a byte of
// it is written, and again while it is written when its real size passes either; its partly
// written file is removed. An archive without
// entries opens for reading and has no first entry (IsEmpty tells it apart).
//     QNZipArchive zip(path);
//     if (zip.OpenForReading() && zip.GoToFirstEntry())
//         do { zip.ExtractCurrentEntry(folder); } while (zip.GoToNextEntry());
class QNZipArchive {
public:
    enum Mode { Closed = 0, Reading = 1, Writing = 2 };

    // Data moves between files and the archive in blocks of this size.
    static constexpr std::size_t BlockSize = 20000;

    explicit QNZipArchive(const std::string& path);
    ~QNZipArchive();
    QNZipArchive(const QNZipArchive&) = delete;
    QNZipArchive& operator=(const QNZipArchive&) = delete;

    // minizip's result of closing, or -2 when nothing was open.
    int Close();
    bool OpenForReading();
    // append adds to an existing archive; otherwise a new archive replaces any file there.
    bool OpenForWriting(bool append);

    bool GoToFirstEntry();
    bool GoToNextEntry();
    bool GetCurrentEntryInfo(QNZipEntryInfo& info);
    // Where the stored data of the entry under the cursor starts in the archive file; false
    // when the entry cannot be opened (its data is then never extracted either).
    bool GetCurrentEntryDataOffset(std::uint64_t& offset);

    // Adds the file as an entry named by its last path component, deflated at the level
    // (1..9; 0 and below the library's default; above 9 is 9). A file that cannot be opened
    // adds nothing and answers false.
    bool AddFile(const std::string& path, int level);

    // Writes the entry under the cursor as folder + "/" + its stored name. A name with folders
    // needs those folders to exist already.
    bool ExtractCurrentEntry(const std::string& folder);
    // Writes the entry under the cursor into exactly this file (the name checks apply all the
    // same). The import uses this to extract into its own private folder.
    bool ExtractCurrentEntryTo(const std::string& filePath);
    // Extracts every entry into the folder; the number written. The cursor is left past the
    // last entry.
    int ExtractAll(const std::string& folder);

    // The most bytes an extracted entry may have (its declared size and its real one); no
    // limit unless set.
    void SetEntryLimit(std::uint64_t bytes) { m_entryLimit = bytes; }
    std::uint64_t GetEntryLimit() const { return m_entryLimit; }
    // Asked between the blocks of an extraction: once it says stop, the extraction fails
    // (ReadFailed) and leaves no file behind. None unless set.
    void SetStop(std::function<bool()> stop) { m_stop = std::move(stop); }

    int GetMode() const { return m_mode; }
    // Open for reading and without a single entry.
    bool IsEmpty() const { return m_mode == Reading && !m_handle; }
    const std::string& GetPath() const { return m_path; }
    int LastErrorCode() const { return m_lastErrorCode; }
    const std::string& LastError() const { return m_lastError; }

    // Absolute names and names with a ".." component (either separator counts).
    static bool IsSafeEntryName(const std::string& name);
    // Names that end in a separator stand for folders.
    static bool IsFolderEntry(const std::string& name);
    // The last component of a name or path (after the last "/" or "\").
    static std::string LeafName(const std::string& name);
    // folder + "/" unless it ends in "/" or "\" already.
    static std::string JoinFolder(const std::string& folder);
    static int ClampLevel(int level);

private:
    void ClearError();
    void SetError(int code, const std::string& text);
    bool Extract(const QNZipEntryInfo& entry, const std::string& filePath);
    std::string TooLarge(const std::string& entry, std::uint64_t bytes) const;
    static std::string NoRoom(const std::string& entry, std::uint64_t bytes, std::uint64_t available);
    // The free space is looked at again after this many bytes of one entry.
    static constexpr std::uint64_t CheckEveryBytes = std::uint64_t(16) * 1024 * 1024;

    std::string m_path;
    void* m_handle = nullptr;
    int m_mode = Closed;
    std::uint64_t m_entryLimit = std::numeric_limits<std::uint64_t>::max();
    std::function<bool()> m_stop;
    int m_lastErrorCode = 0;
    std::string m_lastError;
};

#endif
