#include "files/ImageFileHelpers.h"

#include "model/exceptions/DebugSink.h"
#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "database/DatabaseTransaction.h"
#include "imaging/FileFormatCodes.h"
#include "picture/ImageFileInfo.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/RasterImage.h"
#include "text/LabelFormatter.h"
#include "system/QNMainWindow.h"
#include "system/QNFolderChooser.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"
#include "files/QNCatalogueFiles.h"
#include "files/QNLeftoverJournal.h"
#include "files/QNVerifiedCopy.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Previews are written like thumbnails: the thumbnails' JPEG with quality factor 32.
constexpr int PreviewQualityFactor = 32;

QWidget* MainWindow()
{
    if (QWidget* window = QNMainWindow::Get())
        return window;
    return QApplication::activeWindow();
}

QString UnitLabel(int unit)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    switch (unit) {
    case 0: return ToWideString(labels.GetLabel("UIFileSizeB"));
    case 1: return ToWideString(labels.GetLabel("UIFileSizekB"));
    case 2: return ToWideString(labels.GetLabel("UIFileSizeMB"));
    case 3: return ToWideString(labels.GetLabel("UIFileSizeGB"));
    default: return ToWideString(labels.GetLabel("UIFileSizeTB"));
    }
}

// Seconds since the epoch as a local date and time; 0-0-0 -1:-1:-1 when the clock library
// cannot convert them.
DateTime LocalDateTime(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (static_cast<std::int64_t>(time) != seconds || !localtime_r(&time, &local))
        return DateTime(0, 0, 0, -1, -1, -1);
    return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec);
}

DateTime FileTime(const std::string& path, bool creation)
{
    struct statx status {};
    if (path.empty() ||
        statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MTIME | STATX_BTIME,
              &status) != 0 ||
        !(status.stx_mask & STATX_MTIME))
        return DateTime(DateTime::Now);
    // Not every file system records when a file was made: then its last change stands in.
    if (creation && (status.stx_mask & STATX_BTIME))
        return LocalDateTime(status.stx_btime.tv_sec);
    return LocalDateTime(status.stx_mtime.tv_sec);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsInRepository(const Image* image)
{
    const Storage* storage = image->GetStorage();
    return storage && storage->IsRepository();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).generic_string();
}

// Lets the user point at the folder that now holds the picture's file; answers the file, or
// the empty text when the user gave up.
std::string LocateMissingFile(Image* image)
{
    Storage* storage = image->GetStorage();
    const ImageRecord* record = image->GetRecord();
    const std::string name = record ? record->GetOverspillFileName() : std::string();
    if (!storage || !ImageManager::IsPlainFileName(name))
        return std::string();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QString title = LabelFormatter::Format(
        ToWideString(labels.GetLabel("UIBrowseForMissingImage")),
        {ToWideString(storage->GetVolumeName())});
    for (;;) {
        // The question goes inside the dialog, whose title stays short.
        const std::string folder = ToAnsiString(QNFolderChooser::Choose(
            MainWindow(), ToWideString(labels.GetLabel("UIDialogLocateVolumeCaption")), QString(), title));
        if (folder.empty())
            return std::string();
        const std::string candidate = JoinPath(folder, name);
        if (IsFile(candidate)) {
            // The volume is mounted here now: every picture on it is found here from now on.
            const std::string previous = storage->GetPath();
            const bool wasDirty = storage->IsDirty();
            storage->SetPath(fs::path(candidate).parent_path().generic_string());
            try {
                ImageManager::Instance().SaveStorageIfDirty(storage);
            } catch (...) {
                storage->SetPath(previous);
                storage->SetDirty(wasDirty);
                throw;
            }
            return candidate;
        }
        QNPrompt::Error(MainWindow(), ToWideString(labels.GetLabel("UIImageNotFoundInFolder")),
                        ToWideString(labels.GetLabel("UIDialogError")));
    }
}

void MakePreview(const std::string& source, const std::string& preview)
{
    const ImageFileInfo info = ImageFileReader::ReadInfo(source);
    const int width = info.DisplayWidth();
    const int height = info.DisplayHeight();
    const QSize size = PreviewSize(width, height);
    // A reduced size is decoded straight to it (a large JPEG is reduced inside its decoder).
    const RasterImage picture = size == QSize(width, height)
                                    ? ImageFileReader::Load(source)
                                    : ImageFileReader::LoadScaled(source, size);
    ImageFileWriter::Save(picture, preview, FileFormatCodes::Jfif, picture.GetBitsPerPixel(),
                          PreviewQualityFactor);
}

} // namespace

QString FormatFileSize(double bytes)
{
    double value = bytes;
    int unit = 0;
    while (value > 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    int decimals = 0;
    if (unit > 0)
        decimals = value <= 10 ? 2 : (value <= 100 ? 1 : 0);
    // QString::number writes in the C locale: "1.00", whatever the user's locale.
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + UnitLabel(unit);
}

double RepositorySize()
{
    ImageManager& manager = ImageManager::Instance();
    return manager.SumFileSize(1, true, false) + manager.SumFileSize(0, true, false);
}

double TotalFileSize(std::vector<Image*> images)
{
    double total = 0;
    for (const Image* image : images) {
        if (const ImageRecord* record = image ? image->GetRecord() : nullptr)
            total += record->GetFileSize();
    }
    return total;
}

DateTime FileCreationTime(const std::string& path) { return FileTime(path, true); }

DateTime FileModificationTime(const std::string& path) { return FileTime(path, false); }

std::string BrowseForFolder(const QString& title)
{
    return ToAnsiString(QNFolderChooser::Choose(MainWindow(), title));
}

unsigned int ImageFileSize(const Image* image)
{
    if (!image)
        return 0;
    const std::string path = image->GetFilePath();
    if (path.empty())
        return 0;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return 0;
    return static_cast<unsigned int>(std::min<std::uintmax_t>(size, UINT_MAX));
}

int SelectComboItemByData(QComboBox* combo, const QVariant& data, bool selectFirstWhenMissing)
{
    if (!combo)
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i) == data) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    if (selectFirstWhenMissing && combo->count() > 0) {
        combo->setCurrentIndex(0);
        return 0;
    }
    return -1;
}

void SelectListItemByData(QListWidget* list, const QVariant& data, bool selectFirstWhenMissing)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole) == data) {
            list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    if (selectFirstWhenMissing && list->count() > 0)
        list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

void DeleteListItemByData(QListWidget* list, const QVariant& data)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole) == data) {
            delete list->takeItem(i);
            return;
        }
    }
}

std::string ImageFilePath(Image* image, bool askUser)
{
    if (!image)
        return std::string();
    // Refuses a picture without storage and an overspill name that could leave its folder.
    const std::string path = image->GetFilePath();
    if (IsInRepository(image) || IsFile(path))
        return path;
    if (!askUser)
        return std::string();
    return LocateMissingFile(image);
}

std::string DisplayImagePath(Image* image)
{
    if (!image)
        return std::string();
    if (IsInRepository(image))
        return image->GetFilePath();
    const std::string preview = image->GetPreviewPath();
    if (IsFile(preview))
        return IsFile(image->GetFilePath()) ? image->GetFilePath() : preview;
    const std::string source = ImageFilePath(image, true);
    if (source.empty())
        return std::string();
    MakePreview(source, preview);
    return preview;
}

void MakePreviewFile(const std::string& source, const std::string& preview)
{
    MakePreview(source, preview);
}

void RenewPreview(Image* image)
{
    if (!image || IsInRepository(image))
        return;
    const std::string source = ImageFilePath(image, false);
    if (source.empty())
        return;
    MakePreview(source, image->GetPreviewPath());
}

QSize PreviewSize(int width, int height)
{
    int newWidth = 0;
    int newHeight = 0;
    if (width <= 0 || height <= 0)
        return QSize(width, height);
    const double ratio = static_cast<double>(width) / height;
    if (width > height) {
        if (width <= 100)
            return QSize(width, height);
        newWidth = (std::min(width, 2000) - 100) * 600 / 1900 + 100;
        newHeight = static_cast<int>(newWidth / ratio);
    } else {
        if (height <= 100)
            return QSize(width, height);
        newHeight = (std::min(height, 1800) - 100) * 500 / 1700 + 100;
        newWidth = static_cast<int>(newHeight * ratio);
    }
    if (newWidth <= 0 || newHeight <= 0)
        return QSize(width, height);
    return QSize(newWidth, newHeight);
}

bool ReimportImage(Image* image, std::string* reason)
{
    const auto refuse = [reason](const std::string& text) {
        if (reason)
            *reason = text;
        QN::DebugOutput("Re-import: " + text);
        return false;
    };
    if (reason)
        reason->clear();
    if (!image)
        return false;
    if (IsInRepository(image))
        return true;
    ImageRecord* record = image->GetRecord();
    if (!record)
        return false;
    const std::string source = ImageFilePath(image, true);
    if (!IsFile(source))
        return false;
    ImageManager& manager = ImageManager::Instance();
    Storage* repository = manager.GetStorageById(1);
    if (!repository)
        return refuse("the catalogue has no repository storage");
    // Both names are taken while the picture still lies on its volume: afterwards the
    // manager names the repository file as the picture's preview.
    const long imageId = image->GetImageId();
    const std::string preview = image->GetPreviewPath();
    const EnumerationOption* format = record->GetFormat();
    const std::string target = JoinPath(
        XercesConfigurationFile::Instance().GetString("RepositoryPath"),
        ImageManager::RepositoryFileName(imageId, format ? format->GetExtension() : std::string()));

    // The volume may be the repository folder itself, with the file under its repository
    // name: then nothing is copied. A link at the target is no such file: it is replaced.
    std::error_code ec;
    const bool targetIsLink = fs::is_symlink(target, ec);
    const bool sameFile = !targetIsLink && fs::equivalent(source, target, ec) && !ec;
    // Another entry's file is never replaced; what else lies at the target (a copy left by an
    // earlier attempt that ended with the program) names no picture and is replaced whole.
    if (!sameFile && QNCatalogueFiles::IsFileOfAnotherEntry(target, imageId))
        return refuse(target + " is the file of another picture");
    // The old file goes once the picture has left it, unless another entry names it too.
    const bool keepSource = sameFile || QNCatalogueFiles::IsFileOfAnotherEntry(source, imageId);

    if (!sameFile) {
        std::string why;
        // No entry names the copy until the commit: a run killed before leaves it to the next start.
        QNLeftoverJournal::NoteRemovalAfterCommit(target);
        if (!QNVerifiedCopy::Copy(source, target, ".copying", QNVerifiedCopy::ReplaceExisting, why))
            return refuse("cannot copy " + source + " to " + target + " (" + why + ")");
    }

    // The storage id and the record go in together; the preview and the old file are removed
    // only once that has committed. When the rows roll back (a refused statement, or a commit
    // that another program's lock makes fail), the transaction puts the picture in memory back
    // on its volume without the catalogue: its storage, its record's fields and the ids and
    // flags of the children that were stored with it. Then only the copy goes.
    const std::string oldName = record->GetOverspillFileName();
    const bool wasDirty = record->IsDirty();
    try {
        DatabaseTransaction transaction;
        // Registered first, so that it runs last, after the record's own undo.
        transaction.OnRollBack([record, oldName, wasDirty] {
            record->SetOverspillFileName(oldName);
            record->SetDirty(wasDirty);
        });
        image->SetStorage(repository);
        image->Save();
        // Noted before the commit: a run killed after it leaves them to the next start.
        QNLeftoverJournal::NoteRemovalAfterCommit(preview);
        if (!keepSource)
            QNLeftoverJournal::NoteRemovalAfterCommit(source);
        transaction.AfterCommit([preview, source, keepSource] {
            std::error_code ignored;
            fs::remove(preview, ignored);
            if (keepSource)
                return;
            std::error_code error;
            fs::remove(source, error);
            if (error)
                QN::DebugOutput("Re-import: the old file " + source + " stays (" + error.message() +
                                ")");
        });
        transaction.Commit();
    } catch (...) {
        if (!sameFile) {
            std::error_code ignored;
            fs::remove(target, ignored);
        }
        throw;
    }
    if (keepSource && !sameFile)
        QN::DebugOutput("Re-import: the old file " + source + " stays (another entry names it)");
    return true;
}

QString PictureFileProblem(const std::string& path, const std::string& error)
{
    std::error_code ec;
    const bool missing = !path.empty() && !std::filesystem::exists(path, ec) && !ec;
    const char* key = missing ? "UIPictureFileMissing" : "UIPictureFileUnreadable";
    const QStringList values = missing ? QStringList{QString::fromStdString(path)}
                                       : QStringList{QString::fromStdString(path), QString::fromStdString(error)};
    try {
        return LabelFormatter::Format(QString::fromStdString(XercesLabelFile::Instance().GetLabel(key)), values);
    } catch (...) {
        return QString::fromLatin1(key) + QStringLiteral(": ") + values.join(QStringLiteral(": "));
    }
}
