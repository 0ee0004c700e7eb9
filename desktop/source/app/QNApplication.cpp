#include "app/QNApplication.h"

#include "core/DateTime.h"
#include "core/DebugSink.h"
#include "core/QNException.h"
#include "core/Xerces/QNXmlLoadException.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "core/Xerces/XercesUserFile.h"
#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "imaging/ImagingLimits.h"
#include "controls/LabelFormatter.h"
#include "controls/QNArtwork.h"
#include "app/QNDataUpgrade.h"
#include "firstrun/QNFirstRunWizard.h"
#include "frame/QNMainFrame.h"
#include "import/ImportRecovery.h"
#include "controls/QNPrompt.h"
#include "app/QNSplashWnd.h"
#include "system/QNMainWindow.h"

#if __has_include("core/Xerces/XercesElementFile.h")
#include "core/Xerces/XercesElementFile.h"
#define QN_HAVE_ELEMENT_FILE 1
#endif

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <exception>
#include <filesystem>
#include <string>

namespace {

QNApplication* g_instance = nullptr;

QNApplication::FirstRunWizardRunner& WizardRunner()
{
    static QNApplication::FirstRunWizardRunner runner;
    return runner;
}

QString Label(const std::string& text) { return LabelText(text); }

// A label followed by what went wrong, so that the user reads the reason too. The label's
// key stands in when the label file cannot give it.
QString LabelWithReason(const char* key, const std::string& reason)
{
    QString text;
    try {
        text = Label(XercesLabelFile::Instance().GetLabel(key));
    } catch (const QNException&) {
        text = QString::fromLatin1(key);
    }
    if (!reason.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(reason);
    return text;
}

void CopyOver(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        QN::DebugOutput("Recovery: copying " + from + " to " + to + " failed: " + ec.message());
}

} // namespace

QNApplication::QNApplication()
{
    g_instance = this;
    QNAppFonts::Install(&m_fonts);
    InitResources();
}

QNApplication::~QNApplication()
{
    CloseMainFrame();
    if (g_instance == this)
        g_instance = nullptr;
    if (QNAppFonts::Installed() == &m_fonts)
        QNAppFonts::Install(nullptr);
}

QNApplication* QNApplication::Instance() { return g_instance; }

void QNApplication::CloseMainFrame()
{
    if (m_frame && QNMainWindow::Get() == m_frame.get())
        QNMainWindow::Set(nullptr);
    m_frame.reset();
}

void QNApplication::InitResources() { QNArtwork::Register(); }

QNApplication::FirstRunWizardRunner QNApplication::SetFirstRunWizardRunner(FirstRunWizardRunner runner)
{
    FirstRunWizardRunner previous = std::move(WizardRunner());
    WizardRunner() = std::move(runner);
    return previous;
}

bool QNApplication::RunFirstRunWizard(QNMainFrame* frame)
{
    if (WizardRunner())
        return WizardRunner()(frame);
    QNFirstRunWizard wizard(frame);
    return wizard.exec() == QNFirstRunWizard::FinishId;
}

bool QNApplication::InitInstance()
{
    QNDataUpgrade upgrade;

    if (!LoadXmlStores())
        return false;

    if (!ClaimProfile()) {
        // Another program runs on this profile: its settings must not be overwritten at exit.
        m_storesLoaded = false;
        return false;
    }

    try {
        if (!ConnectDatabase())
            return false;
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
        return false;
    }

    // Imaging library set-up: the program's decode limit.
    ImagingLimits::Apply();

    // What an import that died with its process left behind.
    ImportRecovery::Run();

    try {
        m_fonts.Create();
        m_frame = std::make_unique<QNMainFrame>();
        QNMainWindow::Set(m_frame.get());
        if (XercesConfigurationFile::Instance().GetBool("MainWindowMaximized"))
            m_frame->showMaximized();
        else
            m_frame->show();
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
        CloseMainFrame();
        return false;
    }

    try {
        if (XercesConfigurationFile::Instance().GetBool("FirstRun")) {
            PlaceForFirstRun();
            if (RunFirstRunWizard(m_frame.get()))
                XercesConfigurationFile::Instance().SetBool("FirstRun", false);
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }

    m_frame->SetSavePlacement(true);

    QNSplashWnd::SetEnabled(true);
    QNSplashWnd::ShowSplash(m_frame.get(), QStringLiteral(":/qncatalogue/splash.png"));

    try {
        PromptForProductUpdate();
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }

    try {
        XercesDataElementManager::Instance();
        m_dataElementsLoaded = true;
        upgrade.Run();
    } catch (const QNException& e) {
        // The catalogue works without the additions; the next start tries again.
        QNPrompt::ReportException(m_frame.get(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(m_frame.get(), e.what());
    }

    m_started = true;
    return true;
}

bool QNApplication::LoadXmlStores()
{
    try {
        XercesConfigurationFile::Instance();
        XercesLabelFile::Instance();
#ifdef QN_HAVE_ELEMENT_FILE
        XercesElementFile::Instance();
#endif
    } catch (const QNXmlLoadException& e) {
        // The fixed text, then which file failed and where the parser stopped.
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        QStringLiteral("Failed to load critical files. Application can not start.") +
                            QStringLiteral("\n\n") + QString::fromStdString(e.Describe()),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    } catch (const QNException& e) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        QStringLiteral("Failed to load critical files. Application can not start.") +
                            QStringLiteral("\n\n") + QString::fromStdString(e.GetMessage()),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    } catch (...) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        QStringLiteral("Fatal error during application initialization."),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    m_storesLoaded = true;
    return true;
}

bool QNApplication::ClaimProfile()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path configuration =
        fs::absolute(XercesConfigurationFile::Instance().GetFileName(), ec);
    const fs::path folder = ec ? fs::current_path(ec) : configuration.parent_path();
    std::string reason;
    switch (m_profileLock.Acquire((folder / QNProfileLock::FileName).string(), &reason)) {
    case QNProfileLock::Result::Acquired:
        return true;
    case QNProfileLock::Result::HeldElsewhere:
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        LabelWithReason("UIDialogCatalogueInUse", std::string()), QMessageBox::Ok,
                        QMessageBox::Ok});
        return false;
    case QNProfileLock::Result::Unavailable:
        // A profile folder without write access: the program runs unguarded, as before.
        QN::DebugOutput("Profile lock not taken: " + reason);
        return true;
    }
    return true;
}

bool QNApplication::ConnectDatabase()
{
    bool recovered = false;
    for (;;) {
        std::string problem;
        try {
            if (Database::Connect()) {
                // A catalogue damaged inside its pages opens; the check finds it.
                problem = Database::CheckIntegrity();
                if (problem.empty()) {
                    m_connectedThisRun = true;
                    return true;
                }
                Database::Disconnect();
            } else {
                problem = "The catalogue did not open";
            }
        } catch (const QNException& e) {
            if (Database::IsConnected())
                Database::Disconnect();
            if (e.GetCode() == QN::DatabaseCode::InUse) {
                // Held by another program, not damaged: nothing is touched, the start ends.
                QN::DebugOutput("The catalogue is in use: " + e.GetMessage());
                QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                                LabelWithReason("UIDialogCatalogueInUse", e.GetMessage()),
                                QMessageBox::Ok, QMessageBox::Ok});
                return false;
            }
            problem = e.GetMessage();
        } catch (const std::exception& e) {
            problem = e.what();
        }
        QN::DebugOutput("The catalogue did not open: " + problem);

        // A generation that verified and still fails is not tried again.
        if (recovered) {
            QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                            LabelWithReason("UIDialogRecoverDatabaseFailed", problem),
                            QMessageBox::Ok, QMessageBox::Ok});
            return false;
        }
        if (!QNPrompt::AskYesNo(nullptr, LabelWithReason("UIDialogRecoverDatabase", problem), {},
                                QMessageBox::Warning))
            return false;

        // The file as found is kept before anything replaces it.
        CopyOver(XercesConfigurationFile::Instance().GetString("DatabasePath"),
                 RecoveryFileName);
        try {
            const std::string generation = Database::RecoverFromBackup();
            QN::DebugOutput("The catalogue was restored from " + generation);
        } catch (const QNException& e) {
            QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                            LabelWithReason("UIDialogRecoverDatabaseFailed", e.GetMessage()),
                            QMessageBox::Ok, QMessageBox::Ok});
            return false;
        }
        recovered = true;
    }
}

void QNApplication::PlaceForFirstRun()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int w = screen->geometry().width();
    const int h = screen->geometry().height();
    m_frame->showNormal();
    m_frame->setGeometry(w / 8, h / 8, w * 3 / 4, h * 3 / 4);
    m_frame->MarkPlacementProvisional();
    m_frame->repaint();
}

void QNApplication::PromptForProductUpdate()
{
    XercesUserFile& user = XercesUserFile::Instance();
    // The page's settings: a user who switched the check off is not sent to the browser.
    try {
        if (!user.GetBool("UpdateCheck"))
            return;
    } catch (const QNException&) {
        // No such setting: the check is on.
    }

    const DateTime now(DateTime::Now);
    DateTime last(DateTime::Unknown);
    try {
        last.SetDateFromText(user.GetString("LastUpdateDate"));
    } catch (const QNException&) {
        // Missing: counts as never checked.
    }
    // The interval the settings offer (15, 30 or 50 days); anything else counts as 15.
    int interval = UpdateIntervalDays;
    try {
        const int stored = user.GetInt("UpdateCheckInterval");
        if (stored == 30 || stored == 50)
            interval = stored;
    } catch (const QNException&) {
        // No such setting or no number: the shortest interval.
    }
    if (last.IsCompleteDate() && last.DaysUntil(now) < interval)
        return;

    m_frame->ShowProductUpdates();
    user.SetString("LastUpdateDate", now.GetDateFixedText());
}

int QNApplication::ExitInstance()
{
    CloseMainFrame();

    std::string backupProblem;
    try {
        if (Database::IsConnected())
            Database::Disconnect();
        // Only a catalogue that opened during this run may replace the backups.
        if (m_connectedThisRun)
            Database::Backup();
    } catch (const QNException& e) {
        QN::DebugOutput("Shutdown: " + e.GetMessage());
        backupProblem = e.GetMessage();
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Shutdown: ") + e.what());
        backupProblem = e.what();
    } catch (...) {
        QN::DebugOutput("Shutdown: unknown failure");
        backupProblem = "unknown failure";
    }
    // The user learns that the backups are behind, and why.
    if (!backupProblem.empty())
        QNPrompt::Show({nullptr, QMessageBox::Warning, {},
                        LabelWithReason("UIDialogBackupFailed", backupProblem), QMessageBox::Ok,
                        QMessageBox::Ok});

    SaveStores();
    m_storesLoaded = m_started = m_connectedThisRun = m_dataElementsLoaded = false;
    m_profileLock.Release();
    return 0;
}

void QNApplication::SaveStores()
{
    if (!m_storesLoaded)
        return;
    auto guarded = [](const char* what, const auto& save) {
        try {
            save();
        } catch (const QNException& e) {
            QN::DebugOutput(std::string("Saving ") + what + " failed: " + e.GetMessage());
            QNPrompt::ReportException(nullptr, e);
        } catch (...) {
            QN::DebugOutput(std::string("Saving ") + what + " failed");
            QNPrompt::ReportUnexpected(nullptr);
        }
    };
    guarded("the configuration", [] { XercesConfigurationFile::Instance().Save(); });
    guarded("the user file", [] { XercesUserFile::Instance().Save(); });
    if (m_dataElementsLoaded) {
        guarded("the data elements", [] {
            XercesDataElementManager& manager = XercesDataElementManager::Instance();
            if (manager.IsModified())
                manager.Save();
        });
    }
}
