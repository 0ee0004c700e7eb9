/*
 * Wraps minizip's C calls behind untyped handles and turns their failure codes into
 * QNZipException. A reader handle holds a current entry: it is moved with GoToFirstEntry and
 * GoToNextEntry, and the entry is then described, or opened, read and closed. A writer handle
 * takes its entries one after the other, each opened, written and closed before the next, and
 * CloseWriter comes last. CloseReader and CloseWriter return minizip's code instead of throwing,
 * so their callers have to look at it.
 */
#include "archive/MinizipAccess.h"

#include "archive/QNZipException.h"

#include <unzip.h>
#include <zip.h>

#include <ctime>
#include <fstream>
#include <limits>
#include <vector>

namespace {

std::string Describe(const std::string& what, const std::string& archive, int result)
{
    return what + " (archive " + archive + ", minizip code " + std::to_string(result) + ")";
}

// Nothing checks the cast: a reader function must be given a handle from OpenReader, a writer
// function one from OpenWriter.
unzFile Reader(void* handle) { return static_cast<unzFile>(handle); }
zipFile Writer(void* handle) { return static_cast<zipFile>(handle); }

} // namespace

void* MinizipAccess::OpenReader(const std::string& archive)
{
    unzFile handle = unzOpen64(archive.c_str());
    if (!handle)
        QN_THROW_ZIP(QNZipException::OpenFailed, "cannot open the zip archive " + archive);
    return handle;
}

// True only for a file that consists of the end record and its comment; one that cannot be opened
// or is shorter than 22 bytes gives false, not an exception.
bool MinizipAccess::IsEmptyArchive(const std::string& archive)
{
    // End of central directory: signature, disk numbers, entry counts, directory size and
    // offset, comment length, comment. Nothing before it, nothing after its comment.
    constexpr std::size_t EndRecordSize = 22;
    std::ifstream in(archive, std::ios::binary);
    if (!in)
        return false;
    unsigned char record[EndRecordSize];
    if (!in.read(reinterpret_cast<char*>(record), EndRecordSize))
        return false;
    // Zip numbers are stored low byte first: the bytes 5 and 1 give 5 + 256 = 261.
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(record[at] | (record[at + 1] << 8)); };
    if (record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6)
        return false;
    // Disk numbers, entry counts, directory size and offset are all zero when there is no entry
    // and nothing stands before the record.
    for (std::size_t at = 4; at < 20; ++at)
        if (record[at] != 0)
            return false;
    const unsigned commentLength = u16(20);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The length must match exactly: a comment of 10 bytes needs a file of 32. A failed tellg
    // gives -1, which never matches.
    return size == static_cast<std::streamoff>(EndRecordSize + commentLength);
}

int MinizipAccess::CloseReader(void* reader)
{
    return reader ? unzClose(Reader(reader)) : UNZ_PARAMERROR;
}

bool MinizipAccess::GoToFirstEntry(void* reader, const std::string& archive)
{
    const int result = unzGoToFirstFile(Reader(reader));
    if (result == UNZ_OK)
        return true;
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    QN_THROW_ZIP(QNZipException::EntryFailed, Describe("cannot reach the first entry", archive, result));
}

// False means the end of the list, so a caller can loop on the result; any other failure throws
// and is not taken for the end.
bool MinizipAccess::GoToNextEntry(void* reader, const std::string& archive)
{
    const int result = unzGoToNextFile(Reader(reader));
    if (result == UNZ_OK)
        return true;
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    QN_THROW_ZIP(QNZipException::EntryFailed, Describe("cannot reach the next entry", archive, result));
}

QNZipEntryInfo MinizipAccess::CurrentEntryInfo(void* reader, const std::string& archive)
{
    unz_file_info64 info{};
    // The first call passes no buffers and only learns the length of the name; the second fetches
    // the name into a buffer of that size.
    int result = unzGetCurrentFileInfo64(Reader(reader), &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        QN_THROW_ZIP(QNZipException::EntryFailed, Describe("cannot read an entry's header", archive, result));
    // The name is read in full: a cut name could name another file than the one stored.
    std::vector<char> name(info.size_filename + 1, '\0');
    result = unzGetCurrentFileInfo64(Reader(reader), &info, name.data(),
                                     static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        QN_THROW_ZIP(QNZipException::EntryFailed, Describe("cannot read an entry's name", archive, result));
    QNZipEntryInfo entry;
    // Assigned by length, not up to the first zero byte, so a name that contains one is kept
    // whole.
    entry.name.assign(name.data(), info.size_filename);
    entry.uncompressedSize = info.uncompressed_size;
    entry.compressedSize = info.compressed_size;
    return entry;
}

// Opens the entry so that minizip steps over the local header, and takes the position before
// anything is read, which is where the stored data begins. Gives -1 when the entry cannot be
// opened. The entry is closed again here, so this must not be called in the middle of reading one.
long long MinizipAccess::CurrentEntryDataOffset(void* reader)
{
    if (unzOpenCurrentFile(Reader(reader)) != UNZ_OK)
        return -1;
    const ZPOS64_T at = unzGetCurrentFileZStreamPos64(Reader(reader));
    unzCloseCurrentFile(Reader(reader)); // nothing was read: no checksum to compare
    return static_cast<long long>(at);
}

void MinizipAccess::OpenCurrentEntry(void* reader, const std::string& archive, const std::string& entry)
{
    const int result = unzOpenCurrentFile(Reader(reader));
    if (result != UNZ_OK)
        QN_THROW_ZIP(QNZipException::EntryFailed,
                     Describe("cannot open the entry " + entry, archive, result));
}

std::size_t MinizipAccess::ReadCurrentEntry(void* reader, char* buffer, std::size_t size,
                                            const std::string& archive, const std::string& entry)
{
    // minizip takes an unsigned count but returns an int, so one call asks for at most 2147483647
    // bytes. The result can therefore be smaller than size; callers read on until it is 0, the end
    // of the entry.
    const unsigned ask = size > std::numeric_limits<unsigned>::max() / 2
                             ? std::numeric_limits<unsigned>::max() / 2
                             : static_cast<unsigned>(size);
    const int result = unzReadCurrentFile(Reader(reader), buffer, ask);
    if (result < 0)
        QN_THROW_ZIP(QNZipException::ReadFailed,
                     Describe("the data of the entry " + entry + " is corrupt or unreadable", archive, result));
    return static_cast<std::size_t>(result);
}

// minizip compares the checksum here, and only when the entry was read to its end. Data handed out
// earlier is unproved until this returns, and closing after a partial read reports no mismatch.
void MinizipAccess::CloseCurrentEntry(void* reader, const std::string& archive, const std::string& entry)
{
    const int result = unzCloseCurrentFile(Reader(reader));
    if (result == UNZ_CRCERROR)
        QN_THROW_ZIP(QNZipException::CrcMismatch,
                     Describe("the data of the entry " + entry + " does not match its checksum", archive, result));
    if (result != UNZ_OK)
        QN_THROW_ZIP(QNZipException::ReadFailed,
                     Describe("cannot close the entry " + entry, archive, result));
}

// Drops the result, a checksum mismatch included, so it fits where another failure is already
// being handled.
void MinizipAccess::CloseCurrentEntryQuietly(void* reader)
{
    if (reader)
        unzCloseCurrentFile(Reader(reader));
}

void* MinizipAccess::OpenWriter(const std::string& archive, bool append)
{
    // Appending keeps the entries of an existing archive; creating starts the file anew and drops
    // what it held.
    zipFile handle = zipOpen64(archive.c_str(), append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (!handle)
        QN_THROW_ZIP(QNZipException::OpenFailed,
                     (append ? "cannot open the zip archive " : "cannot create the zip archive ") + archive);
    return handle;
}

// zipClose writes the central directory, without which the entries already written cannot be
// listed, so a failure here means the archive is not complete.
int MinizipAccess::CloseWriter(void* writer)
{
    return writer ? zipClose(Writer(writer), nullptr) : ZIP_PARAMERROR;
}

void MinizipAccess::OpenNewEntry(void* writer, const std::string& archive, const std::string& entry,
                                 int level, bool large, long long modified)
{
    zip_fileinfo info {};
    const std::time_t seconds = static_cast<std::time_t>(modified);
    std::tm local {};
    // modified counts seconds since 1970 and is stored as local time, as zip dates carry no zone.
    // If the conversion fails, the date fields stay zero and the entry is still added.
    if (::localtime_r(&seconds, &local)) {
        // The DOS date has no room before 1980 or after 2107.
        if (local.tm_year < 80 || local.tm_year > 207) {
            // A date outside the range becomes the nearest one that fits: 1975 (tm_year 75) turns
            // into 1980-01-01 00:00:00, 2110 (210) into 2107-12-31 23:59:58. The seconds end at 58
            // because DOS times count in steps of two.
            const bool early = local.tm_year < 80;
            local.tm_year = early ? 80 : 207;
            local.tm_mon = early ? 0 : 11;
            local.tm_mday = early ? 1 : 31;
            local.tm_hour = early ? 0 : 23;
            local.tm_min = early ? 0 : 59;
            local.tm_sec = early ? 0 : 58;
        }
        // tm_sec may be 60 in a leap second.
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec > 59 ? 59 : local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        // tm_year counts from 1900, so 124 becomes 2024; the month stays counted from 0 in both
        // structures.
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    // large reserves ZIP64 size fields in the local header, which an entry of 4 GB or more needs.
    // It has to be chosen now, before the size is known to minizip.
    const int result = zipOpenNewFileInZip64(Writer(writer), entry.c_str(), &info, nullptr, 0,
                                             nullptr, 0, nullptr, Z_DEFLATED, level, large ? 1 : 0);
    if (result != ZIP_OK)
        QN_THROW_ZIP(QNZipException::WriteFailed,
                     Describe("cannot add the entry " + entry, archive, result));
}

void MinizipAccess::WriteEntry(void* writer, const char* data, std::size_t size,
                               const std::string& archive, const std::string& entry)
{
    while (size > 0) {
        // minizip takes an unsigned length, so the data goes out in parts of at most 1 GiB: 2.5
        // GiB makes three calls, of 1, 1 and 0.5. A size of 0 writes nothing. When a later part
        // fails, the earlier ones are already in the archive.
        const unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int result = zipWriteInFileInZip(Writer(writer), data, part);
        if (result != ZIP_OK)
            QN_THROW_ZIP(QNZipException::WriteFailed,
                         Describe("cannot write the entry " + entry, archive, result));
        data += part;
        size -= part;
    }
}

// Flushes the compressor and records the checksum and sizes, so an entry counts as written only
// once this has returned.
void MinizipAccess::CloseEntry(void* writer, const std::string& archive, const std::string& entry)
{
    const int result = zipCloseFileInZip(Writer(writer));
    if (result != ZIP_OK)
        QN_THROW_ZIP(QNZipException::WriteFailed,
                     Describe("cannot finish the entry " + entry, archive, result));
}

void MinizipAccess::CloseEntryQuietly(void* writer)
{
    if (writer)
        zipCloseFileInZip(Writer(writer));
}
