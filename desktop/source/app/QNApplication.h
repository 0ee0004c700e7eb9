#ifndef QN_UI_QNAPPLICATION_H
#define QN_UI_QNAPPLICATION_H

#include "app/QNBackgroundStep.h"
#include "app/QNProfileLock.h"
#include "controls/QNAppFonts.h"

#include <QFont>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CatalogueHashJob;
class QNMainFrame;
class QNStartupCheck;

// The program's start-up and shutdown, and the four fonts the windows use. Exactly one object
// exists while the program runs (Instance()); main creates it after the Qt application and the
// database object:
//     QNGuardedApplication qt(argc, argv);
//     SQLiteDatabase database;
//     QNApplication app;
//     const int code = app.InitInstance() ? qt.exec() : 1;
//     app.ExitInstance();
//
// InitInstance, in order: loads the configuration, label and element-collection files (a
// failure ends the start with "Failed to load critical files. Application can not start."
// and the file and parser diagnostic for the QNException family, "Fatal error during
// application initialization." for anything else); claims the profile folder (a second
// program on the same profile ends with "UIDialogCatalogueInUse" and saves nothing; one that
// is ending, making its backup, is waited for under a splash "UISplashWaitingForExit");
// removes what a killed run left (copies, the XML stores' temporaries; those in the repository
// on a worker once the window is up, as every file there is listed) and finishes a backup
// rotation a kill interrupted; connects the catalogue. A catalogue another program holds ends
// the start with "UIDialogCatalogueInUse", one this user may not reach with
// "UIDialogCatalogueNoAccess", both untouched; a damaged or missing one offers recovery,
// which keeps the file as found as "recovery-<date>-<time>.db" in the working folder (never
// over an earlier copy; no copy, no restore) and puts the newest backup generation that
// verifies in its place. After an end that was not clean, or when the file changed since, the
// catalogue is read in full: on a thread of its own behind the main window when the file is
// large (the status bar says so, the catalogue refuses every write until the check passed,
// and damage found then offers the same recovery), else under a splash before the window.
// Then the fonts and the main window; the first-run wizard when "FirstRun" is true; the
// splash; the product-update page when "LastUpdateDate" is missing, invalid or at least 15
// days old; the data upgrade. Behind the window the newest backup generation is read in full
// too (see ExitInstance), and a start that cannot trust the catalogue looks at every file of
// the repository for those no entry owns (writes wait for it; an exit cuts it short and the
// next start looks again). Failures after the connection are reported in a box and the start
// goes on, except a main window that cannot be built.
//
// ExitInstance: notes in the profile lock that the run is ending (a start meanwhile waits for
// it), stops the background hashing and the checks (each ends within a moment, also in the
// middle of a large file), closes the main window, writes the configuration and user files
// and, when modified, the data-element file, then
// disconnects the catalogue and, when it was connected during this run, makes the
// two-generation backup on a worker under a splash "UISplashBackingUp" (a failure is shown
// with its reason). The backup copies nothing when the catalogue, its log folded, holds what
// the newest generation holds (see SQLiteDatabase::MakeBackup), and is skipped when a check
// of the catalogue had not passed (no write was allowed; a box says so). A catalogue that
// passes its check behind the window is backed up at once, before writes are allowed, so that
// the work of a run that died reaches a generation early. A failed start makes no backup.
// Then it releases the profile. A catalogue whose log file or folder this user may not reach
// ends the start as "UIDialogCatalogueNoAccess", one on a full disk as
// "UIDialogCatalogueDiskFull"; neither is offered a restore.
class QNApplication {
public:
    QNApplication();
    ~QNApplication();
    QNApplication(const QNApplication&) = delete;
    QNApplication& operator=(const QNApplication&) = delete;

    // The running application object, or null.
    static QNApplication* Instance();

    bool InitInstance();
    int ExitInstance();

    // "DefaultFont" 8 pt, "CaptionFont" 14 pt, "CaptionFont" 12 pt bold, "DefaultFont" 8 pt
    // italic. Before start-up created them: the Qt application's font. The windows read them
    // through QNAppFonts, which this object installs while it lives.
    const QFont& GetDefaultFont() const { return m_fonts.Default(); }
    const QFont& GetCaptionFont() const { return m_fonts.Caption(); }
    const QFont& GetBoldCaptionFont() const { return m_fonts.BoldCaption(); }
    const QFont& GetItalicFont() const { return m_fonts.Italic(); }

    // The main window (null before start-up built it and after shutdown); QNMainWindow holds
    // the same window for the rooms below the frame.
    QNMainFrame* GetMainFrame() const { return m_frame.get(); }

    // True once the catalogue was connected during this run.
    bool WasConnected() const { return m_connectedThisRun; }

    // How a start that finds the profile held by another run hands its files over to it (true
    // when that run took them); main sets it. Without it, or when it fails, the start is
    // refused with the reason. HandedOver: the start ended because the other run took them.
    void SetHandOver(std::function<bool()> handOver) { m_handOver = std::move(handOver); }
    bool HandedOver() const { return m_handedOver; }

    // Runs the first-run wizard modally over the main window; true when the user pressed
    // Finish. Tests install their own runner; an empty one brings the wizard back.
    using FirstRunWizardRunner = std::function<bool(QNMainFrame* frame)>;
    static FirstRunWizardRunner SetFirstRunWizardRunner(FirstRunWizardRunner runner);
    static bool RunFirstRunWizard(QNMainFrame* frame);

    // Registers the artwork compiled into the program (safe to call more than once).
    static void InitResources();

    // Days after which the product-update page is opened again.
    static constexpr int UpdateIntervalDays = 15;
    // The background hashing of an earlier catalogue's pictures starts this long after start-up.
    static constexpr int HashingDelayMs = 3000;
    static constexpr const char* RecoveryFileName = "recovery.db";
    // The note of a recovery whose last step (setting aside the files the restored catalogue
    // does not know) has not run yet; a start finds it and runs that step.
    static constexpr const char* RecoveryNoteName = "qncatalogue.recovering";
    // The checks behind the window begin this long after it was built.
    static constexpr int CheckDelayMilliseconds = 500;
    // Catalogue files from this size on are checked behind the main window (tests lower it).
    static void SetBackgroundCheckFrom(unsigned long long bytes);
    // Whether a check of the catalogue runs behind the window now (writes are refused).
    bool IsCheckingCatalogue() const { return m_writesHeld; }
    // The copy the last recovery of this run kept, or empty.
    const std::string& KeptCopy() const { return m_keptCopy; }
    // The note of files that an operation may leave when killed (see QNLeftoverJournal).
    static constexpr const char* LeftoverJournalName = "qncatalogue.leftovers";
    // The note of the files the pictures' own edits gave them (it outlives a restore).
    static constexpr const char* EditNoteName = "qncatalogue.edits";
    // The note of a look at the repository that has not ended (the exit stopped it): the next
    // start looks again.
    static constexpr const char* LookNoteName = "qncatalogue.looking";
    // Whether a look at the repository's files runs behind the window now: the sweep for what
    // killed runs left, or the look for files no entry owns (writes wait for that one).
    bool IsLookingAtRepository() const { return m_lookRunning || m_lookPending || m_sweep.IsRunning(); }

private:
    // Shared by the start, the recovery and the end: a configuration value (empty when it
    // cannot be read), the catalogue file's stamp (size, time of its last change, inode), a
    // label followed by what went wrong (its key when the label file cannot give it), and a
    // note written through a new file and a rename (empty text removes it).
    static std::string Setting(const char* key);
    static std::string CatalogueStamp(const std::string& path);
    static QString LabelWithReason(const char* key, const std::string& reason);
    static void WriteNote(const std::string& path, const std::string& text);

    // Destroys the main window (it leaves QNMainWindow first).
    void CloseMainFrame();
    bool LoadXmlStores();
    bool ClaimProfile();
    // With problem: the catalogue was found damaged behind the window; recovery is offered first.
    bool ConnectDatabase(const std::string& problem = std::string());
    // Asks, keeps the copy and restores; false when declined or impossible (already told).
    bool RecoverCatalogue(const std::string& problem, bool missing, bool again);
    bool CheckInBackground() const;
    // What the start does once the catalogue may be written (leftovers, imports that died,
    // the files a recovery sets aside). The look at every file of the repository, where the
    // start cannot trust the catalogue, runs on a worker once the window is up (StartLook),
    // with writes held until it ends.
    void FinishStart();
    void StartLook();
    void OnLookDone(const std::vector<std::string>& files, bool restored);
    // The sweep of the repository for what killed runs left, behind the window.
    void StartRepositorySweep();
    void StartHashingWhenDue();
    void RunDataUpgrade();
    bool BuildFrame();
    void StartChecks();
    void OnCataloguePassed();
    void OnCatalogueDamaged(const std::string& finding);
    std::string ProfileFolder() const;
    // Whether the start must read the whole catalogue for damage: the previous run did not end
    // cleanly, or the file changed since its clean end (its log holding commits counts).
    bool NeedsPageCheck() const;
    // The integrity check on a thread of its own, under a splash with a progress line.
    std::string CheckPagesShowingProgress();
    void RemoveLeftovers();
    // restoredFrom: -2 at a start without a restore; after one, the backup's time (-1 unknown).
    // look: the whole repository is looked at, else only a set-aside that waits is.
    // ownFrom: when writes were let go (RepositorySetAside::Options::ownFrom).
    static std::vector<std::string> SetAsideUnnamedFiles(const std::string& repository, long long restoredFrom,
                                                         bool look, const std::atomic<bool>* stop = nullptr,
                                                         long long ownFrom = 0);
    static long long RestoredBackupTime(const std::string& note);
    void BackUpAtExit();
    // Offers the files the last recovery set aside (once).
    void OfferUnnamedFiles();
    void PlaceForFirstRun();
    void PromptForProductUpdate();
    void SaveStores();
    void StartCatalogueHashing();

    QNAppFonts m_fonts;
    std::unique_ptr<QNMainFrame> m_frame;
    bool m_storesLoaded = false;
    std::function<bool()> m_handOver;
    bool m_handedOver = false;
    bool m_connectedThisRun = false;
    bool m_recoveredThisRun = false;
    bool m_started = false;
    bool m_dataElementsLoaded = false;
    // What the check of the newest backup found, when it failed.
    std::string m_damagedBackupFinding;
    bool m_checkInBackground = false;
    bool m_writesHeld = false;
    bool m_trustedStart = false;
    std::string m_keptCopy;
    std::vector<std::string> m_unnamedFiles;
    std::unique_ptr<QNStartupCheck> m_check;
    QNProfileLock m_profileLock;
    std::unique_ptr<CatalogueHashJob> m_hashing;
    bool m_hashingDue = false;
    // When the start began (nanoseconds since the epoch): repository temporaries older than
    // that are a killed run's.
    long long m_sweepBefore = -1;
    QNBackgroundStep m_sweep;
    QNBackgroundStep m_look;
    bool m_lookPending = false;
    bool m_lookRunning = false;
    // When writes were let go before the look (RepositorySetAside::Now): files changed since
    // are this run's.
    long long m_lookFrom = 0;
    long long m_lookRestoredFrom = -2;
    bool m_lookRestored = false;
};

#endif
