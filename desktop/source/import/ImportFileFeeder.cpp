#include "import/ImportFileFeeder.h"

#include "archive/QNZipArchive.h"
#include "archive/QNZipArchiveSurvey.h"
#include "archive/QNZipSpaceBudget.h"
#include "picture/ImagingLimits.h"
#include "text/LabelFormatter.h"
#include "text/TextConversion.h"
#include "model/definitions/EnumerationOption.h"
#include "core/ImageManager.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ImportConversionKeys.h"
#include "formats/LibraryFormatReaders.h"
#include "import/ImportItem.h"
#include "import/QNImportEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";

// Resource forks that archives made on some systems carry beside each file ("__MACOSX/...",
// "._name"): not pictures, though they bear the pictures' names.
bool IsResourceForkEntry(const std::string& name)
{
    const std::string leaf = QNZipArchive::LeafName(name);
    return leaf.rfind("._", 0) == 0 || name.rfind("__MACOSX/", 0) == 0 ||
           name.find("/__MACOSX/") != std::string::npos;
}

// Entries that the run unpacks (and a worker extracts): the pictures among the safe names.
// The others are skipped by name alone.
bool WillUnpack(const std::string& name)
{
    if (QNZipArchive::IsFolderEntry(name) || IsResourceForkEntry(name) || name.find(".qnm") != std::string::npos ||
        !QNZipArchive::IsSafeEntryName(name))
        return false;
    const QString leaf = QString::fromUtf8(QNZipArchive::LeafName(name).c_str());
    return ImageManager::IsPlainFileName(ToAnsiString(leaf)) && !QNImportEngine::IsZipArchive(leaf) &&
           QNImportEngine::IsImportableFile(leaf);
}

std::unique_ptr<ImportItem> Step(int steps = 1)
{
    auto item = std::make_unique<ImportItem>();
    item->kind = ImportItem::Kind::Note;
    item->steps = steps;
    return item;
}

} // namespace

ImportFileFeeder::ImportFileFeeder(QStringList paths, const ImportSettings& settings, int overspill,
                                   std::string volume, bool unpackArchives, std::function<void(int)> grow)
    : m_paths(std::move(paths)), m_settings(settings), m_overspill(overspill), m_volume(std::move(volume)),
      m_unpackArchives(unpackArchives), m_grow(std::move(grow))
{
}

ImportFileFeeder::~ImportFileFeeder() = default;

std::unique_ptr<ImportItem> ImportFileFeeder::Next()
{
    if (m_archive)
        return NextEntry();
    if (m_next >= m_paths.size())
        return nullptr;
    const QString path = m_paths[m_next++];
    if (m_unpackArchives && QNImportEngine::IsZipArchive(path))
        return OpenArchive(path);
    return FileItem(path, m_overspill == 1);
}

void ImportFileFeeder::ChooseFormat(ImportItem& item, bool overspill) const
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    item.detected = QNImportEngine::FormatByExtension(item.source, elements);
    // A phone's HEIC or a web page's WebP saved under a ".jpg" name is what its bytes say.
    if (item.kind == ImportItem::Kind::File)
        if (const std::string byContent = LibraryFormatReaders::FormatValueOfFile(item.source); !byContent.empty())
            if (EnumerationOption* option = elements.OptionByValue(FormatField, byContent); option && option->GetDBCode() > 0)
                item.detected = option;
    item.format = item.detected;
    // A format the catalogue refuses (DBCode 0): nothing to prepare, and the user reads why.
    item.writeOnly = !item.format || item.format->GetDBCode() == 0;
    if (item.writeOnly && item.kind == ImportItem::Kind::File && item.failure.isEmpty()) {
        item.failure = QStringLiteral("not a picture format this program reads");
        return;
    }
    if (overspill) {
        item.placement = ImportItem::Placement::Overspill;
        return;
    }
    item.placement = ImportItem::Placement::Copy;
    if (!item.detected)
        return;
    std::string convertTo = "Not set";
    if (item.detected->GetXMLValue() == "image/bmp")
        convertTo = m_settings.convertBmp;
    else if (item.detected->GetXMLValue() == "image/tiff")
        convertTo = m_settings.convertTiff;
    else if (const auto it = m_settings.convertByKey.find(ImportConversionKeys::KeyOf(item.detected->GetXMLValue()));
             it != m_settings.convertByKey.end())
        convertTo = it->second;
    if (convertTo == "Not set")
        return;
    EnumerationOption* target = elements.OptionByValue(FormatField, convertTo);
    const int code = FileFormatCodes::FromFormatValue(convertTo);
    if (!target || code < 0) {
        item.failure = QString::fromStdString("no conversion into the format \"" + convertTo + "\"");
        return;
    }
    item.format = target;
    if (target == item.detected)
        return;
    item.placement = ImportItem::Placement::Convert;
    item.formatCode = code;
    if (code == FileFormatCodes::Png)
        item.qualityFactor = QNImportEngine::PngQualityFactor(m_settings.fileCompression);
    else if (code == FileFormatCodes::Jpeg)
        item.qualityFactor = QNImportEngine::JpegQualityFactor(m_settings.fileQuality);
}

std::unique_ptr<ImportItem> ImportFileFeeder::FileItem(const QString& path, bool overspill)
{
    auto item = std::make_unique<ImportItem>();
    item->kind = ImportItem::Kind::File;
    item->listed = path;
    item->shown = path;
    item->source = ToAnsiString(path);
    item->leaf = fs::path(item->source).filename().string();
    if (overspill) {
        item->overspillFolder = fs::path(item->source).parent_path().string();
        item->overspillVolume = m_volume;
    }
    ChooseFormat(*item, overspill);
    return item;
}

std::unique_ptr<ImportItem> ImportFileFeeder::Skipped(const QString& text) const
{
    std::unique_ptr<ImportItem> item = Step(0);
    item->stopsRun = false;
    item->shown = text;
    item->failure = text;
    return item;
}

std::unique_ptr<ImportItem> ImportFileFeeder::OpenArchive(const QString& path)
{
    auto fail = [&](const QString& reason) {
        std::unique_ptr<ImportItem> item = Step();
        item->listed = path;
        item->shown = path;
        item->failure = reason;
        m_archive.reset();
        return item;
    };
    m_archive = std::make_unique<QNZipArchive>(ToAnsiString(path));
    if (!m_archive->OpenForReading())
        return fail(QString::fromStdString(m_archive->LastError()));
    // Entries are extracted into a folder of our own, never the working folder.
    if (!m_extractRoot) {
        // The process id in the name lets a later start remove what a killed run left.
        m_extractRoot = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/qnimport-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
        if (!m_extractRoot->isValid()) {
            const QString reason = QStringLiteral("no temporary folder for its entries (") +
                                   m_extractRoot->errorString() + QStringLiteral(")");
            m_extractRoot.reset();
            return fail(reason);
        }
    }
    // The archive as a whole, before any entry is unpacked: what its pictures unpack to
    // together, and no stored data shared between them.
    QNZipArchiveSurvey::Totals totals;
    if (!QNZipArchiveSurvey::Survey(*m_archive, WillUnpack, totals))
        return fail(QString::fromStdString(m_archive->LastError()));
    if (totals.Overlaps())
        return fail(QString::fromStdString("its entries " + totals.overlapFirst + " and " + totals.overlapSecond +
                                           " share their stored data (an archive made to unpack to far more "
                                           "than it holds); nothing of it is imported"));
    m_archiveFree = QNZipSpaceBudget::FreeSpace(m_settings.repository);
    m_archiveBytes = 0;
    if (m_grow)
        m_grow(static_cast<int>(totals.entries));
    m_archiveName = QFileInfo(path).fileName();
    m_entry = -1;
    m_moreEntries = true;
    m_archivePictures = 0;
    m_archiveNotes = 0;
    return NextEntry();
}

std::unique_ptr<ImportItem> ImportFileFeeder::NextEntry()
{
    if (m_moreEntries) {
        const bool more = m_entry < 0 ? m_archive->GoToFirstEntry() : m_archive->GoToNextEntry();
        if (!more) {
            m_moreEntries = false;
            if (m_archive->LastErrorCode() != 0) {
                ++m_archiveNotes;
                return Skipped(m_archiveName + QStringLiteral(": ") + QString::fromStdString(m_archive->LastError()));
            }
        } else {
            ++m_entry;
        }
    }
    if (!m_moreEntries) {
        if (m_archivePictures == 0 && m_archiveNotes == 0) {
            // An empty archive, or one of texts only, is no failure: it is named in the run's list.
            ++m_archiveNotes;
            return Skipped(m_archiveName + QStringLiteral(": ") +
                           LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportArchiveHoldsNoPictures")));
        }
        // The step of the archive itself.
        m_archive.reset();
        return Step();
    }
    QNZipEntryInfo info;
    if (!m_archive->GetCurrentEntryInfo(info)) {
        ++m_archiveNotes;
        std::unique_ptr<ImportItem> item =
            Skipped(m_archiveName + QStringLiteral(": ") + QString::fromStdString(m_archive->LastError()));
        item->steps = 1;
        return item;
    }
    const std::string& name = info.name;
    const QString shown = m_archiveName + QStringLiteral(" / ") + QString::fromUtf8(name.c_str());
    // The stored name as UTF-8, made a valid file name of this system.
    const std::string leaf = ToAnsiString(QString::fromUtf8(QNZipArchive::LeafName(name).c_str()));
    if (QNZipArchive::IsFolderEntry(name) || IsResourceForkEntry(name) || name.find(".qnm") != std::string::npos) {
        // Folders, resource forks and description files: nothing to import.
        return Step();
    }
    if (!QNZipArchive::IsSafeEntryName(name) || !ImageManager::IsPlainFileName(leaf)) {
        ++m_archivePictures;
        std::unique_ptr<ImportItem> item =
            Skipped(shown + QStringLiteral(": ") +
                    LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportUnsafeEntry")));
        item->steps = 1;
        return item;
    }
    if (QNImportEngine::IsZipArchive(QString::fromUtf8(leaf.c_str()))) {
        // Archives inside archives are not unpacked, but named: their pictures are missing.
        ++m_archivePictures;
        std::unique_ptr<ImportItem> item =
            Skipped(shown + QStringLiteral(": ") +
                    LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportNestedArchive")));
        item->steps = 1;
        return item;
    }
    if (!QNImportEngine::IsImportableFile(QString::fromUtf8(leaf.c_str()))) {
        // Not a picture (a text, a document): skipped without a word.
        return Step();
    }
    ++m_archivePictures;
    // The pictures of the archive together must fit on the repository's disk: the entry that
    // passes its free space stops the run before it is unpacked. Entries beyond the entry
    // limit are refused on their own.
    const std::uint64_t entryLimit = std::uint64_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024;
    if (info.uncompressedSize <= entryLimit) {
        m_archiveBytes += info.uncompressedSize;
        if (m_archiveBytes + QNZipSpaceBudget::MarginBytes > m_archiveFree) {
            std::unique_ptr<ImportItem> item = Skipped(
                shown + QString::fromStdString(": not enough free space (the archive's pictures up to this one unpack to " +
                                               std::to_string(m_archiveBytes) + " bytes, " +
                                               std::to_string(m_archiveFree) +
                                               " are free on the repository's disk); the import stops here"));
            item->steps = 1;
            item->diskFull = true;
            return item;
        }
    }
    auto item = std::make_unique<ImportItem>();
    item->kind = ImportItem::Kind::ArchiveEntry;
    item->stopsRun = false;
    item->shown = shown;
    item->listed = shown;
    item->leaf = leaf;
    item->archive = m_archive->GetPath();
    item->entryIndex = m_entry;
    item->entryName = name;
    item->extractFolder = ToAnsiString(m_extractRoot->path()) + "/" + std::to_string(++m_extractCount);
    // The format by the name the extracted file will bear.
    item->source = item->extractFolder + "/" + leaf;
    ChooseFormat(*item, false);
    item->source.clear();
    return item;
}
