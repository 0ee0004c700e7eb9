/*
 * Keeps a picture's hash row and thumbnail in the catalogue in step with the bytes of its file. A
 * replacement goes through BeforeReplace, which reads the new file, notes the pending rename and
 * the edit, then commits row, thumbnail and the caller's own changes together. The caller renames
 * only after that, and hands the same Replacement to Undo when the rename fails. Renew serves a
 * file whose new bytes are already in place. Both append to the edit note, a text file outside the
 * database, before they store the row.
 */
#include "files/PictureFileHashes.h"

#include "core/ContentHash.h"
#include "core/ImageManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/ThumbnailEntity.h"
#include "files/QNLeftoverJournal.h"
#include "imaging/PerceptualImageHash.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "model/values/ByteBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::function<void(PictureFileHashes::Step)>& StepHook()
{
    static std::function<void(PictureFileHashes::Step)> hook;
    return hook;
}

std::string& EditNotePath()
{
    static std::string path;
    return path;
}

// A note past this size keeps only the last line of each picture (the edit whose bytes its
// file holds).
constexpr std::uintmax_t EditNoteCompactBytes = 1 << 20;

// Best effort: a failed compaction or append is told to the debug sink and the caller carries on.
// An empty hash, as OfFile gives for an unreadable file, notes nothing.
void NoteEdit(long imageId, const std::string& cameFrom, const std::string& fileHash)
{
    const std::string& path = EditNotePath();
    if (path.empty() || cameFrom.empty() || fileHash.empty())
        return;
    std::error_code ec;
    // file_size has to run before ec is looked at. For a note that does not exist yet it returns
    // the largest value, which passes the size test, so !ec is what prevents a compaction then.
    if (fs::file_size(path, ec) > EditNoteCompactBytes && !ec) {
        std::map<std::string, std::string> last;
        std::ifstream in(path);
        // A later line of the same id overwrites the earlier one: 17 with hashes A, B and then 17
        // with A, C leaves only the second.
        for (std::string line; std::getline(in, line);)
            if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
                last[line.substr(0, tab)] = line;
        in.close();
        const std::string temp = path + ".new";
        {
            // The block closes the stream, so its buffer is written out before the rename below.
            std::ofstream out(temp, std::ios::trunc);
            for (const auto& kept : last)
                out << kept.second << '\n';
        }
        fs::rename(temp, path, ec);
        if (ec)
            QN::DebugOutput("Edit note " + path + " not compacted: " + ec.message());
    }
    const std::string line = PictureFileHashes::Noted(imageId, cameFrom, fileHash) + "\n";
    // Opened by its path only after the compaction, so the line goes into the renamed file and not
    // into the one it replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        QN::DebugOutput("Edit note " + path + ": " + std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::string PictureFileHashes::OfFile(const std::string& file, const std::string& what)
{
    try {
        return file.empty() ? std::string() : ContentHash::OfFile(file);
    } catch (const QNException& e) {
        QN::DebugOutput(what + ": " + e.GetMessage() + "\n");
        return std::string();
    }
}

// Sets all four look fields in either case, with zeros when the thumbnail does not decode, so that
// a loaded row keeps no look of its former file. The two content hashes are left alone.
void PictureFileHashes::SetLook(ImageHashes& row, const ByteBuffer& thumbnail)
{
    PerceptualHash::WithTurns hashes;
    row.hasPerceptualHash = PerceptualImageHash::OfThumbnail(thumbnail, hashes);
    row.perceptualHash = row.hasPerceptualHash ? hashes.hash : 0;
    row.hasTurnedHashes = row.hasPerceptualHash;
    row.turnedHashes = row.hasPerceptualHash ? hashes.turned : std::array<std::uint64_t, 3>{};
}

void PictureFileHashes::BeforeReplace(long imageId, const std::string& file, const std::string& replacement,
                                      const std::function<void(const Replacement&)>& alongside)
{
    // The files are read outside the catalogue's lock; a replacement that cannot be read whole
    // does not replace anything.
    Replacement made;
    made.file = replacement;
    // Called directly and not through OfFile, which would turn a read failure into an empty hash:
    // here the exception has to stop the replacement before anything is noted or stored.
    made.fileHash = ContentHash::OfFile(replacement);
    made.thumbnail = ThumbnailMaker::FromFile(replacement);
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    ImageHashes row;
    // The file in place is hashed only when the picture has no row yet; its hash then becomes the
    // row's contentHash.
    const std::string first =
        entity->Load(imageId, row) ? std::string() : OfFile(file, "Picture " + std::to_string(imageId) + ": no content hash");
    Reach(Step::ReplacementRead);
    QNLeftoverJournal::NotePendingReplacement(imageId, replacement);
    NoteEdit(imageId, entity->Load(imageId, row) ? row.contentHash : first, made.fileHash);
    {
        DatabaseTransaction transaction;
        // Loaded again because the row may have appeared or changed since the look before the
        // transaction.
        if (!entity->Load(imageId, row)) {
            // As the catalogue's background hashing would have made it from the file in place.
            row = ImageHashes{};
            row.imageId = imageId;
            row.contentHash = first;
        }
        // A separate load, since row may just have been made up above: hadRow must tell Undo
        // whether the database really held one. The old thumbnail is likewise fetched before the
        // new one is stored over it.
        made.hadRow = entity->Load(imageId, made.previousRow);
        ImageManager::Instance().LoadThumbnail(made.previousThumbnail, imageId);
        row.fileHash = made.fileHash;
        SetLook(row, made.thumbnail.bytes);
        entity->Store(row);
        ImageManager::Instance().StoreThumbnail(made.thumbnail.bytes, imageId);
        // Runs before the commit, so that a throw from the caller's part also keeps the row and
        // the thumbnail from being stored.
        if (alongside)
            alongside(made);
        transaction.Commit();
    }
    Reach(Step::ReplacementNoted);
}

// The lines already noted stay. When the restored row names other bytes than the replacement's,
// the journal's clean-up removes a replacement still lying there instead of putting it in place.
void PictureFileHashes::Undo(long imageId, const Replacement& made, const std::function<void()>& alongside)
{
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    DatabaseTransaction transaction;
    if (made.hadRow)
        entity->Store(made.previousRow);
    else
        entity->Remove(imageId);
    if (made.previousThumbnail.GetSize() > 0)
        ImageManager::Instance().StoreThumbnail(made.previousThumbnail, imageId);
    else
        std::unique_ptr<ThumbnailEntity>(Database::CreateThumbnailEntity())->Remove(imageId);
    if (alongside)
        alongside();
    transaction.Commit();
}

void PictureFileHashes::Renew(long imageId, const std::string& file, const ByteBuffer& thumbnail,
                              const std::function<void()>& alongside)
{
    // Holds the new hash and look until the row is loaded; the file is hashed here so that the
    // transaction is not open during the reading.
    ImageHashes made;
    made.fileHash = OfFile(file, "Picture " + std::to_string(imageId) + ": no content hash of its new file");
    SetLook(made, thumbnail);

    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    DatabaseTransaction transaction;
    ImageHashes row;
    if (!entity->Load(imageId, row)) {
        // As the catalogue's background hashing would make it, from the file in place.
        row = ImageHashes{};
        row.imageId = imageId;
        row.contentHash = made.fileHash;
    }
    // A file that could not be read again keeps what was known of it.
    if (!made.fileHash.empty())
        row.fileHash = made.fileHash;
    // With contentHash A and new hash B the line says that the picture came from A and now holds
    // B. An unreadable file gives no line.
    NoteEdit(imageId, row.contentHash, made.fileHash);
    row.hasPerceptualHash = made.hasPerceptualHash;
    row.perceptualHash = made.perceptualHash;
    row.hasTurnedHashes = made.hasTurnedHashes;
    row.turnedHashes = made.turnedHashes;
    entity->Store(row);
    ImageManager::Instance().StoreThumbnail(thumbnail, imageId);
    if (alongside)
        alongside();
    transaction.Commit();
}

void PictureFileHashes::SetEditNotePath(const std::string& path) { EditNotePath() = path; }

std::set<std::string> PictureFileHashes::NotedEdits()
{
    std::set<std::string> lines;
    if (EditNotePath().empty())
        return lines;
    std::ifstream in(EditNotePath());
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// Both the writing and any lookup in NotedEdits depend on this exact text, compared whole.
// Changing it would leave the lines already in the note unmatched.
std::string PictureFileHashes::Noted(long imageId, const std::string& cameFrom, const std::string& fileHash)
{
    return std::to_string(imageId) + "\t" + cameFrom + "\t" + fileHash;
}

void PictureFileHashes::SetStepHook(std::function<void(Step)> hook) { StepHook() = std::move(hook); }

void PictureFileHashes::Reach(Step step)
{
    if (StepHook())
        StepHook()(step);
}
