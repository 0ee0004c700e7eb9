#ifndef QN_UI_QNEXPORTENGINE_H
#define QN_UI_QNEXPORTENGINE_H

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QNProgressWnd;
class QWidget;

namespace QN {
class EnumerationOption;
class Image;
} // namespace QN
using QN::Image;

// The decimal text of a long ("-15", "17"), in the C locale.
std::string LongToString(long value);

// Writes catalogued pictures into a folder: each picture copied unchanged, or converted to
// another format and reduced to a largest width and height (never enlarged, proportions
// kept); named by its image id, its prior file name or a base name with a sequence number;
// left as separate files, packed into one archive for the run ("export-YYYY-MM-DD.zip") or
// into one archive per picture (the file's name + ".zip"). The overspill export instead moves
// the pictures' files onto a removable volume, recorded as a storage of the catalogue, so the
// entries stay and point at the moved files.
//
// The export wizard holds one engine, its pages fill in the settings and Finish calls
// RunExport. Everything runs on the user-interface thread under a progress window.
//
// Names never leave the chosen folder: "/", "\" and NUL in a name become "_". An existing
// file is never replaced silently: the user chooses between overwriting it and a numbered
// new name (name_1, name_2 ...); a file (or archive) the user chose to replace stays until
// its successor is whole beside it and renamed over it. Names are compared as the target's
// volume compares them (without case on FAT and exFAT). A file of the catalogue (the repository file or preview of
// any entry, the file of any entry on an overspill volume, the picture's own among them) is
// never offered for overwriting and its name is never taken, even when the file is not there
// now: the picture gets the numbered name, and the run's report (a box at its end, also part
// of the failure message) lists each such file. An overspill move copies the file first, then
// records the storage and the picture's new place in one transaction, and removes the old
// file once that has committed, so a failure at any step keeps the picture where the
// catalogue says it is and leaves no storage behind.
//
// A zip export writes only its archives into the folder: the pictures are written into a
// private hidden folder inside it, packed from there, and the folder goes at the end of the
// run. Files lying in the folder are never packed or removed (only an archive of the same
// name is offered for replacing). Files that end up loose (a run that stops at a failing
// picture, an archive that cannot be written) are moved out of the private folder under
// free names, never over an existing file. An archive that cannot be completed (a full disk)
// is told: the run fails and its box names what is in the folder; a picture whose own
// archive fails is kept loose with a note, or fails when it cannot be kept either.
//
// A copy that cannot hold the descriptions gets a sidecar (IptcXmpWriter), which goes where
// the copy goes: beside it, or into its archive right after it. When a file is replaced, the
// sidecars the program wrote for it go, whatever the new export writes.
class QNExportEngine {
public:
    enum ExportType { Custom = 0, Mobile = 1, Overspill = 2 };
    enum MobileSize { Vga = 0, QuarterVga = 1, Mms = 2 };
    enum NamingScheme { ById = 0, ByPriorName = 1, BySequence = 2 };
    enum Packaging { SeparateFiles = 0, OneArchive = 1, ArchivePerPicture = 2 };

    // images: the pictures to export in order (the engine owns none of them); owner: the
    // window that owns the progress window (may be null).
    explicit QNExportEngine(std::vector<QN::Image*> images = {}, QWidget* owner = nullptr);
    ~QNExportEngine();
    QNExportEngine(const QNExportEngine&) = delete;
    QNExportEngine& operator=(const QNExportEngine&) = delete;

    // ---- Settings (defaults: the DBCode-0 format, custom, VGA, by id, "image_", separate
    // files, no folder, no volume, quality 10, compression 1, no limits)
    std::vector<QN::Image*> GetImages() const { return m_images; }
    void SetImages(std::vector<QN::Image*> images) { m_images = std::move(images); }
    // The target format; the option of DBCode 0 keeps each picture's own format.
    QN::EnumerationOption* GetFormatOption() const { return m_format; }
    void SetFormatOption(QN::EnumerationOption* option) { m_format = option; }
    int GetExportType() const { return m_exportType; }
    void SetExportType(int type) { m_exportType = type; }
    int GetMobileSize() const { return m_mobileSize; }
    void SetMobileSize(int size) { m_mobileSize = size; }
    int GetNamingScheme() const { return m_namingScheme; }
    void SetNamingScheme(int scheme) { m_namingScheme = scheme; }
    // UTF-8.
    std::string GetBaseName() const { return m_baseName; }
    void SetBaseName(std::string name) { m_baseName = std::move(name); }
    int GetPackaging() const { return m_packaging; }
    void SetPackaging(int packaging) { m_packaging = packaging; }
    // A local path (see TextConversion.h).
    std::string GetTargetFolder() const { return m_targetFolder; }
    void SetTargetFolder(std::string folder) { m_targetFolder = std::move(folder); }
    // UTF-8.
    std::string GetVolumeName() const { return m_volumeName; }
    void SetVolumeName(std::string name) { m_volumeName = std::move(name); }
    // JPEG quality 1 (worst) to 10 (best); PNG compression 1 to 9.
    int GetQuality() const { return m_quality; }
    void SetQuality(int quality) { m_quality = quality; }
    int GetCompression() const { return m_compression; }
    void SetCompression(int compression) { m_compression = compression; }
    // Largest width and height in pixels; any negative value is stored as -1 (no limit).
    int GetWidthLimit() const { return m_widthLimit; }
    void SetWidthLimit(int limit) { m_widthLimit = limit < 0 ? -1 : limit; }
    int GetHeightLimit() const { return m_heightLimit; }
    void SetHeightLimit(int limit) { m_heightLimit = limit < 0 ? -1 : limit; }
    // "Pictures with descriptions": the catalogue's descriptions go into each copy (or its
    // sidecar). Off ("Pictures only", the default) a copy carries none of them: an unchanged
    // copy stays byte for byte, a converted one gets the source's camera data only.
    bool GetWithDescriptions() const { return m_withDescriptions; }
    void SetWithDescriptions(bool with) { m_withDescriptions = with; }
    // Set when the last run stopped at a picture that could not be exported.
    bool ErrorsOccurred() const { return m_errorsOccurred; }
    // The label that told the last failure: "UIDialogExportErrorsOccured" for a picture,
    // "UIDialogExportArchiveNotWritten" for the run's archive.
    const char* ErrorsLabel() const { return m_errorsLabel; }

    void SetOwner(QWidget* owner) { m_owner = owner; }

    // ---- Runs
    // The whole export: false at once (nothing shown, nothing written) when the target folder
    // is not an existing directory; else the preset of the export type, then every picture in
    // order. The first picture that fails stops the run: the errors flag is set, the user is
    // told ("UIDialogExportErrorsOccured" with the reason) and false is returned; what was
    // written before stays, loose, and no run archive is made. An existing file is replaced
    // or kept as the user answers (Yes, No, or either "to All" for the rest of the run; a
    // replaced file keeps the old one's mode); Cancel stops the run there as a failure does,
    // but with no error and no errors flag. True when every picture went.
    bool RunExport();
    // Whether the last run was stopped by the user at the question whether to replace a file.
    bool WasCancelled() const { return m_cancelled; }
    // One picture (index: its place in the list, from 0); the path of the file written is
    // appended to written before anything is written. False when it could not be exported
    // (LastFailure says why).
    bool ExportImage(QN::Image* image, int index, std::vector<std::string>& written);

    // "file: reason" of the last picture that failed; empty after a success.
    const QString& LastFailure() const { return m_lastFailure; }
    // The lines of the last run's report: one per file of the catalogue that kept its name.
    const QStringList& Notes() const { return m_notes; }
    // The names of the files and archives the last run put into the target folder.
    const QStringList& Exported() const { return m_exported; }

    // ---- Helpers
    // Applies the preset of the export type: mobile gives JPEG, separate files and the limits
    // of the mobile size (640 x 480, 320 x 240, 122 x 96; another size keeps the limits);
    // overspill the DBCode-0 format, separate files and no limits; both export pictures only
    // (their pages offer no description choice); custom changes nothing.
    void ApplyPreset();
    // The name (no folder, no extension) of the picture at that index by the naming scheme.
    std::string MakeName(QN::Image* image, int index) const;
    // The size of a w x h picture under the limits (never larger, truncated).
    static void LimitedSize(int width, int height, int widthLimit, int heightLimit, int& newWidth,
                            int& newHeight);
    // True when the path names an existing directory; any failure counts as false.
    static bool IsExistingDirectory(std::string path);
    // The name of the run archive for a date: "export-2025-06-15.zip".
    static std::string RunArchiveName(int year, int month, int day);
    // A file name that stays in its folder: "/", "\" and NUL become "_".
    static std::string PlainName(const std::string& name);

private:
    bool ExportImageOrThrow(QN::Image* image, int index, std::vector<std::string>& written);
    std::string ChooseTarget(const std::string& source, const std::string& name,
                             const std::string& extension);
    void MoveToOverspill(QN::Image* image, const std::string& source, const std::string& target);
    void Convert(QN::Image* image, QN::EnumerationOption* format, const std::string& source,
                 const std::string& target);
    // The picture's archive, with its sidecar when it has one; when it cannot be written the
    // files are kept loose, with a note, and when that fails too the picture fails.
    void PackPerPicture(const std::string& target, const std::string& sidecar);
    // The run's archive; false (LastFailure says why) when it could not be written, the files
    // then kept loose as far as they can be.
    bool PackRun(const std::vector<std::string>& written);
    void KeepAllLoose(const std::vector<std::string>& files);
    // Whether something lies at the path as its volume compares names.
    bool IsOnVolume(const std::string& path) const;
    // Whether the path is a file of the catalogue as its volume compares names.
    bool IsCatalogueName(const std::string& path) const;
    void DropDescriptionOfReplaced(const std::string& target);
    // A file that replaced one the user chose to replace takes the old file's mode.
    void KeepReplacedMode(const std::string& path) const;
    // "Exported: ..." with the names in the folder the run made, or that nothing was.
    QString ExportedText() const;
    // The catalogue's data into the exported copy (or its sidecar, whose path it returns);
    // a failure is noted in the run's report and stops nothing.
    std::string WriteDescriptions(QN::Image* image, const std::string& target, bool converted);
    // The folder the pictures' files are written into: the private one of a zip export, else
    // the target folder (with its separator).
    std::string FileFolder() const;
    // The per-picture archive of a file: in the target folder, the file's name + ".zip".
    std::string ArchiveOf(const std::string& file) const;
    // A file of the private folder left loose: moved into the target folder under its name
    // (or the wanted one) or the first free numbered one, whose path it returns; throws when
    // it cannot be.
    std::string KeepLoose(const std::string& file, const std::string& wanted = std::string());
    // A sidecar left loose under the name that goes with its picture's loose path.
    std::string KeepSidecarLoose(const std::string& sidecar, const std::string& picture);
    void NoteKeptFile(const std::string& kept, const std::string& written);
    QString ReportText() const;
    QWidget* PromptOwner() const;

    std::vector<QN::Image*> m_images;
    QWidget* m_owner = nullptr;
    QN::EnumerationOption* m_format = nullptr;
    int m_exportType = Custom;
    int m_mobileSize = Vga;
    int m_namingScheme = ById;
    std::string m_baseName = "image_";
    int m_packaging = SeparateFiles;
    std::string m_targetFolder;
    // The private folder of the running zip export (with its separator), else empty.
    std::string m_stagingFolder;
    std::string m_volumeName;
    int m_quality = 10;
    int m_compression = 1;
    int m_widthLimit = -1;
    int m_heightLimit = -1;
    bool m_withDescriptions = false;
    bool m_errorsOccurred = false;
    const char* m_errorsLabel = "UIDialogExportErrorsOccured";
    // The names in the target folder compare without case (FAT, exFAT).
    bool m_ignoresCase = false;
    // The user chose to replace what lies at the current picture's name.
    bool m_replaceConfirmed = false;
    // The mode of the file (or archive) the user chose to replace, -1 when none.
    int m_replacedMode = -1;
    // "Yes to All" / "No to All" for the run's existing files, and whether the user stopped
    // the run at the question.
    enum ReplaceForAll { AskEach, ReplaceEach, KeepEach };
    ReplaceForAll m_replaceForAll = AskEach;
    bool m_cancelled = false;
    // The files and archives the run has put into the target folder.
    QStringList m_exported;
    QNProgressWnd* m_progress = nullptr;
    QString m_lastFailure;
    QStringList m_notes;
};

#endif
