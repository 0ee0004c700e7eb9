#include "export/QNExportEngine.h"
#include "export/ExportMetadataWriter.h"
#include "filecomments/IptcXmpWriter.h"

#include "archive/QNZipArchive.h"
#include "export/QNExportArchive.h"
#include "export/QNVolumeNameCase.h"
#include "files/QNCatalogueFiles.h"
#include "model/values/DateTime.h"
#include "model/exceptions/DebugSink.h"
#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "model/records/Storage.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "database/DatabaseTransaction.h"
#include "files/QNLeftoverJournal.h"
#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageOperations.h"
#include "filecomments/QNImageComments.h"
#include "picture/QNImagingException.h"
#include "imaging/QualityFactorTable.h"
#include "imaging/RasterImage.h"
#include "files/ImageFileHelpers.h"
#include "files/QNVerifiedCopy.h"
#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";
// The export's own failures (a file could not be written, moved or found).
constexpr int ExportFailed = 251;

XercesLabelFile& Labels()
{
    return XercesLabelFile::Instance();
}

std::string ExceptionText(const QNException& e)
{
    return e.GetMessage().empty() ? "failure " + std::to_string(e.GetCode()) : e.GetMessage();
}

bool Exists(const std::string& path)
{
    // A link counts as the file it is, wherever it points.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return false;
    if (ec)
        QN_THROW(ExportFailed, "cannot look at " + path + " (" + ec.message() + ")");
    return fs::exists(status);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    if (!fs::remove(path, ec) && ec)
        QN_THROW(ExportFailed, "cannot remove " + path + " (" + ec.message() + ")");
}

// Copies through a free temporary name beside the target (nothing lying at such a name is
// written through), checks the copy byte for byte and renames it to the target, which must
// still be free unless the user chose to replace it; a failed copy leaves nothing behind and
// the file at the target as it was.
void CopyChecked(const std::string& source, const std::string& target, bool replace)
{
    QNLeftoverJournal::NoteTemporary(target, ".exporting");
    std::string reason;
    if (!QNVerifiedCopy::Copy(source, target, ".exporting",
                              replace ? QNVerifiedCopy::ReplaceExisting : QNVerifiedCopy::KeepExisting, reason))
        QN_THROW(ExportFailed, "cannot copy " + source + " to " + target + " (" + reason + ")");
}

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

// The file a picture was moved away from, once the catalogue names its new place. It stays
// when it is still a file of the catalogue (another entry names it too) or cannot be removed
// (a read-only volume).
void RemoveOldFile(const std::string& source, const std::string& target)
{
    if (IsSameFile(source, target))
        return;
    if (QNCatalogueFiles::IsCatalogueFile(source)) {
        QN::DebugOutput("Export: the old file " + source + " stays (another entry names it)");
        return;
    }
    std::error_code ec;
    fs::remove(source, ec);
    if (ec)
        QN::DebugOutput("Export: the old file " + source + " stays (" + ec.message() + ")");
}

// Whether a copy's file says anything of its own about the picture (a file whose comments
// cannot be read says nothing).
bool CopyHasOwnDescriptions(const std::string& path)
{
    try {
        QNImageComments own;
        own.ReadFromFile(path);
        return own.GetDescriptive().HasDescriptions();
    } catch (const QNImagingException& e) {
        QN::DebugOutput("Export: " + e.GetMessage());
        return false;
    }
}

// Removes the sidecars the program wrote that serve the file at that path (as the import
// reads them), under this program's name and the name earlier exports gave them: a file that
// replaced it leaves them stale, whatever the new export writes. Another program's file of
// such a name stays, and so does a base-name sidecar of another picture beside it. Their paths.
std::vector<std::string> DropSidecarsOf(const std::string& file)
{
    using Naming = QNImageComments::SidecarNaming;
    std::vector<std::string> dropped;
    const std::pair<std::string, Naming> sidecars[] = {{IptcXmpWriter::SidecarPath(file), Naming::WholeName},
                                                       {IptcXmpWriter::NamesakeSidecarPath(file), Naming::BaseName}};
    for (const auto& [sidecar, naming] : sidecars)
        if (sidecar != file && Exists(sidecar) && QNImageComments::IsProgramSidecarOf(sidecar, FileNameOf(file), naming)) {
            RemoveFile(sidecar);
            dropped.push_back(sidecar);
        }
    return dropped;
}

// Each file once, where the run wrote it last: a file replaced by a later picture of the run
// stands where that picture's sidecar follows it.
std::vector<std::string> Once(const std::vector<std::string>& files)
{
    std::vector<std::string> once;
    std::unordered_set<std::string> seen;
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (seen.insert(*it).second)
            once.push_back(*it);
    std::reverse(once.begin(), once.end());
    return once;
}

// At most this many kept files are listed in the run's report: the box must fit the screen.
constexpr int MaxReportLines = 15;

} // namespace

std::string LongToString(long value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

QNExportEngine::QNExportEngine(std::vector<Image*> images, QWidget* owner)
    : m_images(std::move(images)), m_owner(owner),
      m_format(XercesDataElementManager::Instance().OptionByCode(FormatField, 0))
{
}

QNExportEngine::~QNExportEngine() = default;

// ---- Helpers

bool QNExportEngine::IsExistingDirectory(std::string path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    const bool directory = fs::is_directory(path, ec);
    return directory && !ec;
}

std::string QNExportEngine::RunArchiveName(int year, int month, int day)
{
    char name[64];
    std::snprintf(name, sizeof name, "export-%04d-%02d-%02d.zip", year, month, day);
    return name;
}

std::string QNExportEngine::PlainName(const std::string& name)
{
    std::string plain = name;
    for (char& c : plain)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return plain;
}

void QNExportEngine::LimitedSize(int width, int height, int widthLimit, int heightLimit, int& newWidth,
                                 int& newHeight)
{
    const double ratio = height > 0 ? static_cast<double>(width) / height : 1.0;
    double w = width;
    double h = height;
    if (widthLimit > 0 && w > widthLimit) {
        w = widthLimit;
        h = widthLimit / ratio;
    }
    if (heightLimit > 0 && h > heightLimit) {
        h = heightLimit;
        w = heightLimit * ratio;
    }
    newWidth = static_cast<int>(w);
    newHeight = static_cast<int>(h);
    // A very narrow picture keeps at least one pixel across.
    if (newWidth < 1)
        newWidth = 1;
    if (newHeight < 1)
        newHeight = 1;
}

void QNExportEngine::ApplyPreset()
{
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    if (m_exportType == Mobile) {
        m_format = elements.OptionByValue(FormatField, "image/jpeg");
        m_packaging = SeparateFiles;
        static const int limits[3][2] = {{640, 480}, {320, 240}, {122, 96}};
        if (m_mobileSize >= 0 && m_mobileSize < 3) {
            m_widthLimit = limits[m_mobileSize][0];
            m_heightLimit = limits[m_mobileSize][1];
        }
        m_withDescriptions = false;
    } else if (m_exportType == Overspill) {
        m_format = elements.OptionByCode(FormatField, 0);
        m_packaging = SeparateFiles;
        m_widthLimit = -1;
        m_heightLimit = -1;
        m_withDescriptions = false;
    }
}

std::string QNExportEngine::MakeName(Image* image, int index) const
{
    std::string name;
    if (m_namingScheme == ByPriorName) {
        const ImageRecord* record = image->GetRecord();
        const std::string prior = record ? record->GetPriorFileName() : std::string();
        const auto dot = prior.find_last_of('.');
        name = dot == std::string::npos ? prior : prior.substr(0, dot);
        // A prior name that is all extension (".jpg") names nothing: the id does.
        if (name.empty())
            name = LongToString(image->GetImageId());
        else
            name = ToAnsiString(ToWideString(name));
    } else if (m_namingScheme == BySequence) {
        char number[24];
        std::snprintf(number, sizeof number, "%04d", index + 1);
        name = ToAnsiString(ToWideString(m_baseName)) + number;
    } else {
        name = LongToString(image->GetImageId());
    }
    return PlainName(name);
}

QWidget* QNExportEngine::PromptOwner() const
{
    return m_progress ? static_cast<QWidget*>(m_progress) : m_owner;
}

// ---- One picture

bool QNExportEngine::ExportImage(Image* image, int index, std::vector<std::string>& written)
{
    m_lastFailure.clear();
    const QString shown = image ? QString::number(image->GetImageId()) : QStringLiteral("?");
    try {
        return ExportImageOrThrow(image, index, written);
    } catch (const QNException& e) {
        m_lastFailure = shown + QStringLiteral(": ") + QString::fromStdString(ExceptionText(e));
    } catch (const std::exception& e) {
        m_lastFailure = shown + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    }
    return false;
}

std::string QNExportEngine::FileFolder() const
{
    return m_stagingFolder.empty() ? QNZipArchive::JoinFolder(m_targetFolder) : m_stagingFolder;
}

std::string QNExportEngine::ArchiveOf(const std::string& file) const
{
    return QNZipArchive::JoinFolder(m_targetFolder) + FileNameOf(file) + ".zip";
}

std::string QNExportEngine::ChooseTarget(const std::string& source, const std::string& name,
                                         const std::string& extension)
{
    const std::string folder = FileFolder();
    const bool perPicture = m_packaging == ArchivePerPicture && m_exportType != Overspill;
    auto path = [&](const std::string& stem) { return folder + stem + "." + extension; };
    // A file of the catalogue (the picture's own among them) is never replaced, and its name
    // is never taken, whether or not the file is there now.
    auto kept = [&](const std::string& candidate) {
        return IsSameFile(source, candidate) || IsCatalogueName(candidate);
    };
    // With an archive per picture the archive's name must be free as well.
    auto taken = [&](const std::string& candidate) {
        return IsOnVolume(candidate) || (perPicture && IsOnVolume(ArchiveOf(candidate))) || kept(candidate);
    };

    m_replaceConfirmed = false;
    m_replacedMode = -1;
    const std::string wanted = path(name);
    if (!taken(wanted))
        return wanted;
    const bool catalogueFile = kept(wanted);
    bool overwrite = false;
    if (!catalogueFile) {
        const std::string existing = IsOnVolume(wanted) ? wanted : ArchiveOf(wanted);
        if (m_replaceForAll == AskEach) {
            const QString question =
                LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportConfirmOverwrite")),
                                       {ToWideStringAnsi(FileNameOf(existing))});
            const QMessageBox::StandardButton answer = QNPrompt::Show(
                {PromptOwner(), QMessageBox::Warning, LabelText(Labels().GetLabel("UIDialogWarning")), question,
                 QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll |
                     QMessageBox::Cancel,
                 QMessageBox::No});
            if (answer == QMessageBox::Cancel) {
                m_cancelled = true;
                QN_THROW(ExportFailed, "the run was stopped at the question whether to replace " + existing);
            }
            if (answer == QMessageBox::YesToAll)
                m_replaceForAll = ReplaceEach;
            else if (answer == QMessageBox::NoToAll)
                m_replaceForAll = KeepEach;
            overwrite = answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
        } else {
            overwrite = m_replaceForAll == ReplaceEach;
        }
        struct stat st{};
        if (overwrite && ::stat(existing.c_str(), &st) == 0)
            m_replacedMode = static_cast<int>(st.st_mode & 07777);
    }
    if (overwrite) {
        // The file (or the picture's archive) is replaced only once its successor is whole.
        m_replaceConfirmed = true;
        return wanted;
    }
    std::string target;
    for (long n = 1;; ++n) {
        target = path(name + "_" + LongToString(n));
        if (!taken(target))
            break;
    }
    if (catalogueFile)
        NoteKeptFile(wanted, target);
    return target;
}

void QNExportEngine::NoteKeptFile(const std::string& kept, const std::string& written)
{
    m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportCatalogueFileKept")),
                                             {ToWideStringAnsi(FileNameOf(kept)), ToWideStringAnsi(FileNameOf(written))}));
}

QString QNExportEngine::ReportText() const
{
    QStringList lines = m_notes.mid(0, MaxReportLines);
    if (m_notes.size() > MaxReportLines)
        lines.push_back(QStringLiteral("..."));
    return lines.join(QLatin1Char('\n'));
}

bool QNExportEngine::ExportImageOrThrow(Image* image, int index, std::vector<std::string>& written)
{
    if (!image || !image->GetRecord())
        QN_THROW(ExportFailed, "no picture");
    ImageRecord* record = image->GetRecord();

    EnumerationOption* format = m_format;
    if (!format || format->GetDBCode() == 0)
        format = record->GetFormat();
    if (!format)
        QN_THROW(ExportFailed, "the picture has no format");
    // Made smaller, a picture of a format that is read but not written (HEIC, WebP, camera
    // RAW, ...) becomes a JPEG; the report says so.
    EnumerationOption* ownFormat = nullptr;
    if ((m_widthLimit >= 0 || m_heightLimit >= 0) && format->GetDBCode() > 0 &&
        FileFormatCodes::FromFormatValue(format->GetXMLValue()) < 0)
        if (EnumerationOption* jpeg = XercesDataElementManager::Instance().OptionByValue(FormatField, "image/jpeg")) {
            ownFormat = format;
            format = jpeg;
        }

    // The picture's file first: a file on a missing volume may be located by the user.
    const std::string source = ImageFilePath(image, true);
    if (source.empty())
        QN_THROW(ExportFailed, "the picture's file was not found");

    const std::string target = ChooseTarget(source, MakeName(image, index), format->GetExtension());
    // Belt and braces: whatever the names held, the file lies in the chosen folder.
    if (fs::path(target).parent_path().lexically_normal() !=
        fs::path(FileFolder()).parent_path().lexically_normal())
        QN_THROW(ExportFailed, "the name " + target + " leaves the target folder");
    written.push_back(target);

    if (m_exportType == Overspill) {
        MoveToOverspill(image, source, target);
        DropDescriptionOfReplaced(target);
        m_exported.push_back(ToWideStringAnsi(FileNameOf(target)));
        return true;
    }
    const bool copied = m_widthLimit < 0 && m_heightLimit < 0 && (!m_format || m_format->GetDBCode() == 0);
    if (copied)
        CopyChecked(source, target, m_replaceConfirmed);
    else
        Convert(image, format, source, target);
    if (m_replaceConfirmed)
        for (const std::string& dropped : DropSidecarsOf(target))
            written.erase(std::remove(written.begin(), written.end(), dropped), written.end());
    if (ownFormat)
        m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportFormatChanged")),
                                                 {ToWideStringAnsi(FileNameOf(target)),
                                                  QString::fromStdString(format->GetLabelText()),
                                                  QString::fromStdString(ownFormat->GetLabelText())}));
    const std::string sidecar = m_withDescriptions ? WriteDescriptions(image, target, !copied) : std::string();
    if (!sidecar.empty() && m_packaging == OneArchive)
        written.push_back(sidecar);
    if (m_packaging == SeparateFiles)
        KeepReplacedMode(target);
    if (m_packaging == ArchivePerPicture) {
        PackPerPicture(target, sidecar);
    } else if (m_packaging == SeparateFiles) {
        DropDescriptionOfReplaced(target);
        m_exported.push_back(ToWideStringAnsi(FileNameOf(target)));
        if (!sidecar.empty())
            m_exported.push_back(ToWideStringAnsi(FileNameOf(sidecar)));
    }
    return true;
}

void QNExportEngine::Convert(Image* image, EnumerationOption* format, const std::string& source,
                             const std::string& target)
{
    const int code = FileFormatCodes::FromFormatValue(format->GetXMLValue());
    if (code < 0)
        QN_THROW(ExportFailed, "no conversion into the format \"" + format->GetXMLValue() + "\"");
    RasterImage bitmap = ImageFileReader::Load(source);
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    int newWidth = width;
    int newHeight = height;
    LimitedSize(width, height, m_widthLimit, m_heightLimit, newWidth, newHeight);
    if (newWidth != width || newHeight != height)
        ImageOperations::Resize(bitmap, newWidth, newHeight, ImageOperations::ResizeResample);
    const int factor = code == FileFormatCodes::Png ? QualityFactorTable::PngQualityFactor(m_compression)
                                                    : QualityFactorTable::JpegQualityFactor(m_quality);
    const int depth = image->GetRecord()->GetColorDepthLabel();
    // The copy carries the source's camera data (Exif) and nothing else of the file: not its
    // old texts, IPTC or XMP, which may name an author or a place the user has removed since.
    // The catalogue's descriptions, when chosen, are written afterwards.
    bitmap.DropTexts();
    QNImageComments camera;
    camera.ReadFromFile(source);
    camera.DropDescriptions();
    // The writer's file beside the target, until it becomes the target.
    QNLeftoverJournal::NoteTemplate(ImageFileWriter::TemporaryTemplate(target));
    // The camera's maker notes go out as it wrote them, or not at all.
    if (ImageFileWriter::SaveWithCameraData(bitmap, target, code, depth > 0 ? depth : 0, factor, camera))
        m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportMakerNotesLeftOut")),
                                                 {ToWideStringAnsi(FileNameOf(target))}));
}

std::string QNExportEngine::WriteDescriptions(Image* image, const std::string& target, bool converted)
{
    // Only the copy just written: never a file of the catalogue.
    if (QNCatalogueFiles::IsCatalogueFile(target))
        return std::string();
    try {
        QNLeftoverJournal::NoteTemplate(ImageFileWriter::TemporaryTemplate(target));
        QNLeftoverJournal::NoteTemplate(ImageFileWriter::TemporaryTemplate(IptcXmpWriter::SidecarPath(target)));
        std::vector<std::string> leftOut;
        const std::string sidecar = ExportMetadataWriter::Write(*image, target, converted, &leftOut);
        for (const std::string& note : leftOut)
            m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportPartLeftOut")),
                                                     {ToWideStringAnsi(FileNameOf(target)), QString::fromStdString(note)}));
        // A copy whose own descriptions could not be replaced says so: they may be old.
        if (!sidecar.empty() && !converted && CopyHasOwnDescriptions(target))
            m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportOwnDescriptionsKept")),
                                                     {ToWideStringAnsi(FileNameOf(target)),
                                                      ToWideStringAnsi(FileNameOf(sidecar))}));
        return sidecar;
    } catch (const QNException& e) {
        m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportDescriptionsNotWritten")),
                                                 {ToWideStringAnsi(FileNameOf(target)),
                                                  QString::fromStdString(ExceptionText(e))}));
    }
    return std::string();
}

void QNExportEngine::PackPerPicture(const std::string& target, const std::string& sidecar)
{
    const std::string archive = ArchiveOf(target);
    // The sidecar travels in the archive, right after its picture.
    std::vector<std::string> files{target};
    if (!sidecar.empty())
        files.push_back(sidecar);
    std::string reason;
    // The loose file goes only once the archive is complete on disk; an archive the user
    // chose to replace stays until then.
    if (QNExportArchive::Write(archive, files, 0, m_replaceConfirmed, reason)) {
        KeepReplacedMode(archive);
        for (const std::string& file : files) {
            std::error_code ec;
            fs::remove(file, ec);
        }
        m_exported.push_back(ToWideStringAnsi(FileNameOf(archive)));
        // Earlier exports left the sidecar loose beside the archive that was replaced.
        if (m_replaceConfirmed)
            DropSidecarsOf(QNZipArchive::JoinFolder(m_targetFolder) + FileNameOf(target));
        return;
    }
    QN::DebugOutput("Export: " + target + " stays loose (" + reason + ")");
    // A picture that is neither in its archive nor loose fails (KeepLoose throws).
    const std::string loose = KeepLoose(target);
    m_exported.push_back(ToWideStringAnsi(FileNameOf(loose)));
    if (!sidecar.empty())
        m_exported.push_back(ToWideStringAnsi(FileNameOf(KeepSidecarLoose(sidecar, loose))));
    m_notes.push_back(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportArchiveKeptLoose")),
                                             {ToWideStringAnsi(FileNameOf(archive)), ToWideStringAnsi(reason),
                                              ToWideStringAnsi(FileNameOf(loose))}));
}

std::string QNExportEngine::KeepSidecarLoose(const std::string& sidecar, const std::string& picture)
{
    return KeepLoose(sidecar, FileNameOf(IptcXmpWriter::SidecarPath(picture)));
}

std::string QNExportEngine::KeepLoose(const std::string& file, const std::string& wanted)
{
    if (m_stagingFolder.empty())
        return file;
    const std::string folder = QNZipArchive::JoinFolder(m_targetFolder);
    const fs::path name(wanted.empty() ? FileNameOf(file) : wanted);
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    std::string target = folder + name.string();
    for (long n = 1; IsOnVolume(target) || IsCatalogueName(target); ++n)
        target = folder + stem + "_" + LongToString(n) + extension;
    // The private folder is on the target's volume: a rename needs no room on a full disk.
    std::string reason;
    if (QNExportArchive::MoveWithoutReplacing(file, target, reason))
        return target;
    QNLeftoverJournal::NoteTemporary(target, ".exporting");
    if (!QNVerifiedCopy::Copy(file, target, ".exporting", QNVerifiedCopy::KeepExisting, reason))
        QN_THROW(ExportFailed, "cannot keep " + FileNameOf(file) + " as " + target + " (" + reason + ")");
    std::error_code ec;
    fs::remove(file, ec);
    return target;
}

bool QNExportEngine::IsOnVolume(const std::string& path) const
{
    if (Exists(path))
        return true;
    if (!m_ignoresCase)
        return false;
    const fs::path file(path);
    return !QNVolumeNameCase::EntriesNamed(file.parent_path().string(), file.filename().string()).empty();
}

bool QNExportEngine::IsCatalogueName(const std::string& path) const
{
    if (QNCatalogueFiles::IsCatalogueFile(path))
        return true;
    if (!m_ignoresCase)
        return false;
    // On a volume that ignores case another entry's "Holiday.jpg" is the file "holiday.jpg".
    const fs::path file(path);
    for (const std::string& entry :
         QNVolumeNameCase::EntriesNamed(file.parent_path().string(), file.filename().string()))
        if (QNCatalogueFiles::IsCatalogueFile((file.parent_path() / entry).string()))
            return true;
    return false;
}

void QNExportEngine::KeepReplacedMode(const std::string& path) const
{
    if (!m_replaceConfirmed || m_replacedMode < 0)
        return;
    if (::chmod(path.c_str(), static_cast<mode_t>(m_replacedMode)) != 0)
        QN::DebugOutput("Export: " + path + " keeps the usual mode (" + std::generic_category().message(errno) + ")");
}

void QNExportEngine::DropDescriptionOfReplaced(const std::string& target)
{
    // The description file belonged to the file that was replaced.
    if (m_replaceConfirmed && Exists(target + ".qnm"))
        RemoveFile(target + ".qnm");
}

void QNExportEngine::MoveToOverspill(Image* image, const std::string& source, const std::string& target)
{
    ImageRecord* record = image->GetRecord();
    ImageManager& manager = ImageManager::Instance();

    // Changes the picture holds and has not stored yet go in first, on their own, so that the
    // move's transaction holds the move only and memory can be put back exactly after it.
    if (image->IsDirty())
        image->Save();

    // 1. The copy on the volume, complete before anything else changes. Until the commit no
    // entry names it: a run killed before then leaves it to the next start.
    // A file the user chose to replace is not noted: a killed run must not remove it when the
    // copy has not come yet.
    if (!m_replaceConfirmed)
        QNLeftoverJournal::NoteRemovalAfterCommit(target);
    CopyChecked(source, target, m_replaceConfirmed);

    // 2. One transaction: the storage row when the folder of the volume is new, and the
    // picture's row with its storage and its file name. 3. The old file goes once it commits.
    const std::string folder = fs::path(target).parent_path().string();
    const long oldStorageId = record->GetStorageId();
    const std::string oldName = record->GetOverspillFileName();
    const bool wasDirty = record->IsDirty();
    try {
        // When the rows roll back (a refused statement, or a commit that another program's
        // lock makes fail), the transaction puts memory back without the catalogue: the
        // picture's storage, ids and flags, and a storage made here leaves the manager's list
        // with its id. Then only the copy goes.
        DatabaseTransaction transaction;
        // Registered first, so that it runs last, after the record's own undo.
        transaction.OnRollBack([record, oldStorageId, oldName, wasDirty] {
            record->SetOverspillFileName(oldName);
            record->SetStorageId(oldStorageId);
            record->SetDirty(wasDirty);
        });
        Storage* storage = manager.GetStorageByPathAndName(folder, m_volumeName);
        if (!storage) {
            storage = manager.NewStorage();
            storage->SetPath(folder);
            storage->SetVolumeName(m_volumeName);
            manager.SaveStorageIfDirty(storage);
        }
        record->SetStorageId(storage->GetStorageId());
        record->SetOverspillFileName(FileNameOf(target));
        image->Save();
        image->SetStorage(storage);
        // Noted before the commit: a run killed after it leaves the old file to the next start.
        QNLeftoverJournal::NoteRemovalAfterCommit(source);
        transaction.AfterCommit([source, target] { RemoveOldFile(source, target); });
        transaction.Commit();
    } catch (...) {
        std::error_code ignored;
        fs::remove(target, ignored);
        throw;
    }

    // The preview in the repository, made from the moved file. The move is complete; a
    // preview that cannot be made now is made when the picture is next shown.
    try {
        DisplayImagePath(image);
    } catch (const QNException& e) {
        QN::DebugOutput("Export: no preview for " + target + " (" + ExceptionText(e) + ")");
    }
}

// ---- The run

bool QNExportEngine::PackRun(const std::vector<std::string>& written)
{
    const DateTime now(DateTime::Now);
    const std::string folder = QNZipArchive::JoinFolder(m_targetFolder);
    const std::string name = RunArchiveName(now.GetYear(), now.GetMonth(), now.GetDay());
    std::string path = folder + name;
    // An archive of that name (an earlier run of the day) is not replaced without asking, and
    // a file of the catalogue not at all. A replaced archive stays until the new one is whole.
    const bool catalogueFile = IsCatalogueName(path);
    bool overwrite = false;
    if (IsOnVolume(path) || catalogueFile) {
        if (!catalogueFile) {
            const QString question =
                LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportConfirmOverwrite")),
                                       {ToWideStringAnsi(name)});
            overwrite = QNPrompt::Show({PromptOwner(), QMessageBox::Warning,
                                        LabelText(Labels().GetLabel("UIDialogWarning")), question,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) == QMessageBox::Yes;
        }
        if (!overwrite) {
            const std::string wanted = path;
            const std::string stem = name.substr(0, name.size() - 4);
            for (long n = 1; IsOnVolume(path) || IsCatalogueName(path); ++n)
                path = folder + stem + "_" + LongToString(n) + ".zip";
            if (catalogueFile)
                NoteKeptFile(wanted, path);
        }
    }
    // A file the run replaced with a later picture (the user said so) is packed once.
    const std::vector<std::string> files = Once(written);
    std::string reason;
    if (QNExportArchive::Write(path, files, 8, overwrite, reason)) {
        for (const std::string& file : files) {
            std::error_code ec;
            fs::remove(file, ec);
        }
        m_exported.push_back(ToWideStringAnsi(FileNameOf(path)));
        return true;
    }
    // No archive: the pictures stay in the folder, loose, as far as they can.
    m_lastFailure = LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportArchiveFailed")),
                                           {ToWideStringAnsi(FileNameOf(path)), ToWideStringAnsi(reason)});
    KeepAllLoose(files);
    return false;
}

void QNExportEngine::KeepAllLoose(const std::vector<std::string>& files)
{
    const std::vector<std::string> once = Once(files);
    // A sidecar follows its picture (the file before it) and takes the name that goes with
    // the picture's kept one; without its picture it goes with the private folder.
    std::string picture;
    std::string keptPicture;
    for (const std::string& file : once) {
        const bool sidecar = !picture.empty() && file == IptcXmpWriter::SidecarPath(picture);
        if (!sidecar) {
            picture = file;
            keptPicture.clear();
        } else if (keptPicture.empty()) {
            continue;
        }
        try {
            const std::string kept = sidecar ? KeepSidecarLoose(file, keptPicture) : KeepLoose(file);
            m_exported.push_back(ToWideStringAnsi(FileNameOf(kept)));
            if (!sidecar)
                keptPicture = kept;
        } catch (const QNException& e) {
            QN::DebugOutput("Export: " + ExceptionText(e));
            m_notes.push_back(QString::fromStdString(ExceptionText(e)));
        }
    }
}

QString QNExportEngine::ExportedText() const
{
    if (m_exported.isEmpty())
        return LabelText(Labels().GetLabel("UIDialogExportNothingExported"));
    QStringList names = m_exported.mid(0, MaxReportLines);
    if (m_exported.size() > MaxReportLines)
        names.push_back(QStringLiteral("..."));
    return LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportExportedFiles")),
                                  {names.join(QStringLiteral(", "))});
}

bool QNExportEngine::RunExport()
{
    m_errorsOccurred = false;
    m_lastFailure.clear();
    m_notes.clear();
    m_exported.clear();
    m_replaceConfirmed = false;
    m_replaceForAll = AskEach;
    m_cancelled = false;
    if (!IsExistingDirectory(m_targetFolder))
        return false;
    ApplyPreset();
    m_ignoresCase = QNVolumeNameCase::IgnoresCase(m_targetFolder);
    // However the run ends, what it made is in place or gone then.
    struct LeftoversDone {
        ~LeftoversDone() { QNLeftoverJournal::Clear(); }
    } leftoversDone;

    const QString title = LabelText(Labels().GetLabel("UIDialogExportExporting"));
    auto progress = std::make_unique<QNProgressWnd>(m_owner, title, false);
    // A run is not cancelled: a close of the window is refused, so that it stays up (and the
    // owner disabled) until the last picture.
    progress->SetCloseCancels(false);
    progress->BeginModal(title, false);
    progress->SetRange(0, static_cast<int>(m_images.size()), 1);
    progress->SetText(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogExportExportingImages"))));
    m_progress = progress.get();
    // Prompts of the run are owned by the progress window while it is up, however the run ends.
    struct ProgressOwner {
        QNProgressWnd*& progress;
        ~ProgressOwner() { progress = nullptr; }
    } owner{m_progress};

    // A zip export writes the pictures into a private folder inside the target folder, which
    // goes with whatever is left in it however the run ends.
    struct Staging {
        std::string& folder;
        ~Staging()
        {
            if (folder.empty())
                return;
            std::error_code ec;
            fs::remove_all(fs::path(folder), ec);
            if (ec)
                QN::DebugOutput("Export: the private folder " + folder + " stays (" + ec.message() + ")");
            folder.clear();
        }
    } staging{m_stagingFolder};
    // The run stops at the first failure with a box; pictures after it are not exported.
    // The box names what was exported: the files and archives now in the folder.
    auto fail = [&](const char* lead) {
        m_errorsOccurred = true;
        m_errorsLabel = lead;
        QString text = LabelText(Labels().GetLabel(lead));
        if (!m_lastFailure.isEmpty())
            text += QStringLiteral("\n\n") + m_lastFailure;
        text += QStringLiteral("\n\n") + ExportedText();
        if (!m_notes.isEmpty())
            text += QStringLiteral("\n\n") + ReportText();
        QNPrompt::Warning(m_progress, text, LabelText(Labels().GetLabel("UIDialogWarning")));
        m_progress = nullptr;
        progress.reset();
        return false;
    };
    if (m_packaging != SeparateFiles && m_exportType != Overspill) {
        std::string pattern = QNZipArchive::JoinFolder(m_targetFolder) + ".qnexport-XXXXXX";
        // The private folder goes with its contents at the next start when the run is killed.
        QNLeftoverJournal::NoteTemplate(pattern);
        if (!::mkdtemp(pattern.data())) {
            m_lastFailure = QString::fromStdString("cannot write into " + m_targetFolder + " (" +
                                                   std::generic_category().message(errno) + ")");
            return fail("UIDialogExportErrorsOccured");
        }
        m_stagingFolder = QNZipArchive::JoinFolder(pattern);
    }

    std::vector<std::string> written;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const std::size_t before = written.size();
        if (!ExportImage(m_images[i], static_cast<int>(i), written)) {
            // Files written for earlier pictures stay, loose; no archive is made.
            if (m_packaging == OneArchive) {
                written.resize(before);
                KeepAllLoose(written);
            }
            if (m_cancelled) {
                // The user stopped the run: no error, what was exported stays.
                m_lastFailure.clear();
                if (!m_notes.isEmpty())
                    QNPrompt::Information(m_progress, ReportText(), LabelText(Labels().GetLabel("UIDialogExportTitle")));
                m_progress = nullptr;
                progress.reset();
                return false;
            }
            return fail("UIDialogExportErrorsOccured");
        }
        progress->Step();
        progress->PumpMessages(false);
    }
    if (m_packaging == OneArchive && !PackRun(written))
        return fail("UIDialogExportArchiveNotWritten");
    // The run's report: the files of the catalogue that kept their names.
    if (!m_notes.isEmpty())
        QNPrompt::Information(m_progress, ReportText(), LabelText(Labels().GetLabel("UIDialogExportTitle")));
    m_progress = nullptr;
    progress.reset();
    return true;
}
