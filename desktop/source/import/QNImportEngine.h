#ifndef QN_UI_QNIMPORTENGINE_H
#define QN_UI_QNIMPORTENGINE_H

#include "imaging/QualityFactorTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class ImportFeeder;
struct ImportSettings;
class QNProgressWnd;
class QWidget;
class RasterImage;

namespace QN {
class DataElementManager;
class EnumerationOption;
} // namespace QN

// Brings pictures into the catalogue: picture files, zip archives of them and scanned pages.
// Each picture gets a new entry (status new, the repository as storage, the format found by
// its extension), its file in the repository as "image" + id + "." + extension (copied, or
// converted as the settings ask, comments kept), or stays where it is on an overspill volume
// with a preview in the repository; then its technical data, comment fields, file times,
// prior file name and size, a thumbnail in the catalogue and its place in the image tray.
//
// A picture that fails leaves nothing behind (no rows, no repository file), and the failure
// names the file (LastFailure). A run over several files stops at the first file that fails
// and shows which; entries of a zip archive that fail are skipped and listed when the run
// ends. Archives are unpacked one entry at a time into a private temporary folder, never the
// working folder; names that would leave it are refused.
//
// Every picture is decoded at most once: a copied file only to its thumbnail size, a converted
// one for the conversion (its thumbnail and size come from that picture), an overspill file
// to its preview size (the thumbnail comes from the preview). The decoding, the copies and
// conversions run on worker threads (ImportRun), one per core unless SetWorkerCount says
// otherwise; the catalogue is written on the calling thread, in list order, which keeps its
// windows alive throughout. Call on the user-interface thread.
class QNImportEngine {
public:
    // owner: the window that owns the progress window and the name prompts (may be null).
    explicit QNImportEngine(QWidget* owner = nullptr);

    int IsImportAsOverspill() const { return m_overspill; }
    void SetImportAsOverspill(int overspill) { m_overspill = overspill ? 1 : 0; }
    std::string GetOverspillVolume() const { return m_volume; }
    void SetOverspillVolume(std::string volume) { m_volume = std::move(volume); }
    bool GetEnterFileNames() const { return m_enterFileNames; }
    void SetEnterFileNames(bool enter) { m_enterFileNames = enter; }
    const QString& GetLastEnteredName() const { return m_lastName; }
    // Worker threads of a run; 0 (the default) for one per core.
    void SetWorkerCount(int workers) { m_workers = workers < 0 ? 0 : workers; }
    int GetWorkerCount() const { return m_workers; }
    // What happens to a picture whose file is already in the catalogue, or twice in one run:
    // ask (the default), skip it, or import it anyway (ImportDuplicateCheck::Policy).
    void SetDuplicatePolicy(int policy) { m_duplicatePolicy = policy; }
    int GetDuplicatePolicy() const { return m_duplicatePolicy; }

    // One picture file; true when it was imported.
    bool ImportFile(const QString& path);
    // Every listed file in order, zip archives unpacked, under a progress window. A file that
    // fails (one that cannot be read, an archive that cannot be opened) is asked about: skip
    // it and go on, or stop there; a full disk stops the run. Entries of archives that fail
    // are skipped. The run's report names every listed file not imported (NotImported).
    // True when every listed file (and archive) was imported.
    bool RunFileImport(QStringList paths);
    // One scanned page (index from 0); the source keeps the page.
    bool ImportScannedImage(const RasterImage* page, int index);
    // Every page in order; stops at the first that fails (and says so).
    bool RunTwainImport(std::vector<RasterImage*> pages);

    // "file: reason" of the last picture that failed; empty after a success.
    const QString& LastFailure() const { return m_lastFailure; }
    // The failures of the last run ("file: reason"), the stopping one included.
    const QStringList& RunFailures() const { return m_runFailures; }
    // The listed files the last file run did not import, in list order: those that failed
    // and were skipped, the one it stopped at and those after it (never tried).
    const QStringList& NotImported() const { return m_notImported; }
    // What the descriptions of the last run's imported pictures lost ("file: note"): texts
    // cut to their field, parts the catalogue has no place for, metadata it could not read.
    const QStringList& RunNotes() const { return m_runNotes; }

    // Where the time of the imports went, summed over this engine's pictures (seconds; the
    // first three are summed over the worker threads, so they exceed the run's time when
    // several workers run at once).
    struct Timings {
        double copy = 0;      // copying or converting into the repository
        double metadata = 0;  // comments, header, file times
        double thumbnail = 0; // decoding to thumbnail (and preview) size, encoding
        double database = 0;  // entry, rows and thumbnail, on the calling thread
        int pictures = 0;
    };
    const Timings& GetTimings() const { return m_timings; }

    // The format option for a path's extension (lowered; compared with the stored texts): the
    // first option whose Extension matches, else the last that lists it in its ExtraData, else
    // the DBCode-0 option.
    static QN::EnumerationOption* FormatByExtension(const std::string& path);
    static QN::EnumerationOption* FormatByExtension(const std::string& path, QN::DataElementManager& elements);
    // A file the import takes: a format option of DBCode above 0 names its extension.
    static bool IsImportableFile(const QString& path);
    // A zip archive: the extension "zip", in any case.
    static bool IsZipArchive(const QString& path);

    // The imaging layer's quality factors: JPEG 232 - 23 x quality; PNG the configured value,
    // 5 passed as 0.
    static int JpegQualityFactor(int quality) { return QualityFactorTable::JpegQualityFactor(quality); }
    static int PngQualityFactor(int compression) { return QualityFactorTable::PngQualityFactor(compression); }

private:
    bool ReadSettings(ImportSettings& settings, const QString& first);
    bool Run(ImportFeeder& feeder, const ImportSettings& settings, int workers, QNProgressWnd* progress,
             bool checkDuplicates = false);
    int Workers() const;
    void Fail(const QString& file, const QString& reason);
    void ShowFailure(const QString& text);
    void ShowSkippedEntries(const QStringList& skipped);
    // The run's list of skipped items as the user reads it.
    static QString SkippedText(const QStringList& skipped);
    // The files of the list that were not imported, as the user reads it.
    static QString NotImportedText(const QStringList& files);
    bool AskToSkip(QWidget* owner, const QString& shown, const QString& reason);

    QWidget* m_owner = nullptr;
    int m_overspill = 0;
    std::string m_volume;
    bool m_enterFileNames = false;
    QString m_lastName;
    int m_workers = 0;
    int m_duplicatePolicy = 0;
    QString m_lastFailure;
    QString m_stoppedListed;
    QString m_lastReason;
    // The last run ended at the user's Cancel.
    bool m_stoppedByUser = false;
    QStringList m_runFailures;
    QStringList m_notImported;
    QStringList m_skippedListed;
    // Asked when a listed file fails (file runs only).
    std::function<bool(const QString&, const QString&)> m_askSkip;
    QStringList m_runNotes;
    Timings m_timings;
};

#endif
