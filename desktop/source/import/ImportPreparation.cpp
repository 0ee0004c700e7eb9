#include "import/ImportPreparation.h"

#include "archive/QNZipArchive.h"
#include "archive/QNZipException.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "filecomments/IptcXmpWriter.h"
#include "picture/DecodeBudget.h"
#include "picture/DecodeCharge.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "filecomments/QNImageComments.h"
#include "imaging/RasterImage.h"
#include "import/ImportHashing.h"
#include "import/ImportItem.h"
#include "import/ImportMetadataMapper.h"
#include "files/ImageFileHelpers.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The engine's own failures (the file system refused a step).
constexpr int ImportFailed = 250;
// A disk with less than this beyond a file's size counts as full when making the file fails.
constexpr std::uintmax_t DiskFullSlack = 1024 * 1024;

std::mutex& DecoderMutex()
{
    static std::mutex mutex;
    return mutex;
}

ImportPreparation::ThumbnailDecoder& Decoder()
{
    static ImportPreparation::ThumbnailDecoder decoder;
    return decoder;
}

ThumbnailMaker::Thumbnail DecodeThumbnail(const std::string& path)
{
    ImportPreparation::ThumbnailDecoder decoder;
    {
        std::lock_guard<std::mutex> lock(DecoderMutex());
        decoder = Decoder();
    }
    return decoder ? decoder(path) : ThumbnailMaker::FromFile(path);
}

// Adds the time of its life to a sum.
class PhaseTimer {
public:
    explicit PhaseTimer(double& sum) : m_sum(sum), m_start(std::chrono::steady_clock::now()) {}
    ~PhaseTimer()
    {
        m_sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    double& m_sum;
    std::chrono::steady_clock::time_point m_start;
};

// Holds the memory of one decode of a picture of that header against the process's decode
// budget: what the decoder really holds, whole or scaled to the size
// (ImageFileReader::DecodeBytes); a conversion holds the picture and what its writer needs
// (ImageFileReader::ConversionBytes); either with the comments held meanwhile.
class DecodeShare {
public:
    DecodeShare(const ImageFileInfo& info, std::int64_t bytes, const std::string& name)
        : m_charge(bytes, name + " (" + std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels)")
    {
    }

private:
    DecodeCharge m_charge;
};

// The size recorded for a file: at most the largest 32-bit value, 0 when it cannot be read.
unsigned int RecordedSize(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return 0;
    return static_cast<unsigned int>(std::min<std::uintmax_t>(size, UINT_MAX));
}

void RemoveQuietly(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    fs::remove(path, ec);
}

std::string ExceptionText(const QNException& e)
{
    return e.GetMessage().empty() ? "failure " + std::to_string(e.GetCode()) : e.GetMessage();
}

// The source as the user knows it: the file, or the entry of the archive.
std::string SourceName(const ImportItem& item)
{
    return item.kind == ImportItem::Kind::ArchiveEntry ? item.entryName : item.source;
}

// Size and modification time of the source, to see that it stayed the same while it was
// read (a picture still being written grows meanwhile).
struct SourceState {
    std::uintmax_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const SourceState& o) const
    {
        return size == o.size && modifiedSeconds == o.modifiedSeconds && modifiedNanoseconds == o.modifiedNanoseconds;
    }
};

SourceState StateOf(const ImportItem& item)
{
    struct stat st{};
    if (::stat(item.source.c_str(), &st) != 0) {
        const int error = errno;
        QN_THROW(ImportFailed, "cannot read the file " + SourceName(item) + " (" + std::strerror(error) + ")");
    }
    if (!S_ISREG(st.st_mode))
        QN_THROW(ImportFailed, "cannot read the file " + SourceName(item) + " (it is not a file)");
    SourceState state;
    state.size = static_cast<std::uintmax_t>(st.st_size);
    state.modifiedSeconds = st.st_mtim.tv_sec;
    state.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return state;
}

void ThrowIfChanged(const ImportItem& item, const SourceState& before)
{
    if (!(StateOf(item) == before))
        QN_THROW(ImportFailed, "the file " + SourceName(item) +
                                   " changed while it was read (it may still be being written); "
                                   "import it again once it is complete");
}

// Free bytes on the file system of the work folder (the repository's).
std::uintmax_t FreeBytesBeside(const std::string& file)
{
    std::error_code ec;
    const fs::space_info space = fs::space(fs::path(file).parent_path(), ec);
    return ec ? UINTMAX_MAX : space.available;
}

// A failure to make the picture's file in the work folder on a disk that is (all but) full:
// no later picture fits either, so the item stops the run and says why.
void ThrowIfDiskFull(ImportItem& item, const std::string& file, std::uintmax_t needed, int error = 0)
{
    const std::uintmax_t free = FreeBytesBeside(file);
    if (error != ENOSPC && error != EDQUOT && free > needed + DiskFullSlack)
        return;
    RemoveQuietly(file);
    item.diskFull = true;
    QN_THROW(ImportFailed, "the disk of the repository is full (" + std::to_string(free) +
                               " bytes free): " + SourceName(item) +
                               " cannot be placed; the import stops here");
}

// A failure's text with the import's own copies (the work file, an extracted entry) named as
// the user knows the picture.
QString UserText(const ImportItem& item, std::string text)
{
    const std::string name = SourceName(item);
    auto replace = [&](const std::string& path) {
        if (path.empty())
            return;
        for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size()))
            text.replace(at, path.size(), name);
    };
    replace(item.workFile);
    replace(item.workPreview);
    if (item.kind == ImportItem::Kind::ArchiveEntry)
        replace(item.source);
    // The report shows the file before its reason: the reason need not name it again, at its
    // end or before the size a refusal gives ("...: name (w x h pixels)").
    const std::string named = ": " + name;
    for (std::size_t at = name.empty() ? std::string::npos : text.find(named); at != std::string::npos; at = text.find(named, at)) {
        const std::size_t after = at + named.size();
        if (after == text.size() || text[after] == ' ')
            text.erase(at, named.size());
        else
            at = after;
    }
    return QString::fromStdString(text);
}

void ThrowIfCancelled(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled())
        QN_THROW(ImportFailed, "the run stopped before this picture");
}

// The sidecars a picture may take, in turn: the one under its whole name ("name.jpg.xmp", as
// the export and most photo managers name it) first; then a namesake "name.xmp".
std::vector<fs::path> SidecarsOf(const ImportItem& item)
{
    std::vector<fs::path> sidecars{fs::path(IptcXmpWriter::SidecarPath(item.source))};
    fs::path sidecar(item.source);
    for (const char* extension : {".xmp", ".XMP"}) {
        sidecar.replace_extension(extension);
        if (sidecar != fs::path(item.source))
            sidecars.push_back(sidecar);
    }
    return sidecars;
}

// The sidecar under the picture's whole name is the picture's, whoever wrote it; a namesake
// is, unless an earlier export wrote it for another file of the same base name.
void ReadSidecar(ImportItem& item)
{
    using Naming = QNImageComments::SidecarNaming;
    const std::string picture = fs::path(item.source).filename().string();
    const std::vector<fs::path> sidecars = SidecarsOf(item);
    for (std::size_t i = 0; i < sidecars.size(); ++i)
        if (item.comments.ReadSidecar(sidecars[i].string(), picture, i == 0 ? Naming::WholeName : Naming::BaseName))
            return;
}

// What the picture's comments and its sidecar hold from their read until their descriptions
// are taken: the picture's decode is charged with them, for they are held through it. They
// are read only when they fit beside the decode in the budget; else they are left out with
// the reason and the picture comes in without them.
struct CommentsPlan {
    std::int64_t bytes = 0;
    std::string leftOut; // why they are not read (empty when they are)
};

CommentsPlan PlanComments(const ImportItem& item, std::int64_t decodeBytes)
{
    CommentsPlan plan;
    plan.bytes = QNImageComments::HeldBytes(item.source);
    std::int64_t sidecar = 0;
    for (const fs::path& path : SidecarsOf(item))
        sidecar = std::max(sidecar, QNImageComments::SidecarHeldBytes(path.string()));
    plan.bytes += sidecar;
    if (decodeBytes + plan.bytes > DecodeBudget::Instance().Limit()) {
        plan.leftOut = "its metadata was left out: with its picture it would take " +
                       std::to_string((decodeBytes + plan.bytes) >> 20) + " MB, more than the decoding limit admits";
        plan.bytes = 0;
    }
    return plan;
}

// Under the charge of the plan.
void ReadComments(ImportItem& item, const CommentsPlan& plan)
{
    if (!plan.leftOut.empty()) {
        item.comments.LeaveOut(plan.leftOut);
        return;
    }
    item.comments.ReadFromFile(item.source);
    ReadSidecar(item);
}

// The descriptions of the comments read, with their lists limited, charged what the comments'
// parse holds.
void ReadDescriptions(ImportItem& item)
{
    PhaseTimer timer(item.metadataSeconds);
    const DecodeCharge charge(item.comments.HeldBytes(), "descriptions of " + SourceName(item));
    item.descriptions = ImportMetadataMapper::ReadDescriptions(item.comments);
    item.descriptionsRead = true;
    // Read: their blocks are not held while the picture waits to be written (the record takes
    // the camera's data only). Failing to drop them costs memory, not the picture.
    try {
        item.comments.DropDescriptions();
    } catch (const QNException& e) {
        QN::DebugOutput(e.GetMessage());
    }
}

} // namespace

ImportPreparation::ImportPreparation() = default;
ImportPreparation::~ImportPreparation() = default;

void ImportPreparation::SetThumbnailDecoder(ThumbnailDecoder decoder)
{
    std::lock_guard<std::mutex> lock(DecoderMutex());
    Decoder() = std::move(decoder);
}

void ImportPreparation::Prepare(ImportItem& item, const std::function<bool()>& cancelled)
{
    // A Cancel stops the picture's reads where they are, not only between them.
    const DecodeDeadline::StopScope stop(cancelled);
    try {
        ThrowIfCancelled(cancelled);
        if (item.kind == ImportItem::Kind::ArchiveEntry) {
            Extract(item);
            PrepareFile(item, cancelled);
        } else if (item.kind == ImportItem::Kind::File) {
            PrepareFile(item, cancelled);
        } else if (item.kind == ImportItem::Kind::Page) {
            PreparePage(item);
        }
        if (item.kind != ImportItem::Kind::Note)
            ImportHashing::Fill(item);
        ThrowIfCancelled(cancelled);
    } catch (const QNException& e) {
        item.reason = UserText(item, ExceptionText(e));
    } catch (const std::exception& e) {
        item.reason = UserText(item, e.what());
    } catch (...) {
        // Nothing may leave a worker thread: the picture fails with what is known.
        item.reason = QStringLiteral("unknown failure");
    }
    if (item.kind == ImportItem::Kind::ArchiveEntry && !item.source.empty()) {
        // The extracted file served its purpose (its copy is in the work folder).
        RemoveQuietly(item.source);
        RemoveQuietly(item.extractedSidecar);
        std::error_code ec;
        fs::remove(item.extractFolder, ec);
    }
    if (!item.reason.isEmpty()) {
        RemoveQuietly(item.workFile);
        RemoveQuietly(item.workPreview);
        item.workFile.clear();
        item.workPreview.clear();
    }
}

void ImportPreparation::Extract(ImportItem& item)
{
    auto fail = [&](const std::string& reason) {
        m_archive.reset();
        m_entry = -1;
        QN_THROW(ImportFailed, reason);
    };
    if (!m_archive || m_archive->GetPath() != item.archive) {
        m_archive = std::make_unique<QNZipArchive>(item.archive);
        // No picture file the program decodes is larger than its decoding limit.
        m_archive->SetEntryLimit(std::uint64_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024);
        // The import's Cancel stops an entry's inflation too, as it stops a decode.
        m_archive->SetStop([] { return DecodeDeadline::Stopped(); });
        m_entry = -1;
        if (!m_archive->OpenForReading())
            fail(m_archive->LastError());
    }
    // The run hands out the entries in archive order, so the cursor only moves forward.
    if (m_entry < 0 || m_entry > item.entryIndex) {
        if (!m_archive->GoToFirstEntry())
            fail(m_archive->LastError().empty() ? "the archive holds no entries" : m_archive->LastError());
        m_entry = 0;
    }
    while (m_entry < item.entryIndex) {
        if (!m_archive->GoToNextEntry())
            fail(m_archive->LastError().empty() ? "the entry is missing from the archive" : m_archive->LastError());
        ++m_entry;
    }
    QNZipEntryInfo info;
    if (!m_archive->GetCurrentEntryInfo(info))
        fail(m_archive->LastError());
    if (info.name != item.entryName)
        fail("the archive changed while it was imported");
    std::error_code ec;
    fs::create_directories(item.extractFolder, ec);
    if (ec)
        QN_THROW(ImportFailed, "cannot make the folder " + item.extractFolder + " (" + ec.message() + ")");
    const std::string extracted = item.extractFolder + "/" + item.leaf;
    if (!m_archive->ExtractCurrentEntryTo(extracted)) {
        const std::string reason = m_archive->LastError();
        if (m_archive->LastErrorCode() == QNZipException::NoSpace) {
            // Nor will the entries after it fit.
            item.diskFull = true;
            QN_THROW(ImportFailed, reason + "; the import stops here");
        }
        // The entry's data was bad, or it is too large; the archive itself can still be read.
        QN_THROW(ImportFailed, reason);
    }
    item.source = extracted;
    ExtractSidecar(item);
}

void ImportPreparation::ExtractSidecar(ImportItem& item)
{
    // The export puts a picture's sidecar right after it: "name.jpg.xmp", or "name.xmp" from
    // earlier exports and other programs. It goes beside the extracted picture, where the
    // picture's sidecar is looked for, under the name the picture's leaf gives it.
    const std::string leaf = QNZipArchive::LeafName(item.entryName);
    const std::string folder = item.entryName.substr(0, item.entryName.size() - leaf.size());
    const std::string stem = fs::path(leaf).stem().string();
    if (!m_archive->GoToNextEntry()) {
        // Past the last entry, or a directory that cannot be read: the next picture starts over.
        m_entry = -1;
        return;
    }
    ++m_entry;
    QNZipEntryInfo info;
    if (!m_archive->GetCurrentEntryInfo(info))
        return;
    std::string sidecar;
    if (info.name == folder + leaf + ".xmp")
        sidecar = IptcXmpWriter::SidecarPath(item.source);
    else if (stem != leaf && (info.name == folder + stem + ".xmp" || info.name == folder + stem + ".XMP"))
        sidecar = fs::path(item.source).replace_extension(fs::path(info.name).extension()).string();
    if (sidecar.empty())
        return;
    // No larger than the reader takes; one that cannot be extracted is left out, as one that
    // cannot be read is.
    const std::uint64_t limit = m_archive->GetEntryLimit();
    m_archive->SetEntryLimit(QNImageComments::MaxSidecarBytes);
    if (m_archive->ExtractCurrentEntryTo(sidecar))
        item.extractedSidecar = sidecar;
    else
        QN::DebugOutput("Import: the sidecar " + info.name + " was left out (" + m_archive->LastError() + ")");
    m_archive->SetEntryLimit(limit);
}

void ImportPreparation::PrepareFile(ImportItem& item, const std::function<bool()>& cancelled)
{
    const std::string& source = item.source;
    const SourceState before = StateOf(item);
    if (item.placement == ImportItem::Placement::Copy) {
        ImageFileInfo info;
        {
            PhaseTimer timer(item.copySeconds);
            std::error_code ec;
            if (!fs::copy_file(source, item.workFile, fs::copy_options::overwrite_existing, ec)) {
                ThrowIfDiskFull(item, item.workFile, before.size, ec.value());
                QN_THROW(ImportFailed, "cannot copy the file " + SourceName(item) + " into the repository (" +
                                           ec.message() + ")");
            }
            fs::permissions(item.workFile, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, ec);
            // A copy cut short by a source still being written is no picture of it.
            ThrowIfChanged(item, before);
        }
        {
            PhaseTimer timer(item.metadataSeconds);
            // The header only: the pixels are decoded once, for the thumbnail.
            info = ImageFileReader::ReadInfo(source);
            item.width = info.DisplayWidth();
            item.height = info.DisplayHeight();
            item.bits = info.bitsPerPixel;
            item.created = FileCreationTime(source);
            item.modified = FileModificationTime(source);
        }
        const std::int64_t decode =
            ImageFileReader::DecodeBytes(info, ThumbnailMaker::ThumbnailSize(info.DisplayWidth(), info.DisplayHeight()));
        const CommentsPlan plan = PlanComments(item, decode);
        const DecodeShare share(info, decode + plan.bytes, SourceName(item));
        {
            PhaseTimer timer(item.metadataSeconds);
            ReadComments(item, plan);
        }
        ThrowIfCancelled(cancelled);
        {
            PhaseTimer timer(item.thumbnailSeconds);
            item.thumbnail = DecodeThumbnail(item.workFile).bytes;
        }
        ReadDescriptions(item);
        item.fileSize = RecordedSize(item.workFile);
    } else if (item.placement == ImportItem::Placement::Convert) {
        const ImageFileInfo info = ImageFileReader::ReadInfo(source);
        const std::int64_t decode = ImageFileReader::ConversionBytes(info, item.formatCode);
        const CommentsPlan plan = PlanComments(item, decode);
        const DecodeShare share(info, decode + plan.bytes, SourceName(item));
        RasterImage loaded;
        {
            PhaseTimer timer(item.copySeconds);
            loaded = ImageFileReader::Load(source);
            if (plan.leftOut.empty())
                item.comments.ReadFromBitmap(loaded);
            else
                item.comments.LeaveOut(plan.leftOut);
            ThrowIfChanged(item, before);
            item.width = loaded.GetWidth();
            item.height = loaded.GetHeight();
        }
        ThrowIfCancelled(cancelled);
        {
            // Before the save, which lets go of the picture before it writes the comments.
            PhaseTimer timer(item.thumbnailSeconds);
            item.thumbnail = ThumbnailMaker::FromImage(loaded).bytes;
        }
        {
            PhaseTimer timer(item.copySeconds);
            item.conversionNotes.clear();
            try {
                // The camera's maker notes go into the new file as the camera wrote them, or
                // not at all, and the report says so.
                if (ImageFileWriter::SaveWithCameraData(std::move(loaded), item.workFile, item.formatCode, 0,
                                                        item.qualityFactor, item.comments))
                    item.conversionNotes.push_back(
                        QStringLiteral("its copy in the repository goes without the camera's maker notes: they "
                                       "cannot be carried into a converted file as the camera wrote them"));
            } catch (const QNException&) {
                ThrowIfDiskFull(item, item.workFile, before.size);
                throw;
            }
            // The depth of the file written, which is what the catalogue describes.
            item.bits = ImageFileReader::ReadInfo(item.workFile).bitsPerPixel;
        }
        {
            PhaseTimer timer(item.metadataSeconds);
            // After the save: the repository's copy holds the picture's own comments only.
            if (plan.leftOut.empty())
                ReadSidecar(item);
            item.created = FileCreationTime(source);
            item.modified = FileModificationTime(source);
        }
        ThrowIfCancelled(cancelled);
        ReadDescriptions(item);
        item.fileSize = RecordedSize(item.workFile);
    } else if (item.placement == ImportItem::Placement::Overspill) {
        ImageFileInfo info;
        {
            PhaseTimer timer(item.metadataSeconds);
            info = ImageFileReader::ReadInfo(source);
            item.width = info.DisplayWidth();
            item.height = info.DisplayHeight();
            item.bits = info.bitsPerPixel;
            item.created = FileCreationTime(source);
            item.modified = FileModificationTime(source);
            item.fileSize = RecordedSize(source);
        }
        const std::int64_t decode = ImageFileReader::DecodeBytes(info, PreviewSize(info.DisplayWidth(), info.DisplayHeight()));
        const CommentsPlan plan = PlanComments(item, decode);
        const DecodeShare share(info, decode + plan.bytes, SourceName(item));
        {
            PhaseTimer timer(item.metadataSeconds);
            ReadComments(item, plan);
        }
        ThrowIfCancelled(cancelled);
        {
            PhaseTimer timer(item.thumbnailSeconds);
            // The preview in the repository is made from the file (decoded to its size); the
            // thumbnail comes from the preview, its size after the picture's own aspect.
            MakePreviewFile(source, item.workPreview);
            ThrowIfChanged(item, before);
            std::error_code ec;
            if (fs::exists(item.workPreview, ec))
                item.thumbnail = ThumbnailMaker::Encode(ImageFileReader::LoadScaled(
                    item.workPreview, ThumbnailMaker::ThumbnailSize(item.width, item.height)));
            else
                item.thumbnail = DecodeThumbnail(source).bytes;
        }
        ReadDescriptions(item);
    }
    // Every read of the source is over: it must be the file it was when they began.
    ThrowIfChanged(item, before);
}

void ImportPreparation::PreparePage(ImportItem& item)
{
    const RasterImage& page = *item.page;
    item.width = page.GetWidth();
    item.height = page.GetHeight();
    item.bits = page.GetBitsPerPixel();
    {
        PhaseTimer timer(item.metadataSeconds);
        item.comments.ReadFromBitmap(page);
    }
    {
        PhaseTimer timer(item.copySeconds);
        // A code other than JPEG and PNG is refused by the writer, which fails the page.
        ImageFileWriter::Save(page, item.workFile, item.formatCode, 24, item.qualityFactor);
    }
    item.fileSize = RecordedSize(item.workFile);
    PhaseTimer timer(item.thumbnailSeconds);
    // The page is in memory: its thumbnail needs no decode of the saved file.
    item.thumbnail = ThumbnailMaker::FromImage(page).bytes;
}
