#ifndef QN_UI_QNAPPLICATION_H
#define QN_UI_QNAPPLICATION_H

#include "app/QNProfileLock.h"
#include "controls/QNAppFonts.h"

#include <QFont>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CatalogueHashJob;
class QNMainFrame;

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
// program on the same profile ends with "UIDialogCatalogueInUse" and saves nothing); connects
// the catalogue and checks it (quick_check). A catalogue another program holds ends the start
// with "UIDialogCatalogueInUse", untouched; a damaged or missing one offers recovery, which
// keeps the file as found as "recovery.db" in the working folder and puts the newest backup
// generation that verifies in its place; creates the fonts
// and the main window and shows it; runs the first-run wizard when "FirstRun" is true; shows
// the splash; opens the product-update page when "LastUpdateDate" is missing, invalid or at
// least 15 days old; runs the data upgrade. Failures after the connection are reported in a
// box and the start goes on, except a main window that cannot be built.
//
// ExitInstance: closes the main window, disconnects the catalogue and, when it was connected
// during this run, makes the two-generation backup (a failure is shown with its reason); then
// writes the configuration and user files and, when modified, the data-element file, and
// releases the profile. A failed start makes no backup.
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

    // Runs the first-run wizard modally over the main window; true when the user pressed
    // Finish. Tests install their own runner; an empty one brings the wizard back.
    using FirstRunWizardRunner = std::function<bool(QNMainFrame* frame)>;
    static FirstRunWizardRunner SetFirstRunWizardRunner(FirstRunWizardRunner runner);
    static bool RunFirstRunWizard(QNMainFrame* frame);

    // Registers the artwork compiled into the program (safe to call more than once).
    static void InitResources();

    // Days after which the product-update page is opened again, and the recovery copy.
    static constexpr int UpdateIntervalDays = 15;
    // The background hashing of an earlier catalogue's pictures starts this long after start-up.
    static constexpr int HashingDelayMs = 3000;
    static constexpr const char* RecoveryFileName = "recovery.db";
    // The note of files that an operation may leave when killed (see QNLeftoverJournal).
    static constexpr const char* LeftoverJournalName = "qncatalogue.leftovers";

private:
    // Destroys the main window (it leaves QNMainWindow first).
    void CloseMainFrame();
    bool LoadXmlStores();
    bool ClaimProfile();
    bool ConnectDatabase();
    // Whether the start must read the whole catalogue for damage: the previous run did not end
    // cleanly, or the file changed since its clean end.
    bool NeedsPageCheck() const;
    // The integrity check on a thread of its own, under a splash with a progress line.
    std::string CheckPagesShowingProgress();
    void RemoveLeftovers();
    std::vector<std::string> SetAsideUnnamedFiles();
    void OfferUnnamedFiles(const std::vector<std::string>& files);
    void PlaceForFirstRun();
    void PromptForProductUpdate();
    void SaveStores();
    void StartCatalogueHashing();

    QNAppFonts m_fonts;
    std::unique_ptr<QNMainFrame> m_frame;
    bool m_storesLoaded = false;
    bool m_connectedThisRun = false;
    bool m_recoveredThisRun = false;
    bool m_started = false;
    bool m_dataElementsLoaded = false;
    QNProfileLock m_profileLock;
    std::unique_ptr<CatalogueHashJob> m_hashing;
};

#endif
