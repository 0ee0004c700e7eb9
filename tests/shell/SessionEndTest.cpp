// What the user chose is on disk before the exit: the first-run wizard's choices when it
// finishes, and a run whose display goes away still ends as a termination request ends it.

#include "ShellFixture.h"

#include "app/QNSessionEnd.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "app/QNProfileLock.h"
#include "app/QNStopRequest.h"
#include "explorer/QNMetadataExplorer.h"
#include "explorer/QNMetadataTree.h"
#include "frame/QNMainFrame.h"
#include "import/QNImportEngine.h"
#include "metadata/QNGeneralBlock.h"
#include "metadata/QNMetadataView.h"
#include "tray/QNImageTray.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSessionManager>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

class SessionEndTest : public ShellFixture {};

// A kill right after the wizard keeps its folder and the end of the first run.
TEST_F(SessionEndTest, TheWizardsChoicesAreWrittenWhenItFinishes)
{
    Edit("QNConfiguration.xml", "<FirstRun>false</FirstRun>", "<FirstRun>true</FirstRun>");
    const std::string mine = (File("my pictures")).string();
    fs::create_directories(mine);
    QNApplication::SetFirstRunWizardRunner([&](QNMainFrame*) {
        XercesConfigurationFile::Instance().SetString("RepositoryPath", mine);
        return true;
    });
    ASSERT_TRUE(Start());
    // Read from the file, as the next start after a kill would.
    const std::string stored = Read("QNConfiguration.xml");
    EXPECT_NE(stored.find("<FirstRun>false</FirstRun>"), std::string::npos);
    EXPECT_NE(stored.find(mine), std::string::npos);
}

TEST_F(SessionEndTest, ACancelledWizardWritesNothing)
{
    Edit("QNConfiguration.xml", "<FirstRun>false</FirstRun>", "<FirstRun>true</FirstRun>");
    const std::string before = Read("QNConfiguration.xml");
    QNApplication::SetFirstRunWizardRunner([&](QNMainFrame*) { return false; });
    ASSERT_TRUE(Start());
    EXPECT_EQ(Read("QNConfiguration.xml"), before);
}

// Lets the window thread work for a while (thumbnails, queued mode switches).
void Settle(int ms = 300)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A value of the catalogue file, read as the next start reads it.
std::string Scalar(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

class DisplayLossTest : public ShellFixture {
protected:
    void TearDown() override
    {
        QNSessionEnd::Uninstall();
        QNStopRequest::Reset();
        // The windows left to the end of the process go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellFixture::TearDown();
    }

    // The catalogue mode with an imported picture selected and a changed altitude in its
    // General block, not saved.
    void EditWithoutSaving()
    {
        fs::create_directories(File("repository"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(QString::fromStdString(File("picture.jpg").string())));
        ASSERT_TRUE(Start());
        QNSessionEnd::Install(app.get());
        {
            QNImportEngine engine(app->GetMainFrame());
            ASSERT_TRUE(engine.RunFileImport({QString::fromStdString(File("picture.jpg").string())}));
        }
        // The first picture of an empty catalogue.
        ASSERT_NE(ImageManager::Instance().GetImageById(m_id), nullptr);
        app->GetMainFrame()->SetMode(3);
        Settle();
        QNImageTray* tray = QNImageTray::Instance();
        QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
        ASSERT_NE(tray, nullptr);
        ASSERT_NE(explorer, nullptr);
        tray->AddImageWithThumbnail(ImageManager::Instance().GetImageById(m_id), false);
        tray->SetSelected(0, true);
        explorer->Refresh();
        explorer->GetTree()->setCurrentItem(explorer->GetTree()->GeneralItem());
        Settle();
        QNGeneralBlock* general = nullptr;
        for (QNMetadataBlock* block : explorer->GetView()->ShownBlocks())
            if (auto* g = dynamic_cast<QNGeneralBlock*>(block))
                general = g;
        ASSERT_NE(general, nullptr);
        QLineEdit* altitude = general->RowEdit(QNGeneralBlock::RowAltitude);
        ASSERT_NE(altitude, nullptr);
        // As typed.
        altitude->setText(QStringLiteral("1234"));
        emit altitude->textEdited(altitude->text());
        Settle(100);
        ASSERT_FALSE(explorer->IsUnchanged());
        prompts.clear();
    }

    std::string Altitude(const char* file) const
    {
        return Scalar(File(file), "SELECT altitude FROM QNImage WHERE imageId = " + std::to_string(m_id));
    }

    long m_id = 1;
};

// The platform says that the X11 connection broke and then calls exit(): the exit is done at
// the word, while the windows' objects are all there. The unsaved edit is stored (not
// answered No), the settings saved, the catalogue backed up, the lock left clean, and no
// window is destroyed on the way.
TEST_F(DisplayLossTest, TheWordOfABrokenConnectionStoresTheEditAndEndsInOrder)
{
    EditWithoutSaving();
    XercesConfigurationFile::Instance().SetString("DefaultFont", "Changed Face");
    QPointer<QNMainFrame> frame = app->GetMainFrame();
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");

    EXPECT_TRUE(prompts.empty()) << prompts.front();
    EXPECT_FALSE(Database::IsConnected());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(Altitude("catalogue.db"), "1234.0");
    ASSERT_TRUE(fs::exists(File("backup1.db")));
    EXPECT_EQ(Altitude("backup1.db"), "1234.0");
    EXPECT_NE(Read("QNConfiguration.xml").find("Changed Face"), std::string::npos);
    EXPECT_EQ(Read(QNProfileLock::FileName).rfind("clean", 0), 0u) << Read(QNProfileLock::FileName);
    // exit()'s handler then finds nothing to do.
    QNSessionEnd::EndWithoutDisplay(false);
}

// exit() without that word: the handler stores nothing through the windows (what they use may
// be gone by then) but still saves, backs up and leaves the lock clean.
TEST_F(DisplayLossTest, TheExitHandlerLeavesTheWindowsAlone)
{
    EditWithoutSaving();
    QPointer<QNMainFrame> frame = app->GetMainFrame();
    QNSessionEnd::EndWithoutDisplay(false);
    EXPECT_FALSE(Database::IsConnected());
    EXPECT_FALSE(frame.isNull());
    EXPECT_TRUE(fs::exists(File("backup1.db")));
    EXPECT_EQ(Read(QNProfileLock::FileName).rfind("clean", 0), 0u) << Read(QNProfileLock::FileName);
}

// The session manager's request to save its state reaches the orderly exit, and connecting it
// draws no warning from Qt.
TEST_F(DisplayLossTest, TheSessionManagersCommitRequestEndsTheProgram)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> warnings;
    static std::vector<std::string>* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && seen)
            seen->push_back(text.toStdString());
    });
    QNSessionEnd::Install(app.get());
    seen = nullptr;
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    QNStopRequest::Reset();
    // The manager itself is the platform's: the handler does not look at it.
    alignas(QSessionManager) unsigned char manager[sizeof(QSessionManager)] = {};
    emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
    EXPECT_TRUE(QNStopRequest::Requested());
    QNStopRequest::Reset();
    QNSessionEnd::Uninstall();
    emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
    EXPECT_FALSE(QNStopRequest::Requested());
    // The handler that was there before.
    qInstallMessageHandler(previous);
}

// The main loop as the program's main runs it: the termination request polled, until it ends
// (a guard ends a loop that does not, with 2).
int RunMainLoop(int pollMs)
{
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [] { QNStopRequest::Poll(); });
    stopWatch.start(pollMs);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(60000);
    return QCoreApplication::exec();
}

// A logout: the session manager asks the program to save and then to end. The edit typed and
// not saved is stored without a question (nobody is there to answer it) before the windows
// close, and the exit backs it up.
TEST_F(DisplayLossTest, ALogoutThroughTheSessionManagerStoresTheUnsavedEdit)
{
    EditWithoutSaving();
    // The manager itself is the platform's: the handler does not look at it.
    alignas(QSessionManager) unsigned char manager[sizeof(QSessionManager)] = {};
    QTimer commit;
    commit.setSingleShot(true);
    QObject::connect(&commit, &QTimer::timeout,
                     [&manager] { emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager)); });
    commit.start(0);
    EXPECT_EQ(RunMainLoop(20), 0);
    EXPECT_TRUE(prompts.empty()) << prompts.front();
    Exit();
    EXPECT_EQ(Altitude("catalogue.db"), "1234.0");
    EXPECT_EQ(Altitude("backup1.db"), "1234.0");
    EXPECT_EQ(Read(QNProfileLock::FileName).rfind("clean", 0), 0u) << Read(QNProfileLock::FileName);
    // The next start follows a clean end: nothing to check, restore or ask.
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(prompts.empty()) << prompts.front();
    EXPECT_FALSE(app->IsCheckingCatalogue());
}

// The process that the next test ends with SIGTERM (run only as that test's child): the edit
// typed and not saved, the signal handlers and the main loop of the program's main, real
// message boxes. After the exit it leaves the profile's catalogue, backup and lock in the folder
// QN_TERM_CHILD_OUT names.
TEST_F(DisplayLossTest, DISABLED_ChildEndedByTermination)
{
    const char* out = std::getenv("QN_TERM_CHILD_OUT");
    ASSERT_NE(out, nullptr);
    EditWithoutSaving();
    const QNPrompt::Handler answers = QNPrompt::SetHandler({});
    QNStopRequest::InstallSignalHandlers();
    std::printf("edited\n");
    std::fflush(stdout);
    const int code = RunMainLoop(200);
    QNSessionEnd::Uninstall();
    Exit();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    QNPrompt::SetHandler(answers);
    EXPECT_EQ(code, 0);
    for (const char* name : {"catalogue.db", "backup1.db", QNProfileLock::FileName})
        if (fs::exists(File(name)))
            fs::copy_file(File(name), fs::path(out) / name, fs::copy_options::overwrite_existing);
}

// SIGTERM, as the desktop or the service manager sends it, to a program holding an edit that was
// typed and not saved: the edit is in the catalogue and its backup afterwards, the lock clean.
TEST(TerminationTest, ASigtermStoresTheUnsavedEdit)
{
    QNTest::TempDir out;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QN_TERM_CHILD_OUT"), QString::fromStdString(out.Path().string()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DisplayLossTest.DISABLED_ChildEndedByTermination"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!output.contains("edited") && child.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("edited")) << output.toStdString() << child.readAllStandardError().toStdString();
    // Inside its main loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(60000);
    if (!ended)
        child.kill();
    output += child.readAllStandardOutput();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    const std::string altitude = "SELECT altitude FROM QNImage WHERE imageId = 1";
    EXPECT_EQ(Scalar(out / "catalogue.db", altitude), "1234.0");
    EXPECT_EQ(Scalar(out / "backup1.db", altitude), "1234.0");
    EXPECT_EQ(QNTest::ReadFile(out / QNProfileLock::FileName).rfind("clean", 0), 0u);
}

// The display connection breaking ends the program through exit(): the settings are saved,
// the catalogue backed up, and no window or box is shown on the way.
TEST_F(SessionEndTest, ADisplayThatGoesAwayGetsTheOrderlyExit)
{
    ASSERT_TRUE(Start());
    XercesConfigurationFile::Instance().SetString("DefaultFont", "Changed Face");
    QNSessionEnd::Install(app.get());
    QNSessionEnd::EndWithoutDisplay();

    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(Database::IsConnected());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    ASSERT_TRUE(fs::exists(File("backup1.db")));
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(File("backup1.db").string(), true), "");
    EXPECT_NE(Read("QNConfiguration.xml").find("Changed Face"), std::string::npos);
    EXPECT_FALSE(QNSessionEnd::DisplayGone());

    // Once: main's own exit, or a second call, finds nothing to do.
    QNSessionEnd::EndWithoutDisplay();
    QNSessionEnd::Uninstall();
    // The window left to the end of the process.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
