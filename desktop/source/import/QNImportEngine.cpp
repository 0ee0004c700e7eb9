#include "import/QNImportEngine.h"

#include "archive/QNZipArchive.h"
#include "core/DataElementManager.h"
#include "core/DateTime.h"
#include "core/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/ImageRecord.h"
#include "core/QNException.h"
#include "core/Storage.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "database/DatabaseTransaction.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/QNImageComments.h"
#include "imaging/RasterImage.h"
#include "imaging/ReadMetadataFromFileComments.h"
#include "imaging/ThumbnailMaker.h"
#include "tray/ImageFileHelpers.h"
#include "controls/LabelFormatter.h"
#include "tray/QNImageTrayTarget.h"
#include "import/QNNameDialog.h"
#include "controls/QNProgressWnd.h"
#include "controls/QNPrompt.h"
#include "tray/QNRefreshablePanel.h"
#include "controls/TextConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;
using QN::DataElementManager;

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";
// The engine's own failures (the file system refused a step).
constexpr int ImportFailed = 250;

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

XercesLabelFile& Labels()
{
    return XercesLabelFile::Instance();
}

std::string LowerExtension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool ListsExtension(const std::string& extraData, const std::string& extension)
{
    std::size_t start = 0;
    while (start <= extraData.size()) {
        std::size_t end = extraData.find(';', start);
        if (end == std::string::npos)
            end = extraData.size();
        if (extraData.compare(start, end - start, extension) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Resource forks that archives made on some systems carry beside each file ("__MACOSX/...",
// "._name"): not pictures, though they bear the pictures' names.
bool IsResourceForkEntry(const std::string& name)
{
    const std::string leaf = QNZipArchive::LeafName(name);
    return leaf.rfind("._", 0) == 0 || name.rfind("__MACOSX/", 0) == 0 ||
           name.find("/__MACOSX/") != std::string::npos;
}

// Two paths of one file (false when either is missing).
bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

std::string ExceptionText(const QNException& e)
{
    return e.GetMessage().empty() ? "failure " + std::to_string(e.GetCode()) : e.GetMessage();
}

} // namespace

QNImportEngine::QNImportEngine(QWidget* owner) : m_owner(owner) {}

// ---- Formats

EnumerationOption* QNImportEngine::FormatByExtension(const std::string& path)
{
    return FormatByExtension(path, XercesDataElementManager::Instance());
}

EnumerationOption* QNImportEngine::FormatByExtension(const std::string& path, DataElementManager& elements)
{
    const std::string extension = LowerExtension(path);
    EnumerationOption* format = elements.OptionByCode(FormatField, 0);
    const std::vector<EnumerationOption*>* options = elements.OptionsOfFieldKey(FormatField);
    if (!options)
        return format;
    for (EnumerationOption* option : *options) {
        if (option->GetExtension() == extension)
            return option;
        if (ListsExtension(option->GetExtraData(), extension))
            format = option;
    }
    return format;
}

bool QNImportEngine::IsImportableFile(const QString& path)
{
    const std::string extension = LowerExtension(ToAnsiString(path));
    const std::vector<EnumerationOption*>* options =
        XercesDataElementManager::Instance().OptionsOfFieldKey(FormatField);
    if (!options)
        return false;
    for (const EnumerationOption* option : *options)
        if (option->GetDBCode() > 0 &&
            (option->GetExtension() == extension || ListsExtension(option->GetExtraData(), extension)))
            return true;
    return false;
}

bool QNImportEngine::IsZipArchive(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
}

// ---- One file

void QNImportEngine::Fail(const QString& file, const QString& reason)
{
    m_lastFailure = file + QStringLiteral(": ") + reason;
    m_lastReason = reason;
}

void QNImportEngine::RemoveHalfMadeEntry(Image* image, QString& reason, const std::string& source)
{
    // The entry, its thumbnail row and its repository file; an overspill file stays where it is.
    // A source that is itself the repository file of the new entry is the user's file: it is
    // moved aside while the entry goes and then put back.
    std::string aside;
    if (!source.empty() && IsSameFile(source, image->GetFilePath())) {
        aside = source + ".importing";
        std::error_code ec;
        fs::rename(source, aside, ec);
        if (ec)
            aside.clear();
    }
    try {
        PhaseTimer timer(m_timings.database);
        ImageManager::Instance().DeleteImage(image->GetImageId(), false);
    } catch (const QNException& e) {
        reason += QStringLiteral(" (the new entry could not be removed: ") +
                  QString::fromStdString(ExceptionText(e)) + QStringLiteral(")");
    }
    if (!aside.empty()) {
        std::error_code ec;
        fs::rename(aside, source, ec);
    }
}

bool QNImportEngine::ImportFile(const QString& path)
{
    m_lastFailure.clear();
    m_lastReason.clear();
    try {
        return ImportFileOrThrow(path);
    } catch (const QNException& e) {
        Fail(path, QString::fromStdString(ExceptionText(e)));
    } catch (const std::exception& e) {
        Fail(path, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool QNImportEngine::ImportFileOrThrow(const QString& path)
{
    const std::string source = ToAnsiString(path);
    const std::string leaf = fs::path(source).filename().string();
    ImageManager& manager = ImageManager::Instance();
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    XercesDataElementManager& elements = XercesDataElementManager::Instance();

    std::unique_ptr<Image> fresh;
    Image* image = nullptr;
    try {
        ImageRecord* record = nullptr;
        {
            PhaseTimer timer(m_timings.database);
            fresh.reset(manager.CreateImage());
            record = fresh->GetRecord();
            record->SetStatusLabel(0);
            fresh->SetStorage(manager.GetStorageById(1));
        }
        record->SetFormat(FormatByExtension(source, elements));
        QNImageTrayTarget* tray = QNImageTrayTarget::Current();

        bool thumbnailMade = false;
        ThumbnailMaker::Thumbnail thumbnail;
        QNImageComments comments;
        bool commentsRead = false;
        int width = 0;
        int height = 0;
        int bits = 0;
        bool sizeKnown = false;

        if (m_overspill == 1) {
            // The file stays where it is, on a storage named by its folder and the volume.
            const std::string folder = fs::path(source).parent_path().string();
            PhaseTimer timer(m_timings.database);
            // A new storage row goes in with the picture's row: a failed insert leaves no
            // storage behind, in the catalogue or in memory.
            Storage* created = nullptr;
            try {
                DatabaseTransaction transaction;
                Storage* storage = manager.GetStorageByPathAndName(folder, m_volume);
                if (!storage) {
                    storage = created = manager.NewStorage();
                    storage->SetPath(folder);
                    storage->SetVolumeName(m_volume);
                    manager.SaveStorageIfDirty(storage);
                }
                fresh->SetStorage(storage);
                record->SetPriorFileName(leaf);
                record->SetOverspillFileName(leaf);
                image = manager.InsertNewImage(fresh.get());
                fresh.release();
                transaction.Commit();
            } catch (...) {
                // A picture that was cached goes with the half-made entry below, and its storage
                // with it; else the storage goes here.
                if (created && !image) {
                    created->SetStorageId(-1);
                    manager.DiscardUnstoredStorage(created);
                }
                throw;
            }
        } else {
            {
                PhaseTimer timer(m_timings.database);
                image = manager.InsertNewImage(fresh.get());
                fresh.release();
            }
            EnumerationOption* detected = record->GetFormat();
            std::string convertTo = "Not set";
            if (detected->GetXMLValue() == "image/bmp")
                convertTo = configuration.GetString("ConvertBMP");
            else if (detected->GetXMLValue() == "image/tiff")
                convertTo = configuration.GetString("ConvertTIFF");
            if (convertTo != "Not set")
                record->SetFormat(elements.OptionByValue(FormatField, convertTo));

            const std::string destination = image->GetFilePath();
            PhaseTimer timer(m_timings.copy);
            std::error_code ec;
            // A file picked in the repository can bear the very name of the new entry's file:
            // it is never deleted to make room for itself.
            const bool inPlace = IsSameFile(source, destination);
            if (inPlace && record->GetFormat() != detected)
                QN_THROW(ImportFailed, "the file lies in the repository under the name of the new picture's file");
            const bool exists = !inPlace && fs::exists(destination, ec);
            if (ec)
                QN_THROW(ImportFailed, "cannot look at " + destination + " (" + ec.message() + ")");
            if (exists && !fs::remove(destination, ec))
                QN_THROW(ImportFailed, "cannot replace " + destination + " (" + ec.message() + ")");
            if (inPlace) {
                // Already where the entry needs it.
                fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write,
                                fs::perm_options::add, ec);
            } else if (record->GetFormat() == detected) {
                if (!fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec))
                    QN_THROW(ImportFailed, "cannot copy the file to " + destination + " (" + ec.message() + ")");
                fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write,
                                fs::perm_options::add, ec);
            } else {
                const std::string target = record->GetFormat()->GetXMLValue();
                const int code = FileFormatCodes::FromFormatValue(target);
                if (code < 0)
                    QN_THROW(ImportFailed, "no conversion into the format \"" + target + "\"");
                const RasterImage loaded = ImageFileReader::Load(source);
                comments.ReadFromBitmap(loaded);
                commentsRead = true;
                int factor = 0;
                if (code == FileFormatCodes::Png)
                    factor = PngQualityFactor(configuration.GetInt("ImportFileCompression"));
                else if (code == FileFormatCodes::Jpeg)
                    factor = JpegQualityFactor(configuration.GetInt("ImportFileQuality"));
                ImageFileWriter::Save(loaded, destination, code, 0, factor, &comments);
                width = loaded.GetWidth();
                height = loaded.GetHeight();
                // The depth of the file written, which is what the catalogue describes.
                bits = ImageFileReader::ReadInfo(destination).bitsPerPixel;
                sizeKnown = true;
                PhaseTimer thumbnailTimer(m_timings.thumbnail);
                thumbnail = ThumbnailMaker::FromImage(loaded);
                thumbnailMade = true;
            }
        }

        {
            PhaseTimer timer(m_timings.database);
            image->Save();
        }
        {
            PhaseTimer timer(m_timings.metadata);
            if (!commentsRead)
                comments.ReadFromFile(source);
            ReadMetadataFromFileComments(*record, comments, elements);
            if (!sizeKnown) {
                // The header only: the pixels are decoded once, for the thumbnail.
                const ImageFileInfo info = ImageFileReader::ReadInfo(source);
                width = info.DisplayWidth();
                height = info.DisplayHeight();
                bits = info.bitsPerPixel;
            }
            record->SetWidth(width);
            record->SetHeight(height);
            record->SetColorDepthLabel(bits);
            if (record->GetCreationDateTime().IsUnknown())
                record->SetCreationDateTime(FileCreationTime(source));
            record->SetImportDateTime(DateTime(DateTime::Now));
            record->SetModifiedDateTime(FileModificationTime(source));
            record->SetPriorFileName(leaf);
            record->SetFileSize(ImageFileSize(image));
        }
        {
            PhaseTimer timer(m_timings.database);
            image->Save();
        }
        if (!thumbnailMade) {
            PhaseTimer timer(m_timings.thumbnail);
            if (m_overspill == 1) {
                // The preview in the repository is made from the file (decoded to its size);
                // the thumbnail comes from the preview.
                // Its size follows the picture's own aspect, not the preview's rounded one.
                DisplayImagePath(image);
                const std::string preview = image->GetPreviewPath();
                std::error_code ec;
                if (fs::exists(preview, ec)) {
                    thumbnail.bytes = ThumbnailMaker::Encode(
                        ImageFileReader::LoadScaled(preview, ThumbnailMaker::ThumbnailSize(width, height)));
                    thumbnail.width = width;
                    thumbnail.height = height;
                } else {
                    thumbnail = ThumbnailMaker::FromFile(source);
                }
            } else {
                thumbnail = ThumbnailMaker::FromFile(image->GetFilePath());
            }
        }
        {
            PhaseTimer timer(m_timings.database);
            manager.StoreThumbnail(thumbnail.bytes, image->GetImageId());
        }
        ++m_timings.pictures;
        if (tray)
            tray->AddImageWithThumbnail(image, true);
        return true;
    } catch (const QNException& e) {
        QString reason = QString::fromStdString(ExceptionText(e));
        if (image)
            RemoveHalfMadeEntry(image, reason, source);
        Fail(path, reason);
    } catch (const std::exception& e) {
        QString reason = QString::fromLocal8Bit(e.what());
        if (image)
            RemoveHalfMadeEntry(image, reason, source);
        Fail(path, reason);
    }
    return false;
}

// ---- Runs over files and archives

void QNImportEngine::ShowFailure(const QString& text)
{
    QNPrompt::Error(m_owner, text, LabelText(Labels().GetLabel("UIDialogError")));
}

void QNImportEngine::ShowSkippedEntries(const QStringList& skipped)
{
    // A long list is cut: the box must fit on the screen.
    constexpr int MaxLines = 15;
    QStringList lines = skipped.mid(0, MaxLines);
    if (skipped.size() > MaxLines)
        lines.push_back(QStringLiteral("..."));
    QNPrompt::Warning(m_owner,
                      LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportEntriesSkipped")), {lines.join(QLatin1Char('\n'))}),
                      LabelText(Labels().GetLabel("UIDialogWarning")));
}

bool QNImportEngine::ImportArchive(const QString& path, QNProgressWnd& progress, int& upper,
                                   QStringList& skipped)
{
    QNZipArchive zip(ToAnsiString(path));
    if (!zip.OpenForReading()) {
        Fail(path, QString::fromStdString(zip.LastError()));
        return false;
    }
    // Entries are extracted one at a time into a folder of our own, never the working folder.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/qnimport-XXXXXX"));
    if (!folder.isValid()) {
        Fail(path, QStringLiteral("no temporary folder for its entries (") + folder.errorString() + QStringLiteral(")"));
        return false;
    }
    int entries = 0;
    if (zip.GoToFirstEntry())
        do
            ++entries;
        while (zip.GoToNextEntry());
    upper += entries;
    progress.SetRange(0, upper, 1);

    // Entries always go into the repository.
    const int savedOverspill = m_overspill;
    m_overspill = 0;
    const QString archiveName = QFileInfo(path).fileName();
    const qsizetype skippedBefore = skipped.size();
    int pictures = 0; // entries that are pictures, imported or not
    bool more = zip.GoToFirstEntry();
    if (!more && zip.LastErrorCode() != 0)
        skipped.push_back(archiveName + QStringLiteral(": ") + QString::fromStdString(zip.LastError()));
    while (more) {
        QNZipEntryInfo info;
        if (!zip.GetCurrentEntryInfo(info)) {
            skipped.push_back(archiveName + QStringLiteral(": ") + QString::fromStdString(zip.LastError()));
        } else {
            const std::string& name = info.name;
            const QString shown = archiveName + QStringLiteral(" / ") + QString::fromUtf8(name.c_str());
            // The stored name as UTF-8, made a valid file name of this system.
            const std::string leaf = ToAnsiString(QString::fromUtf8(QNZipArchive::LeafName(name).c_str()));
            if (QNZipArchive::IsFolderEntry(name) || IsResourceForkEntry(name) ||
                name.find(".qnm") != std::string::npos) {
                // Folders, resource forks and description files: nothing to import.
            } else if (!QNZipArchive::IsSafeEntryName(name) || !ImageManager::IsPlainFileName(leaf)) {
                ++pictures;
                skipped.push_back(shown + QStringLiteral(": ") + LabelText(Labels().GetLabel("UIDialogImportUnsafeEntry")));
            } else if (!IsImportableFile(QString::fromUtf8(leaf.c_str()))) {
                // Not a picture (a text, a document): skipped without a word.
            } else {
                ++pictures;
                const std::string extracted = ToAnsiString(folder.path()) + "/" + leaf;
                if (!zip.ExtractCurrentEntryTo(extracted)) {
                    skipped.push_back(shown + QStringLiteral(": ") + QString::fromStdString(zip.LastError()));
                } else {
                    if (!ImportFile(ToWideStringAnsi(extracted))) {
                        skipped.push_back(shown + QStringLiteral(": ") + m_lastReason);
                    }
                    std::error_code ec;
                    fs::remove(extracted, ec);
                }
            }
        }
        progress.Step();
        progress.PumpMessages(false);
        more = zip.GoToNextEntry();
        if (!more && zip.LastErrorCode() != 0)
            skipped.push_back(archiveName + QStringLiteral(": ") + QString::fromStdString(zip.LastError()));
    }
    m_overspill = savedOverspill;
    // An empty archive, or one of texts only, is no failure: it is named in the run's list.
    if (pictures == 0 && skipped.size() == skippedBefore)
        skipped.push_back(archiveName + QStringLiteral(": ") + LabelText(Labels().GetLabel("UIDialogImportArchiveHoldsNoPictures")));
    zip.Close();
    progress.Step();
    progress.PumpMessages(false);
    return true;
}

bool QNImportEngine::RunFileImport(QStringList paths)
{
    m_runFailures.clear();
    const QString title = LabelText(Labels().GetLabel("UIDialogImportImporting"));
    auto progress = std::make_unique<QNProgressWnd>(m_owner, title, false);
    progress->BeginModal(title, false);
    int upper = static_cast<int>(paths.size());
    progress->SetRange(0, upper, 1);
    progress->SetText(LabelText(Labels().GetLabel("UIDialogImportImportingImages")));

    QStringList skipped;
    for (const QString& path : paths) {
        bool imported;
        if (IsZipArchive(path))
            imported = ImportArchive(path, *progress, upper, skipped);
        else
            imported = ImportFile(path);
        if (!imported) {
            // The run stops here; the pictures before it stay imported.
            m_runFailures += skipped;
            m_runFailures.push_back(m_lastFailure);
            const QString reason = m_lastReason;
            progress.reset();
            ShowFailure(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportFileFailed")), {path, reason}));
            return false;
        }
        if (!IsZipArchive(path)) {
            progress->Step();
            progress->PumpMessages(false);
        }
    }
    m_runFailures = skipped;
    RefreshAllPanels();
    progress.reset();
    if (!skipped.isEmpty())
        ShowSkippedEntries(skipped);
    return true;
}

// ---- Scanned pages

bool QNImportEngine::ImportScannedImage(const RasterImage* page, int index)
{
    m_lastFailure.clear();
    m_lastReason.clear();
    const QString pageName = LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportPageName")), {QString::number(index + 1)});
    if (!page || !page->IsAllocated()) {
        Fail(pageName, QStringLiteral("the page holds no picture"));
        return false;
    }
    std::unique_ptr<Image> fresh;
    Image* image = nullptr;
    try {
        ImageManager& manager = ImageManager::Instance();
        XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
        XercesDataElementManager& elements = XercesDataElementManager::Instance();
        fresh.reset(manager.CreateImage());
        ImageRecord* record = fresh->GetRecord();

        if (m_enterFileNames) {
            const QString prompt = LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogSelectFileNameLabel")), {QString::number(index + 1)});
            QString name;
            if (QNNameDialog::Ask(m_owner, LabelText(Labels().GetLabel("UIDialogSelectFileName")), prompt, m_lastName, name)) {
                m_lastName = name;
                record->SetPriorFileName(ToUtf8String(name));
            }
        }
        record->SetStatusLabel(0);
        fresh->SetStorage(manager.GetStorageById(1));
        if (const std::vector<EnumerationOption*>* options = elements.OptionsOfFieldKey(FormatField))
            for (EnumerationOption* option : *options)
                if (option->GetExtension() == "jpg") {
                    record->SetFormat(option);
                    break;
                }
        record->SetWidth(page->GetWidth());
        record->SetHeight(page->GetHeight());
        record->SetColorDepthLabel(page->GetBitsPerPixel());
        QNImageComments comments;
        comments.ReadFromBitmap(*page);
        ReadMetadataFromFileComments(*record, comments, elements);
        const DateTime now(DateTime::Now);
        if (record->GetCreationDateTime().IsUnknown())
            record->SetCreationDateTime(now);
        record->SetImportDateTime(now);
        record->SetModifiedDateTime(now);
        image = manager.InsertNewImage(fresh.get());
        fresh.release();

        const std::string convert = configuration.GetString("ConvertScanner");
        int code = 0;
        if (convert == "image/jpeg" || convert == "image/png") {
            record->SetFormat(elements.OptionByValue(FormatField, convert));
            code = convert == "image/jpeg" ? FileFormatCodes::Jpeg : FileFormatCodes::Png;
        }
        const std::string destination = image->GetFilePath();
        std::error_code ec;
        const bool exists = fs::exists(destination, ec);
        if (ec)
            QN_THROW(ImportFailed, "cannot look at " + destination + " (" + ec.message() + ")");
        if (exists && !fs::remove(destination, ec))
            QN_THROW(ImportFailed, "cannot replace " + destination + " (" + ec.message() + ")");
        int factor = 0;
        if (code == FileFormatCodes::Jpeg)
            factor = JpegQualityFactor(configuration.GetInt("ImportScannerQuality"));
        else if (code == FileFormatCodes::Png)
            factor = PngQualityFactor(configuration.GetInt("ImportScannerCompression"));
        // A code other than JPEG and PNG is refused by the writer, which fails the page.
        ImageFileWriter::Save(*page, destination, code, 24, factor);
        record->SetFileSize(ImageFileSize(image));
        image->Save();
        // The page is in memory: its thumbnail needs no decode of the saved file.
        const ThumbnailMaker::Thumbnail thumbnail = ThumbnailMaker::FromImage(*page);
        manager.StoreThumbnail(thumbnail.bytes, image->GetImageId());
        ++m_timings.pictures;
        if (QNImageTrayTarget* tray = QNImageTrayTarget::Current())
            tray->AddImageWithThumbnail(image, true);
        return true;
    } catch (const QNException& e) {
        QString reason = QString::fromStdString(ExceptionText(e));
        if (image)
            RemoveHalfMadeEntry(image, reason);
        Fail(pageName, reason);
    } catch (const std::exception& e) {
        QString reason = QString::fromLocal8Bit(e.what());
        if (image)
            RemoveHalfMadeEntry(image, reason);
        Fail(pageName, reason);
    }
    return false;
}

bool QNImportEngine::RunTwainImport(std::vector<RasterImage*> pages)
{
    m_runFailures.clear();
    const QString title = LabelText(Labels().GetLabel("UIDialogImportImporting"));
    auto progress = std::make_unique<QNProgressWnd>(m_owner, title, false);
    progress->BeginModal(title, false);
    progress->SetRange(0, static_cast<int>(pages.size()), 1);
    progress->SetText(LabelText(Labels().GetLabel("UIDialogImportImportingImages")));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!ImportScannedImage(pages[i], static_cast<int>(i))) {
            m_runFailures.push_back(m_lastFailure);
            const QString reason = m_lastReason;
            progress.reset();
            ShowFailure(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportFileFailed")),
                                               {LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportPageName")),
                                                                       {QString::number(static_cast<int>(i) + 1)}),
                                                reason}));
            return false;
        }
        progress->Step();
        progress->PumpMessages(false);
    }
    RefreshAllPanels();
    progress.reset();
    return true;
}
