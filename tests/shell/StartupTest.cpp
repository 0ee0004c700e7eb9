// Start-up and shutdown against a temporary profile: critical files, recovery of the
// catalogue, backups at exit, the product-update prompt, first run and the data upgrade.

#include "ShellFixture.h"
#include "../support/HeldReader.h"
#include "../support/PageReadWatch.h"

#include "app/QNProfileLock.h"
#include "app/QNOpenedFiles.h"
#include "commands/QNWriteHold.h"
#include "text/LabelFormatter.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"
#include "model/exceptions/QNException.h"
#include "core/RemovalNote.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"
#include "firstrun/QNFirstRunWizard.h"
#include "frame/QNMainFrame.h"
#include "firstrun/QNStoragePage.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>
#include <QUrlQuery>

#include "database/ImageEntity.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QPainter>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <csignal>
#include <chrono>
#include <thread>
#include <sys/resource.h>
#include <fstream>
#include <functional>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

const char* const CriticalText = "Failed to load critical files. Application can not start.";
const char* const FatalText = "Fatal error during application initialization.";

std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }

// Runs the event loop until done holds or ten seconds passed.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

bool CanWrite()
{
    try {
        QN::SQLiteStatement::RunText(QN_SQL_SITE(16),
                                     "INSERT INTO QNGroup (name, description) VALUES ('w', '')");
        return true;
    } catch (const QNException&) {
        return false;
    }
}


class StartupTest : public ShellFixture {
protected:
    void Shell(const std::string& name, const std::string& sql)
    {
        ASSERT_EQ(std::system(("sqlite3 '" + File(name).string() + "' \"" + sql + "\"").c_str()),
                  0)
            << sql;
    }
    // A backup generation: a catalogue holding one group named after it.
    void MakeGeneration(const std::string& name, const std::string& marker)
    {
        fs::remove(File(name));
        QNTest::CreateCatalogue(File(name));
        Shell(name, "INSERT INTO QNGroup (name, description) VALUES ('" + marker + "', '');");
    }
    // Fills the catalogue and overwrites a page in the middle: it opens, its check fails.
    void DamagePages(const std::string& name)
    {
        Shell(name, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "2000) INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                    "hex(randomblob(40)) FROM n;");
        std::fstream f(File(name), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 5);
        const std::string junk(3000, '\x7f');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // The copies recoveries kept in the profile ("recovery-" ... ".db").
    int KeptCopies()
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(File("")))
            n += e.path().filename().string().rfind("recovery-", 0) == 0 ? 1 : 0;
        return n;
    }
    // The first group names of a catalogue file ("name;" each).
    std::string Groups(const std::string& name)
    {
        sqlite3* db = nullptr;
        std::string names;
        if (sqlite3_open_v2(File(name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT name FROM QNGroup ORDER BY groupId LIMIT 3",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) += std::string(values[0]) + ";";
                    return 0;
                },
                &names, nullptr);
        sqlite3_close_v2(db);
        return names;
    }

    // Another program holding an exclusive lock on a catalogue for the object's lifetime.
    class ExclusiveLock {
    public:
        explicit ExclusiveLock(const std::string& path)
        {
            EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        ~ExclusiveLock()
        {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(m_db);
        }

    private:
        sqlite3* m_db = nullptr;
    };
};

TEST_F(StartupTest, StartsShowsTheFrameAndExitsWithABackup)
{
    ASSERT_TRUE(Start()) << (prompts.empty() ? "" : prompts.front());
    EXPECT_TRUE(prompts.empty());
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_TRUE(app->GetMainFrame()->IsSavingPlacement());
    EXPECT_TRUE(Database::IsConnected());
    EXPECT_EQ(app->GetDefaultFont().pointSize(), 8);
    EXPECT_EQ(app->GetCaptionFont().pointSize(), 14);
    EXPECT_EQ(app->GetBoldCaptionFont().pointSize(), 12);
    EXPECT_TRUE(app->GetBoldCaptionFont().bold());
    EXPECT_TRUE(app->GetItalicFont().italic());
    EXPECT_EQ(app->GetDefaultFont().family().toStdString(),
              XercesConfigurationFile::Instance().GetString("DefaultFont"));
    EXPECT_FALSE(fs::exists(File("backup1.db")));

    Exit();
    EXPECT_FALSE(Database::IsConnected());
    ASSERT_TRUE(fs::exists(File("backup1.db")));
    EXPECT_EQ(SQLiteDatabase::CheckCatalogueFile(File("backup1.db").string(), true), "");
    EXPECT_FALSE(fs::exists(File("backup2.db")));
    EXPECT_TRUE(prompts.empty());

    // The second exit rotates: the first generation, once read in full behind the window,
    // moves to the second.
    const std::string first = Read("backup1.db");
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(WaitFor([] { return SQLiteDatabase::IsFirstGenerationChecked(); }));
    ASSERT_TRUE(CanWrite()); // an unchanged catalogue is not copied again
    Exit();
    EXPECT_EQ(Read("backup2.db"), first);
}

// A missing, malformed or invalid critical file ends the start with the fixed text, and no
// backup is made at the exit that follows.
TEST_F(StartupTest, UnreadableCriticalFileGivesTheFatalTexts)
{
    struct Case {
        const char* file;
        const char* from;  // nullptr: remove the file
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {"QNConfiguration.xml", nullptr, nullptr, CriticalText},
        {"QNUIStrings.xml", nullptr, nullptr, CriticalText},
        {"QNConfiguration.xml", "<Booleans>", "<Booleans", CriticalText},          // malformed
        {"QNConfiguration.xml", "<FirstRun>", "<Unknown>x</Unknown><FirstRun>", CriticalText},
        // An accelerator position beyond its text is not a QNException.
        {"QNUIStrings.xml", "Key=\"SearchConditionIs\" Value=\"is\"",
         "Key=\"SearchConditionIs\" Value=\"is\" AcceleratorPosition=\"99\"", FatalText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.from ? c.from : "removed"));
        const std::string saved = Read(c.file);
        if (c.from)
            Edit(c.file, c.from, c.to);
        else
            fs::remove(File(c.file));
        QNShellTest::ResetStores();
        prompts.clear();
        std::vector<QString> captions;
        onPrompt = [&](const QNPrompt::Request& r) { captions.push_back(r.caption); };

        EXPECT_FALSE(Start());
        onPrompt = {};
        ASSERT_EQ(prompts.size(), 1u);
        if (c.expected == FatalText) {
            EXPECT_EQ(prompts[0], c.expected);
        } else {
            // What is wrong and what to do lead, then the parser's first diagnostic and the
            // fixed text; the caption is the program's window title where a label file reads.
            EXPECT_EQ(prompts[0].rfind("The file ", 0), 0u) << prompts[0];
            EXPECT_NE(prompts[0].find(c.expected), std::string::npos) << prompts[0];
            EXPECT_NE(prompts[0].find(c.file), std::string::npos) << prompts[0];
            if (std::string(c.file) == "QNConfiguration.xml") {
                ASSERT_EQ(captions.size(), 1u);
                EXPECT_EQ(captions[0].toStdString(),
                          XercesLabelFile(File("QNUIStrings.xml").string(), "en").GetLabel("UITitleSprig"));
            }
            if (c.from) {
                EXPECT_NE(prompts[0].find(", line "), std::string::npos) << prompts[0];
            }
        }
        EXPECT_FALSE(Database::IsConnected());
        Exit();
        EXPECT_FALSE(fs::exists(File("backup1.db")));
        Write(c.file, saved);
    }
}

TEST_F(StartupTest, DamagedCatalogueRecoversFromTheFirstBackup)
{
    MakeGeneration("backup1.db", "first");
    Write("catalogue.db", "this is not a catalogue");
    answers = {QMessageBox::Yes};

    ASSERT_TRUE(Start()) << (prompts.empty() ? std::string() : prompts.back());
    ASSERT_EQ(prompts.size(), 1u);
    // The question, with what was found.
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u);
    EXPECT_GT(prompts[0].size(), Label("UIDialogRecoverDatabase").size());
    EXPECT_EQ(app->KeptCopy(), "recovery-20250615-120000.db");
    EXPECT_EQ(Read(app->KeptCopy()), "this is not a catalogue");
    EXPECT_EQ(Groups("catalogue.db"), "first;");
    EXPECT_TRUE(Database::IsConnected());
}

// Recovery takes the newest generation that verifies: a damaged first one is passed over
// without a second question.
TEST_F(StartupTest, SecondBackupIsTakenWhenTheFirstDoesNotVerify)
{
    Write("backup1.db", "damaged too");
    MakeGeneration("backup2.db", "second");
    Write("catalogue.db", "damaged");
    answers = {QMessageBox::Yes};

    ASSERT_TRUE(Start());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Read(app->KeptCopy()), "damaged"); // the file as found
    EXPECT_EQ(Groups("catalogue.db"), "second;");
    EXPECT_EQ(Read("backup1.db"), "damaged too");
}

TEST_F(StartupTest, NoGenerationThatVerifiesEndsTheStartWithoutTouchingAnything)
{
    Write("backup1.db", "first damaged");
    Write("backup2.db", "second damaged");
    Write("catalogue.db", "damaged");
    answers = {QMessageBox::Yes};

    EXPECT_FALSE(Start());
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u);
    // The failure says why each generation was refused.
    EXPECT_EQ(prompts[1].rfind(Label("UIDialogRecoverDatabaseFailed"), 0), 0u);
    EXPECT_NE(prompts[1].find("backup2.db"), std::string::npos) << prompts[1];
    EXPECT_EQ(Read(app->KeptCopy()), "damaged");
    EXPECT_NE(prompts[1].find(app->KeptCopy()), std::string::npos) << prompts[1];
    EXPECT_EQ(Read("catalogue.db"), "damaged");
    EXPECT_EQ(app->GetMainFrame(), nullptr);

    Exit();
    EXPECT_EQ(Read("backup1.db"), "first damaged");
    EXPECT_EQ(Read("backup2.db"), "second damaged");
}

// A catalogue damaged inside its pages opens; the check at start finds it and offers the
// recovery as for a damaged header.
TEST_F(StartupTest, CatalogueDamagedInsideItsPagesOffersRecovery)
{
    MakeGeneration("backup1.db", "first");
    DamagePages("catalogue.db");
    const std::string damaged = Read("catalogue.db");
    answers = {QMessageBox::Yes};

    ASSERT_TRUE(Start());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u);
    EXPECT_GT(prompts[0].size(), Label("UIDialogRecoverDatabase").size()); // what was found
    EXPECT_TRUE(Read(app->KeptCopy()) == damaged);
    EXPECT_EQ(Groups("catalogue.db"), "first;");
    EXPECT_TRUE(Database::IsConnected());
}

// A catalogue another program holds is in use, not damaged: the start ends with that
// message and touches neither the catalogue nor the backups.
TEST_F(StartupTest, CatalogueInUseEndsTheStartUntouched)
{
    MakeGeneration("backup1.db", "first");
    const std::string catalogue = Read("catalogue.db");
    const std::string backup = Read("backup1.db");
    SQLiteDatabase::SetBusyTimeout(100);
    {
        ExclusiveLock other(File("catalogue.db").string());
        answers = {QMessageBox::Yes}; // would restore, were it asked
        EXPECT_FALSE(Start());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].rfind(Label("UIDialogCatalogueInUse"), 0), 0u) << prompts[0];
        EXPECT_FALSE(Database::IsConnected());
        Exit();
    }
    SQLiteDatabase::SetBusyTimeout(5000);
    EXPECT_EQ(prompts.size(), 1u); // no backup failure at exit either: none was made
    EXPECT_EQ(KeptCopies(), 0);
    EXPECT_TRUE(Read("catalogue.db") == catalogue);
    EXPECT_TRUE(Read("backup1.db") == backup);
    EXPECT_FALSE(fs::exists(File("backup2.db")));
}

// A second program on the same profile that could not hand over to the first is refused at
// start with the message that the running program was not reached, and
// writes none of the profile's files at its exit; once the first has gone, a start works.
TEST_F(StartupTest, SecondProgramOnTheProfileIsRefused)
{
    const std::string configuration = Read("QNConfiguration.xml");
    {
        QNProfileLock first;
        ASSERT_EQ(first.Acquire(File(QNProfileLock::FileName).string()),
                  QNProfileLock::Result::Acquired);
        EXPECT_FALSE(Start());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], Label("UIDialogRunningNotReached"));
        EXPECT_FALSE(Database::IsConnected());
        XercesConfigurationFile::Instance().SetBool("MainWindowMaximized", true);
        Exit();
        EXPECT_TRUE(Read("QNConfiguration.xml") == configuration);
        EXPECT_FALSE(fs::exists(File("backup1.db")));
    }
    ASSERT_TRUE(Restart());
    // While this one runs, the profile is taken.
    QNProfileLock second;
    EXPECT_EQ(second.Acquire(File(QNProfileLock::FileName).string()),
              QNProfileLock::Result::HeldElsewhere);
    Exit();
    EXPECT_EQ(second.Acquire(File(QNProfileLock::FileName).string()),
              QNProfileLock::Result::Acquired);
}

// A backup that fails at exit is shown with its reason.
TEST_F(StartupTest, FailedBackupAtExitIsShownWithItsReason)
{
    ASSERT_TRUE(Start());
    XercesConfigurationFile::Instance().SetString("BackupPath1",
                                                  File("no/such/folder/b1.db").string());
    Exit();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogBackupFailed"), 0), 0u);
    EXPECT_NE(prompts[0].find("no/such/folder"), std::string::npos) << prompts[0];
}

TEST_F(StartupTest, DecliningRecoveryLeavesEverythingAsFound)
{
    Write("backup1.db", Read("catalogue.db"));
    const std::string backup = Read("backup1.db");
    Write("catalogue.db", "damaged");
    answers = {QMessageBox::No};

    EXPECT_FALSE(Start());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(KeptCopies(), 0);
    Exit();
    EXPECT_EQ(Read("catalogue.db"), "damaged");
    EXPECT_EQ(Read("backup1.db"), backup);
    EXPECT_FALSE(fs::exists(File("backup2.db")));
}

TEST_F(StartupTest, MissingCatalogueOffersRecoveryToo)
{
    fs::remove(File("catalogue.db"));
    answers = {QMessageBox::No};
    EXPECT_FALSE(Start());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u);
    EXPECT_NE(prompts[0].find("not found"), std::string::npos) << prompts[0];
}

// The clock stands at 2025-06-15.
TEST_F(StartupTest, ProductUpdatePageIsOpenedWhenTheLastCheckIsOldOrUnreadable)
{
    struct Case {
        const char* last;
        bool opens;
    };
    const Case cases[] = {
        {"", true},
        {"2025-06-01", false},  // 14 days
        {"2025-05-31", true},   // 15 days
        {"2024-12-31", true},
        {"2025-07-01", false},  // in the future
        {"2025-02-30", true},   // no such day
        {"15.06.2025", true},   // no date of this form
        {"2025-6-1", true},     // not ten characters
        {"yesterday!", true},
    };
    Edit("QNUser.xml", "<UpdateCheck>false</UpdateCheck>", "<UpdateCheck>true</UpdateCheck>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        XercesUserFile::Instance().SetString("LastUpdateDate", c.last);
        XercesUserFile::Instance().Save();
        QNShellTest::ResetStores();
        urls.clear();

        ASSERT_TRUE(Start());
        if (c.opens) {
            ASSERT_EQ(urls.size(), 1u);
            const QUrl url = urls[0];
            EXPECT_TRUE(url.path().endsWith("/update.php")) << url.toString().toStdString();
            const QUrlQuery q(url);
            EXPECT_EQ(q.queryItemValue("edition").toStdString(), "sprig");
            EXPECT_EQ(q.queryItemValue("version").toStdString(), "20");
            EXPECT_EQ(XercesUserFile::Instance().GetString("LastUpdateDate"), "2025-06-15");
        } else {
            EXPECT_TRUE(urls.empty());
            EXPECT_EQ(XercesUserFile::Instance().GetString("LastUpdateDate"), c.last);
        }
        Exit();
        // The date reaches the file at exit.
        EXPECT_NE(Read("QNUser.xml").find(c.opens ? "2025-06-15" : c.last), std::string::npos);
    }
}

TEST_F(StartupTest, MissingLastUpdateDateCountsAsOld)
{
    Edit("QNUser.xml", "<UpdateCheck>false</UpdateCheck>", "<UpdateCheck>true</UpdateCheck>");
    Edit("QNUser.xml", "<LastUpdateDate/>", "");
    ASSERT_TRUE(Start());
    EXPECT_EQ(urls.size(), 1u);
    // The key cannot be set in a file without it: that is reported, the start goes on.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("LastUpdateDate"), std::string::npos) << prompts[0];
    EXPECT_TRUE(Database::IsConnected());
}

TEST_F(StartupTest, UpdateCheckFollowsTheIntervalOfTheSettings)
{
    struct Case {
        const char* interval;
        const char* last;
        bool opens;
    };
    const Case cases[] = {
        {"30", "2025-05-17", false},  // 29 days
        {"30", "2025-05-16", true},   // 30 days
        {"50", "2025-05-01", false},  // 45 days
        {"20", "2025-05-31", true},   // not offered: 15 days
    };
    Edit("QNUser.xml", "<UpdateCheck>false</UpdateCheck>", "<UpdateCheck>true</UpdateCheck>");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " " + c.last);
        XercesUserFile::Instance().SetInt("UpdateCheckInterval", std::stoi(c.interval));
        XercesUserFile::Instance().SetString("LastUpdateDate", c.last);
        XercesUserFile::Instance().Save();
        QNShellTest::ResetStores();
        urls.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(urls.size(), c.opens ? 1u : 0u);
        Exit();
    }
}

// The shipped profile has the check off (its address is a placeholder): no browser opens.
TEST_F(StartupTest, UpdateCheckSwitchedOffOpensNothing)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(urls.empty());
}

TEST_F(StartupTest, FirstRunFlagIsClearedOnlyByAFinishedWizard)
{
    Edit("QNConfiguration.xml", "<FirstRun>false</FirstRun>", "<FirstRun>true</FirstRun>");
    int runs = 0;
    QNApplication::SetFirstRunWizardRunner([&](QNMainFrame* frame) {
        ++runs;
        EXPECT_NE(frame, nullptr);
        EXPECT_FALSE(frame->IsSavingPlacement());  // the first-run placement is never stored
        return false;                              // cancelled
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("FirstRun"));
    const Rectangle stored = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    EXPECT_EQ(stored.GetX1(), 80);
    EXPECT_EQ(stored.GetY2(), 860);

    QNApplication::SetFirstRunWizardRunner([&](QNMainFrame*) {
        ++runs;
        return true;  // finished
    });
    ASSERT_TRUE(Restart());
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("FirstRun"));
    Exit();
    EXPECT_NE(Read("QNConfiguration.xml").find("<FirstRun>false</FirstRun>"), std::string::npos);
}

// The real wizard runs modally over the main window; a timer answers it: first it is ended
// without Finish, then finished with a collection folder in the profile.
TEST_F(StartupTest, FirstRunWizardRunsOverTheMainWindow)
{
    Edit("QNConfiguration.xml", "<FirstRun>false</FirstRun>", "<FirstRun>true</FirstRun>");
    const std::string folder = (fs::current_path() / "Collection").string();
    bool finish = false;
    int seen = 0;
    // Polls until the wizard is up (a bounded number of times), then answers it.
    std::function<void(int)> answer = [&](int triesLeft) {
        auto* wizard = qobject_cast<QNFirstRunWizard*>(QApplication::activeModalWidget());
        if (!wizard) {
            if (triesLeft > 0)
                QTimer::singleShot(10, [&, triesLeft] { answer(triesLeft - 1); });
            return;
        }
        ++seen;
        EXPECT_EQ(wizard->parentWidget(), app->GetMainFrame());
        if (!finish) {
            wizard->reject();
            return;
        }
        wizard->GetStoragePage()->GetFolderEdit()->setText(QString::fromStdString(folder));
        wizard->next();
        wizard->next();
        wizard->next();
        wizard->button(QWizard::FinishButton)->click();
        if (wizard->isVisible())
            wizard->reject();  // never left open
    };
    QTimer::singleShot(0, [&] { answer(500); });
    ASSERT_TRUE(Start());
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("FirstRun"));

    finish = true;
    QTimer::singleShot(0, [&] { answer(500); });
    ASSERT_TRUE(Restart());
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("FirstRun"));
    EXPECT_EQ(XercesConfigurationFile::Instance().GetString("RepositoryPath"), folder);
}

TEST_F(StartupTest, DataUpgradeAddsLatinAndTheNonNationalCountryOnce)
{
    ASSERT_EQ(Read("QNDataElements.xml").find("Locale=\"la\""), std::string::npos);
    ASSERT_TRUE(Start());
    EXPECT_EQ(DebugLines("Adding language latin"), 1);
    EXPECT_EQ(DebugLines("Adding country non-national"), 1);
    XercesDataElementManager& m = XercesDataElementManager::Instance();
    EXPECT_EQ(m.LanguageByLocale("la")->GetDBCode(), 142);
    EXPECT_FALSE(m.LanguageByLocale("la")->IsActive());
    EXPECT_EQ(m.CountryByIso("--")->GetDBCode(), 240);

    // Written at once, as the last entries of their sections.
    const std::string text = Read("QNDataElements.xml");
    const auto latin = text.find("Locale=\"la\"");
    ASSERT_NE(latin, std::string::npos);
    EXPECT_EQ(text.find("<Language ", latin), std::string::npos);
    EXPECT_LT(latin, text.find("</Languages>"));
    const auto none = text.find("ISO=\"--\"");
    ASSERT_NE(none, std::string::npos);
    EXPECT_EQ(text.find("<Country ", none), std::string::npos);
    EXPECT_NE(text.find("DBCode=\"142\" Locale=\"la\" UISupport=\"false\""), std::string::npos) << "attributes";

    Exit();
    const std::string afterFirst = Read("QNDataElements.xml");
    const auto writtenAt = fs::last_write_time(File("QNDataElements.xml"));
    ASSERT_TRUE(Restart());
    EXPECT_EQ(DebugLines("Adding"), 0);
    Exit();
    EXPECT_EQ(Read("QNDataElements.xml"), afterFirst);
    EXPECT_EQ(fs::last_write_time(File("QNDataElements.xml")), writtenAt);
}

TEST_F(StartupTest, LatinIsNotAddedWhenItsCodeIsTakenAndIsTriedAgainNextTime)
{
    // Another language has code 142.
    Edit("QNDataElements.xml", "DBCode=\"1\" Locale=\"aa\"", "DBCode=\"142\" Locale=\"aa\"");

    ASSERT_TRUE(Start());
    EXPECT_EQ(DebugLines("Adding language latin"), 1);
    EXPECT_EQ(XercesDataElementManager::Instance().LanguageByLocale("la")->GetLocale(), "xx");
    ASSERT_TRUE(Restart());
    EXPECT_EQ(DebugLines("Adding language latin"), 1);
    EXPECT_EQ(DebugLines("Adding country non-national"), 0);
}

TEST_F(StartupTest, DataUpgradeWriteFailureIsReportedAndTheStartGoesOn)
{
    // Loaded before the start; then, while the start runs, its file becomes a folder that the
    // new entries cannot be written over.
    Edit("QNUser.xml", "<UpdateCheck>false</UpdateCheck>", "<UpdateCheck>true</UpdateCheck>");
    XercesDataElementManager::Instance();
    onUrl = [this] {
        fs::remove(File("QNDataElements.xml"));
        fs::create_directories(File("QNDataElements.xml") / "blocked");
    };
    ASSERT_TRUE(Start());
    ASSERT_EQ(urls.size(), 1u);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("XercesDataElementManager"), std::string::npos) << prompts[0];
    EXPECT_TRUE(Database::IsConnected());
    EXPECT_NE(app->GetMainFrame(), nullptr);
}

TEST_F(StartupTest, SplashIsShownOverTheFrame)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(QNSplashWnd::Current(), nullptr);
    EXPECT_EQ(QNSplashWnd::Current()->size(), QSize(400, 325));
}

} // namespace

namespace {

// Overwrites bytes inside a page of a file in place and gives the file back its change time,
// as damage from outside the program would look to a start that trusts an unchanged file.
void DamageInPlace(const fs::path& path, bool keepTime)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 5);
        const std::string junk(3000, '\x7f');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    if (keepTime) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
}

} // namespace

// The start reads the whole catalogue for damage only where that can find something new: after
// a run that did not end cleanly (the profile lock's file holds its process id), or when the
// file changed since its clean end. A clean end checked the catalogue's copy at its backup.
TEST_F(StartupTest, TheFullCheckRunsAfterAnEndThatWasNotCleanOrAChangedFile)
{
    Shell("catalogue.db", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                          "2000) INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                          "hex(randomblob(40)) FROM n;");
    struct Case {
        const char* what;
        const char* lockText; // null: as the clean end left it
        bool keepTime;
        bool checked;
    };
    const Case cases[] = {
        {"clean end, file unchanged", nullptr, true, false},
        {"clean end, file changed", nullptr, false, true},
        {"killed run", "4242\n", true, true},
        {"first start", "", true, true},
    };
    const std::string good = Read("catalogue.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("catalogue.db", good);
        fs::remove(File("backup1.db"));
        fs::remove(File("backup2.db"));
        ASSERT_TRUE(Restart());
        Exit();
        ASSERT_TRUE(prompts.empty()) << prompts.front();
        EXPECT_EQ(Read(QNProfileLock::FileName).rfind(QNProfileLock::CleanEndPrefix, 0), 0u);
        if (c.lockText)
            Write(QNProfileLock::FileName, c.lockText);
        DamageInPlace(File("catalogue.db"), c.keepTime);
        answers = {QMessageBox::No};
        EXPECT_EQ(Restart(), !c.checked);
        if (c.checked) {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u);
        } else {
            EXPECT_TRUE(prompts.empty());
            // Its exit finds the damage in the backup's copy: the backups stay, the next start
            // checks in full.
            Exit();
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].rfind(Label("UIDialogBackupFailed"), 0), 0u);
            answers = {QMessageBox::No};
            EXPECT_FALSE(Restart());
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u);
        }
        Exit();
    }
}

// The catalogue's journals go with the kept copy: SQLite would roll them into the restored file.
// Journals of an earlier kept copy go first. (The catalogue is missing here: a damaged one
// that SQLite opens would consume a journal it cannot use before the recovery is asked.)
TEST_F(StartupTest, RecoveryKeepsTheCataloguesJournalsWithTheKeptCopy)
{
    MakeGeneration("backup1.db", "first");
    fs::remove(File("catalogue.db"));
    Write("catalogue.db-journal", "its journal");
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(Start()) << (prompts.empty() ? std::string() : prompts.back());
    // No file to keep: its journal goes beside the name a damaged file would have had.
    EXPECT_EQ(Read("catalogue.db.damaged-journal"), "its journal");
    EXPECT_FALSE(fs::exists(File("catalogue.db-journal")));
    EXPECT_EQ(Groups("catalogue.db"), "first;");
}

// After a recovery the repository holds files of pictures that the restored backup does not
// know. They move aside (new entries get their ids again) and the program offers to import
// them; the import takes them in and the set-aside folder goes. Declined, they stay there.
TEST_F(StartupTest, RecoveryOffersToImportThePicturesTheBackupDoesNotKnow)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        Exit();
        fs::remove_all(File("repository"));
        fs::create_directories(File("repository"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/image1.png").string()), "PNG"));
        ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/image2_preview.jpg").string()), "JPEG"));
        Write("repository/notes.txt", "not the program's");
        MakeGeneration("backup1.db", "first");
        Write("catalogue.db", "damaged");
        answers = {QMessageBox::Yes, accept ? QMessageBox::Yes : QMessageBox::No};
        ASSERT_TRUE(Restart());
        ASSERT_GE(prompts.size(), 2u);
        EXPECT_EQ(prompts[1].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[1];
        EXPECT_NE(prompts[1].find("image1.png"), std::string::npos);
        EXPECT_EQ(prompts[1].find("image2_preview.jpg"), std::string::npos); // no picture of its own
        EXPECT_EQ(Read("repository/notes.txt"), "not the program's");
        std::vector<std::string> folders;
        for (const auto& e : fs::directory_iterator(File("repository")))
            if (e.is_directory() && e.path().filename().string().rfind("recovered-", 0) == 0)
                folders.push_back(e.path().filename().string());
        std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
        entity->Load(1);
        if (accept) {
            EXPECT_TRUE(folders.empty());
            EXPECT_EQ(entity->GetImageId(), 1);
            ASSERT_TRUE(fs::exists(File("repository/image1.png")));
            EXPECT_EQ(QImage(QString::fromStdString(File("repository/image1.png").string())).size(), QSize(40, 30));
        } else {
            ASSERT_EQ(folders.size(), 1u);
            EXPECT_TRUE(fs::exists(File("repository/" + folders[0] + "/image1.png")));
            EXPECT_TRUE(fs::exists(File("repository/" + folders[0] + "/image2_preview.jpg")));
            EXPECT_FALSE(fs::exists(File("repository/image1.png")));
            EXPECT_NE(entity->GetImageId(), 1);
        }
    }
}

// What a killed run left under the program's own names goes at the next start, once the
// profile is locked; files that only resemble those names stay.
TEST_F(StartupTest, TheStartRemovesWhatAKilledRunLeft)
{
    fs::create_directories(File("repository"));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const fs::path temp = QDir::tempPath().toStdString();
    const fs::path extraction = temp / ("qnimport-" + std::to_string(child) + "-XyZ123");
    fs::create_directories(extraction);
    QNTest::WriteFile(extraction / "entry.jpg", "entry");
    const std::vector<std::string> gone = {".backup1.db.new-77-1234", ".backup2.db.new-77-99",
                                           ".catalogue.db.new-78-5", "repository/image4.jpg.copying"};
    const std::vector<std::string> stay = {".backup1.db.new-me", "repository/image4.jpg.copy",
                                           "repository/holiday.jpg.copying"};
    for (const std::string& name : gone)
        Write(name, "left");
    for (const std::string& name : stay)
        Write(name, "kept");
    // And what the leftover note of a killed export names.
    fs::create_directories(File("out"));
    Write("out/7.jpg.exporting", "half a copy");
    Write(QNApplication::LeftoverJournalName, "T\t" + File("out/7.jpg.exporting").string() + "\n");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(fs::exists(File("out/7.jpg.exporting")));
    EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "");
    for (const std::string& name : gone)
        EXPECT_FALSE(fs::exists(File(name))) << name;
    for (const std::string& name : stay)
        EXPECT_TRUE(fs::exists(File(name))) << name;
    EXPECT_FALSE(fs::exists(extraction));

    // The services' note of files removed after a commit (deleted pictures) goes into the
    // same journal from now on, and is emptied when settled.
    const std::string deleted = File("repository/image9.jpg").string();
    RemovalNote::Note(deleted);
    EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "R\t" + deleted + "\n");
    RemovalNote::Settled();
    EXPECT_EQ(Read(QNApplication::LeftoverJournalName), "");
}

// The full check shows a splash with a progress line before the main window exists, and the
// splash is gone before the window is shown.
TEST_F(StartupTest, TheFullCheckShowsItsProgressOnASplash)
{
    std::string seen;
    QTimer::singleShot(0, [&] {
        if (QNSplashWnd* splash = QNSplashWnd::Current())
            seen = splash->IsProgress() ? splash->ProgressText().toStdString() : "another splash";
    });
    ASSERT_TRUE(Start()); // no lock file yet: the check runs
    EXPECT_EQ(seen, Label("UISplashCheckingCatalogue"));
    EXPECT_TRUE(QNSplashWnd::Current() == nullptr || !QNSplashWnd::Current()->IsProgress());
}


// Two recoveries in the same second keep two copies: an earlier kept copy is never replaced.
TEST_F(StartupTest, EveryRecoveryKeepsItsOwnCopy)
{
    for (const char* found : {"first damage", "second damage"}) {
        SCOPED_TRACE(found);
        MakeGeneration("backup1.db", "first");
        Write("catalogue.db", found);
        answers = {QMessageBox::Yes};
        ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
        EXPECT_EQ(Read(app->KeptCopy()), found);
        Exit();
    }
    EXPECT_EQ(Read("recovery-20250615-120000.db"), "first damage");
    EXPECT_EQ(Read("recovery-20250615-120000-2.db"), "second damage");
}

// No copy of the damaged file, no restore: the file may hold the only copy of recent work.
TEST_F(StartupTest, NoRestoreOverAFileWhoseCopyCouldNotBeKept)
{
    MakeGeneration("backup1.db", "first");
    const std::string damaged(200 * 1024, 'x');
    Write("catalogue.db", damaged);
    answers = {QMessageBox::Yes};
    {
        // A full disk: files of this process grow no further than 64 KB.
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_FALSE(Start());
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
    }
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].rfind(Label("UIDialogRecoveryCopyFailed"), 0), 0u) << prompts[1];
    EXPECT_NE(prompts[1].find("File too large"), std::string::npos) << prompts[1];
    EXPECT_TRUE(Read("catalogue.db") == damaged);
    EXPECT_EQ(KeptCopies(), 0);
    for (const auto& e : fs::directory_iterator(File("")))
        EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
    Exit();
    EXPECT_EQ(Groups("backup1.db"), "first;");
}

// A recovery killed after the restore, before the files the restored catalogue does not know
// were set aside: its note makes the next start do that step.
TEST_F(StartupTest, ARecoveryKilledBeforeItsLastStepIsFinishedAtTheNextStart)
{
    fs::create_directories(File("repository"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/image7.png").string()), "PNG"));
    Write(QNApplication::RecoveryNoteName, "recovery-20250615-110000.db\n");
    answers = {QMessageBox::No}; // not imported now
    ASSERT_TRUE(Start());
    EXPECT_FALSE(fs::exists(File("repository/image7.png")));
    EXPECT_FALSE(fs::exists(File(QNApplication::RecoveryNoteName)));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[0];
    // Without the note, a start after a clean end leaves the repository as it is (an import
    // that meets such a file sets it aside); a start after a run that died sets aside what no
    // entry owns, and offers it.
    Write("repository/image8.png", "");
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(fs::exists(File("repository/image8.png")));
    Exit();
    Write(QNProfileLock::FileName, "4242\n");
    prompts.clear();
    answers = {QMessageBox::No};
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(fs::exists(File("repository/image8.png")));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("image8.png"), std::string::npos) << prompts[0];
}

// After a restore each repository file is matched to its entry by what it is: a file under
// the name of an entry whose id a later picture got again is set aside and offered, and the
// entry keeps its data and is named in the offer. The entry's own file stays.
TEST_F(StartupTest, AfterARestoreAFileUnderAnEntrysNameThatIsAnotherPictureIsSetAside)
{
    fs::create_directories(File("repository"));
    QImage own(40, 30, QImage::Format_RGB32);
    own.fill(Qt::darkRed);
    ASSERT_TRUE(own.save(QString::fromStdString(File("repository/image1.png").string()), "PNG"));
    QImage later(60, 20, QImage::Format_RGB32);
    later.fill(Qt::darkBlue);
    ASSERT_TRUE(later.save(QString::fromStdString(File("repository/image2.png").string()), "PNG"));
    MakeGeneration("backup1.db", "first");
    const auto size = fs::file_size(File("repository/image1.png"));
    Shell("backup1.db", "INSERT INTO QNImage (imageId, formatId, width, height, fileSize, priorFileName) VALUES "
                        "(1, 2, 40, 30, " + std::to_string(size) + ", 'own.png'), "
                        "(2, 2, 45, 35, 999, 'deleted after the backup.png');");
    Write("catalogue.db", "damaged");
    answers = {QMessageBox::Yes, QMessageBox::No};
    ASSERT_TRUE(Start()) << (prompts.empty() ? std::string() : prompts.back());
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[1];
    EXPECT_NE(prompts[1].find("image2.png"), std::string::npos) << prompts[1];
    EXPECT_EQ(prompts[1].find("image1.png"), std::string::npos) << prompts[1];
    const std::string others = Label("UIDialogRecoveredFilesOthers");
    EXPECT_NE(prompts[1].find(others.substr(0, others.find('%'))), std::string::npos) << prompts[1];
    EXPECT_TRUE(fs::exists(File("repository/image1.png")));
    EXPECT_FALSE(fs::exists(File("repository/image2.png")));
    EXPECT_FALSE(fs::exists(File(std::string("repository/") + RepositorySetAside::NoteName)));
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    entity->Load(2);
    EXPECT_EQ(entity->GetImageId(), 2);
    EXPECT_EQ(entity->GetPriorFileName(), "deleted after the backup.png");
}

// A file under an entry's name that nothing tells from another picture (the entry has no
// hashes; the file has the entry's dimensions but another size) stays with its entry after a
// restore, and the box names the entry.
TEST_F(StartupTest, AfterARestoreAFileThatCannotBeToldStaysAndItsEntryIsNamed)
{
    fs::create_directories(File("repository"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/image1.png").string()), "PNG"));
    MakeGeneration("backup1.db", "first");
    Shell("backup1.db", "INSERT INTO QNImage (imageId, formatId, width, height, fileSize, priorFileName) VALUES "
                        "(1, 2, 40, 30, 999, 'own.png');");
    Write("catalogue.db", "damaged");
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(Start()) << (prompts.empty() ? std::string() : prompts.back());
    ASSERT_EQ(prompts.size(), 2u);
    const std::string doubtful = Label("UIDialogRecoveredFilesDoubtful");
    EXPECT_EQ(prompts[1].rfind(doubtful.substr(0, doubtful.find('%')), 0), 0u) << prompts[1];
    EXPECT_NE(prompts[1].find(": 1."), std::string::npos) << prompts[1];
    EXPECT_TRUE(fs::exists(File("repository/image1.png")));
    EXPECT_FALSE(fs::exists(File(std::string("repository/") + RepositorySetAside::NoteName)));
    // Answered: the next start says nothing more.
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(prompts.empty()) << prompts.front();
}

namespace {

// Scenes of coloured discs of one size, a different one for each seed.
QImage Scene(int seed)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(256)));
        painter.drawEllipse(QPoint(random.bounded(64), random.bounded(48)), random.bounded(16) + 3,
                            random.bounded(12) + 3);
    }
    return image;
}

long NewestEntry()
{
    long id = -1;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT MAX(imageId) FROM QNImage",
                                 [&](const QN::SQLiteRow& row) { id = row.Long(0); });
    return id;
}

} // namespace

// What a catalogue put back without the program's restore shows: a run that imported "first"
// (an uncompressed scan) and ended cleanly, then a run that deleted it and imported "other" of
// the same size, which got its id. The catalogue of the first run is then put back.
class PutBackStartupTest : public StartupTest {
protected:
    void TwoRuns(const std::function<void()>& beforeSecondExit = {})
    {
        Edit("QNConfiguration.xml", "<ConvertBMP>image/png</ConvertBMP>", "<ConvertBMP>Not set</ConvertBMP>");
        fs::create_directories(File("repository"));
        fs::create_directories(File("in"));
        ASSERT_TRUE(Scene(1).save(QString::fromStdString(File("in/first.bmp").string())));
        ASSERT_TRUE(Scene(2).save(QString::fromStdString(File("in/other.bmp").string())));
        ASSERT_EQ(fs::file_size(File("in/first.bmp")), fs::file_size(File("in/other.bmp")));
        ASSERT_TRUE(Start());
        {
            QNImportEngine engine(app->GetMainFrame());
            ASSERT_TRUE(engine.RunFileImport({QString::fromStdString(File("in/first.bmp").string())}));
        }
        first = NewestEntry();
        Exit();
        ASSERT_TRUE(Restart());
        ImageManager::Instance().GetImageById(first);
        ImageManager::Instance().DeleteImage(first, false);
        {
            QNImportEngine engine(app->GetMainFrame());
            ASSERT_TRUE(engine.RunFileImport({QString::fromStdString(File("in/other.bmp").string())}));
        }
        ASSERT_EQ(NewestEntry(), first);
        ASSERT_TRUE(fs::exists(File("repository/image" + std::to_string(first) + ".bmp")));
        if (beforeSecondExit)
            beforeSecondExit();
        Exit();
    }
    // The start after the catalogue was put back sets the other picture's file aside and names
    // the entry, which keeps its descriptions.
    void ExpectTheOtherPictureSetAside()
    {
        answers = {QMessageBox::No};
        ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
        const std::string name = "image" + std::to_string(first) + ".bmp";
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[0];
        EXPECT_NE(prompts[0].find(name), std::string::npos) << prompts[0];
        const std::string others = Label("UIDialogRecoveredFilesOthers");
        EXPECT_NE(prompts[0].find(others.substr(0, others.find('%'))), std::string::npos) << prompts[0];
        EXPECT_FALSE(fs::exists(File("repository/" + name)));
        std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
        entity->Load(first);
        EXPECT_EQ(entity->GetPriorFileName(), "first.bmp");
    }
    long first = -1;
};

// The user undoes the delete by copying the older backup generation over the catalogue.
TEST_F(PutBackStartupTest, AnOlderGenerationCopiedOverTheCatalogueByHandHasItsFilesMatched)
{
    TwoRuns();
    fs::copy_file(File("backup2.db"), File("catalogue.db"), fs::copy_options::overwrite_existing);
    ExpectTheOtherPictureSetAside();
}

class PutBackWriteAheadTest : public PutBackStartupTest {
protected:
    void SetUp() override
    {
        PutBackStartupTest::SetUp();
        SQLiteDatabase::SetWriteAheadLog(true);
    }
    void TearDown() override
    {
        PutBackStartupTest::TearDown();
        SQLiteDatabase::SetWriteAheadLog(false);
    }
};

// The profile was copied without the catalogue's log while the second run was going (and that
// run died): the copy's catalogue is the first run's.
TEST_F(PutBackWriteAheadTest, AProfileCopiedWithoutItsLogHasItsFilesMatched)
{
    TwoRuns([this] {
        // Copied by another process, as a user's copy would be: no descriptor of this one
        // touches the live catalogue.
        ASSERT_TRUE(fs::exists(File("catalogue.db-wal")));
        const std::string copy = "cp '" + File("catalogue.db").string() + "' '" + File("copied.db").string() + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    });
    fs::copy_file(File("copied.db"), File("catalogue.db"), fs::copy_options::overwrite_existing);
    fs::remove(File("catalogue.db-wal"));
    fs::remove(File("catalogue.db-shm"));
    Write(QNProfileLock::FileName, "4242\n");
    ExpectTheOtherPictureSetAside();
}

// Repository files that no entry owns (a profile copied without the catalogue's journal) are
// set aside at a start without a restore too; a set-aside cut short by a kill goes on into its folder
// and offers what was moved before the kill as well. Taken in, they leave the folder.
TEST_F(StartupTest, AnySetAsideIsOfferedAlsoAfterAKillInTheMiddle)
{
    fs::create_directories(File("repository/recovered-20250101-101010"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/recovered-20250101-101010/image4.png").string()), "PNG"));
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/image5.png").string()), "PNG"));
    Write(std::string("repository/") + RepositorySetAside::NoteName, "folder recovered-20250101-101010\n");
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(Start()) << (prompts.empty() ? std::string() : prompts.back());
    ASSERT_GE(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[0];
    EXPECT_NE(prompts[0].find("image4.png"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("image5.png"), std::string::npos) << prompts[0];
    EXPECT_FALSE(fs::exists(File("repository/recovered-20250101-101010")));
    EXPECT_FALSE(fs::exists(File(std::string("repository/") + RepositorySetAside::NoteName)));
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    EXPECT_EQ(entity->CountAll(), 2);
}

// The XML stores' temporaries that a kill during a save left go at the next start; files that
// only look like them stay.
TEST_F(StartupTest, TheStartRemovesTheTemporariesOfAnXmlSaveThatWasKilled)
{
    Write(".QNConfiguration.xml.aB3dE9", "half a save");
    Write(".QNUser.xml.000000", "half a save");
    Write(".notes.txt.aB3dE9", "kept");
    Write(".Missing.xml.aB3dE9", "kept");
    Write(".QNUser.xml.toolong1", "kept");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(fs::exists(File(".QNConfiguration.xml.aB3dE9")));
    EXPECT_FALSE(fs::exists(File(".QNUser.xml.000000")));
    EXPECT_TRUE(fs::exists(File(".notes.txt.aB3dE9")));
    EXPECT_TRUE(fs::exists(File(".Missing.xml.aB3dE9")));
    EXPECT_TRUE(fs::exists(File(".QNUser.xml.toolong1")));
}

// The settings reach their files before the exit backup: when the backup then fails (or the
// run is killed during it), they are saved already. A file that cannot be saved is told with
// its own title, the file and the reason.
TEST_F(StartupTest, SettingsAreSavedBeforeTheExitBackupAndFailuresSayWhy)
{
    ASSERT_TRUE(Start());
    XercesUserFile::Instance().SetString("LastUpdateDate", "2020-01-02");
    XercesConfigurationFile::Instance().SetString("BackupPath1", File("no/folder/b1.db").string());
    ASSERT_TRUE(CanWrite()); // a change: the exit makes a backup
    std::string savedAtBackupFailure;
    onPrompt = [&](const QNPrompt::Request&) { savedAtBackupFailure = Read("QNUser.xml"); };
    Exit();
    onPrompt = {};
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogBackupFailed"), 0), 0u);
    EXPECT_NE(savedAtBackupFailure.find("2020-01-02"), std::string::npos);

    // The user file cannot be replaced (a folder took its name).
    ASSERT_TRUE(Restart());
    const std::string user = Read("QNUser.xml");
    fs::remove(File("QNUser.xml"));
    fs::create_directories(File("QNUser.xml"));
    std::vector<QString> captions;
    onPrompt = [&](const QNPrompt::Request& r) { captions.push_back(r.caption); };
    Exit();
    onPrompt = {};
    fs::remove(File("QNUser.xml"));
    Write("QNUser.xml", user);
    ASSERT_GE(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogSettingsNotSaved"), 0), 0u) << prompts[0];
    EXPECT_NE(prompts[0].find("QNUser.xml"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("Is a directory"), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[0].find("Unknown exception"), std::string::npos) << prompts[0];
    EXPECT_EQ(captions.at(0).toStdString(), Label("UIDialogSettingsNotSavedCaption"));
}

// An exit whose catalogue is unchanged since its last backup makes no copy: the newest
// generation is that file, byte for byte. A file changed behind the program's back with its
// stamp kept is copied and read in full.
TEST_F(StartupTest, AnUnchangedCatalogueIsNotCopiedAgain)
{
    ASSERT_TRUE(Start());
    Exit();
    const auto first = fs::last_write_time(File("backup1.db"));
    EXPECT_FALSE(fs::exists(File("backup2.db")));
    ASSERT_TRUE(Restart());
    Exit();
    EXPECT_EQ(fs::last_write_time(File("backup1.db")), first);
    EXPECT_FALSE(fs::exists(File("backup2.db")));
    EXPECT_EQ(DebugLines("unchanged since its last backup"), 1);
    // A change makes the next exit copy again; the newest generation, read in full behind
    // the window, moves on.
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(WaitFor([] { return SQLiteDatabase::IsFirstGenerationChecked(); }));
    ASSERT_TRUE(CanWrite());
    Exit();
    EXPECT_TRUE(fs::exists(File("backup2.db")));
    EXPECT_TRUE(Read("backup1.db") == Read("catalogue.db"));
}

// A start while an earlier run of the profile makes its exit backup waits for it with a word
// on the splash instead of refusing.
TEST_F(StartupTest, AStartDuringAnExitWaitsForIt)
{
    auto earlier = std::make_unique<QNProfileLock>();
    ASSERT_EQ(earlier->Acquire(File(QNProfileLock::FileName).string()), QNProfileLock::Result::Acquired);
    ASSERT_TRUE(earlier->RecordExiting());
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        earlier->RecordCleanEnd("whatever");
        // A process lets go of the lock a moment after its clean end is written.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        earlier->Release();
    });
    std::string seen;
    QTimer::singleShot(100, [&] {
        if (QNSplashWnd* splash = QNSplashWnd::Current())
            seen = splash->IsProgress() ? splash->ProgressText().toStdString() : "another splash";
    });
    const bool started = Start();
    ending.join();
    ASSERT_TRUE(started) << (prompts.empty() ? std::string() : prompts.back());
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(seen.rfind(Label("UISplashWaitingForExit"), 0), 0u) << seen;
}

// A large catalogue after an end that was not clean: the main window comes first, the check
// runs behind it (the status bar says so) and the catalogue refuses writes until it passed;
// then the start's remaining steps run and writes work, the look at the repository's files
// running meanwhile.
TEST_F(StartupTest, ALargeCatalogueIsCheckedBehindTheWindow)
{
    Shell("catalogue.db", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                          "3000) INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                          "hex(randomblob(40)) FROM n;");
    QNApplication::SetBackgroundCheckFrom(0);
    ASSERT_TRUE(Start()); // no clean end recorded: the check is needed
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    if (app->IsCheckingCatalogue()) {
        EXPECT_EQ(app->GetMainFrame()->StatusText().toStdString(), Label("UIStatusCheckingCatalogue"));
        EXPECT_FALSE(CanWrite());
    }
    // Then the look at the repository's files, behind the window too: writes go from the
    // moment the check has passed.
    EXPECT_TRUE(WaitFor([&] { return !app->IsCheckingCatalogue(); }));
    EXPECT_FALSE(QNWriteHold::IsHeld());
    EXPECT_TRUE(CanWrite());
    EXPECT_TRUE(WaitFor([&] { return !app->IsLookingAtRepository(); }));
    EXPECT_TRUE(CanWrite());
    EXPECT_FALSE(QNWriteHold::IsHeld());
    EXPECT_EQ(app->GetMainFrame()->StatusText().toStdString(), "");
    EXPECT_TRUE(SQLiteDatabase::IsLiveFileChecked());
    // The newest backup is read behind the window too.
    Exit();
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(WaitFor([] { return SQLiteDatabase::IsFirstGenerationChecked(); }));
    QNApplication::SetBackgroundCheckFrom(64ull << 20);
}

// Holds the check behind the window in the middle of its walk over the catalogue's pages (the
// reads of read-only connections on any thread but the window's) until release says so, and
// counts what it read after.
class CheckInTheWay {
public:
    explicit CheckInTheWay(std::function<bool()> release)
        : m_release(std::move(release)), m_window(std::this_thread::get_id()),
          m_watch([this](long) {
              if (std::this_thread::get_id() == m_window)
                  return;
              if (++m_checkReads == 50) {
                  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                  while (!m_release() && std::chrono::steady_clock::now() < deadline)
                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  m_released = m_release();
                  m_releasedAt = m_checkReads.load();
              } else if (m_releasedAt > 0) {
                  // Slow enough that the stop is seen before the walk could end by itself.
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }, true)
    {
    }
    bool Reached() const { return m_checkReads >= 50; }
    bool Released() const { return m_released; }
    long ReadsAfterRelease() const { return m_releasedAt > 0 ? m_checkReads - m_releasedAt : -1; }

private:
    std::function<bool()> m_release;
    std::thread::id m_window;
    std::atomic<long> m_checkReads{0};
    std::atomic<long> m_releasedAt{0};
    std::atomic<bool> m_released{false};
    PageReadWatch m_watch;
};

// An exit while the check runs behind the window: the run says it is ending before it waits
// for anything (a start meanwhile waits for it instead of refusing), the check ends where it
// is instead of reading the rest of the file, and the user is told that no backup was made.
TEST_F(StartupTest, AnExitDuringTheCheckStopsItAtOnceAndSaysNoBackupWasMade)
{
    Shell("catalogue.db", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                          "30000) INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                          "hex(randomblob(40)) FROM n;");
    const std::string lock = File(QNProfileLock::FileName).string();
    {
        CheckInTheWay check([&] { return QNProfileLock::HolderIsExiting(lock); });
        QNApplication::SetBackgroundCheckFrom(0);
        ASSERT_TRUE(Start());
        QNApplication::SetBackgroundCheckFrom(64ull << 20);
        ASSERT_TRUE(app->IsCheckingCatalogue());
        ASSERT_TRUE(WaitFor([&] { return check.Reached(); }));
        prompts.clear();
        Exit();
        EXPECT_TRUE(check.Released()) << "the exit waited for the check before it said it ends";
        EXPECT_GE(check.ReadsAfterRelease(), 0);
        EXPECT_LT(check.ReadsAfterRelease(), 60);
    }
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIDialogNoBackupUnchecked"));
    EXPECT_FALSE(fs::exists(File("backup1.db")));
}

// The work of a run that died reaches a generation as soon as the check behind the window has
// passed, before anything can be written: a run that is killed too keeps it.
TEST_F(StartupTest, ACatalogueThatPassedItsCheckBehindTheWindowIsBackedUpAtOnce)
{
    Shell("catalogue.db", "INSERT INTO QNGroup (name, description) VALUES ('work of the run that died', '');");
    fs::remove(File("backup1.db"));
    QNApplication::SetBackgroundCheckFrom(0);
    ASSERT_TRUE(Start());
    QNApplication::SetBackgroundCheckFrom(64ull << 20);
    EXPECT_TRUE(WaitFor([&] { return !app->IsCheckingCatalogue(); }));
    EXPECT_EQ(Groups("backup1.db"), "work of the run that died;");
}

// Pictures opened or handed over while the check holds writes wait for it (the status bar
// says so) instead of being refused, and are imported once it has passed.
TEST_F(StartupTest, PicturesOpenedDuringTheCheckWaitAndComeInWhenItPassed)
{
    Shell("catalogue.db", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                          "30000) INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                          "hex(randomblob(40)) FROM n;");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("opened.png").string())));
    fs::create_directories(File(XercesConfigurationFile::Instance().GetString("RepositoryPath")));
    std::atomic<bool> release{false};
    {
        CheckInTheWay check([&] { return release.load(); });
        QNApplication::SetBackgroundCheckFrom(0);
        ASSERT_TRUE(Start());
        QNApplication::SetBackgroundCheckFrom(64ull << 20);
        ASSERT_TRUE(app->IsCheckingCatalogue());
        prompts.clear();
        QNOpenedFiles opened(app->GetMainFrame());
        opened.Open({QString::fromStdString(File("opened.png").string())});
        ASSERT_TRUE(WaitFor([&] {
            return app->GetMainFrame()->StatusText().contains(LabelText(Label("UIStatusOpenedFileWaits")));
        })) << app->GetMainFrame()->StatusText().toStdString();
        EXPECT_EQ(opened.Pending().size(), 1);
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        release = true;
        ASSERT_TRUE(WaitFor([&] { return !app->IsCheckingCatalogue() && opened.Pending().isEmpty(); }));
        long pictures = 0;
        QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNImage",
                                     [&](const QN::SQLiteRow& row) { pictures = row.Long(0); });
        EXPECT_EQ(pictures, 1) << (prompts.empty() ? std::string() : prompts.back());
        Exit();
    }
}

// Damage found behind the window still gets the recovery offer before anything was written:
// the window goes, the catalogue is restored (its copy kept) and the window comes again.
// Declined, the program ends without a backup.
TEST_F(StartupTest, DamageFoundBehindTheWindowOffersRecovery)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        Exit();
        fs::remove(File("backup2.db"));
        MakeGeneration("backup1.db", "first");
        const std::string backup = Read("backup1.db");
        fs::remove(File("catalogue.db"));
        QNTest::CreateCatalogue(File("catalogue.db"));
        DamagePages("catalogue.db");
        Write(QNProfileLock::FileName, "4242\n"); // a run that died
        const std::string damaged = Read("catalogue.db");
        QNApplication::SetBackgroundCheckFrom(0);
        answers = {accept ? QMessageBox::Yes : QMessageBox::No};
        ASSERT_TRUE(Restart());
        EXPECT_TRUE(WaitFor([&] { return !prompts.empty() && !app->IsCheckingCatalogue(); }));
        QNApplication::SetBackgroundCheckFrom(64ull << 20);
        ASSERT_FALSE(prompts.empty());
        EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u) << prompts[0];
        if (accept) {
            EXPECT_TRUE(Read(app->KeptCopy()) == damaged);
            EXPECT_EQ(Groups("catalogue.db"), "first;");
            ASSERT_NE(app->GetMainFrame(), nullptr);
            EXPECT_TRUE(app->GetMainFrame()->isVisible());
            EXPECT_TRUE(CanWrite());
        } else {
            EXPECT_EQ(app->GetMainFrame(), nullptr);
            EXPECT_FALSE(app->WasConnected());
            Exit();
            EXPECT_TRUE(Read("catalogue.db") == damaged);
            EXPECT_TRUE(Read("backup1.db") == backup);
        }
    }
}

// Pictures handed over while the check behind the window runs follow the window: when the
// check finds damage and the restore builds a new window, they are imported by it, and so is
// a later hand-over.
TEST_F(StartupTest, PicturesHandedOverBeforeARecoveryAreImportedByTheNewWindow)
{
    fs::remove(File("backup2.db"));
    MakeGeneration("backup1.db", "first");
    fs::remove(File("catalogue.db"));
    QNTest::CreateCatalogue(File("catalogue.db"));
    DamagePages("catalogue.db");
    Write(QNProfileLock::FileName, "4242\n"); // a run that died
    fs::create_directories(File(XercesConfigurationFile::Instance().GetString("RepositoryPath")));
    for (const char* name : {"before.png", "after.png"}) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(name[0] == 'b' ? Qt::darkCyan : Qt::darkYellow);
        ASSERT_TRUE(picture.save(QString::fromStdString(File(name).string())));
    }
    QNApplication::SetBackgroundCheckFrom(0);
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(Restart());
    // As the program's main makes it.
    QNOpenedFiles opened([this] { return app ? app->GetMainFrame() : nullptr; });
    QPointer<QNMainFrame> first = app->GetMainFrame();
    opened.Open({QString::fromStdString(File("before.png").string())});
    ASSERT_TRUE(WaitFor([&] { return !prompts.empty() && !app->IsCheckingCatalogue(); }));
    QNApplication::SetBackgroundCheckFrom(64ull << 20);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoverDatabase"), 0), 0u) << prompts[0];
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(first.isNull());
    const auto pictures = [] {
        long n = 0;
        QN::SQLiteStatement::RunText(QN_SQL_SITE(17), "SELECT COUNT(*) FROM QNImage",
                                     [&](const QN::SQLiteRow& row) { n = row.Long(0); });
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return opened.Pending().isEmpty() && pictures() == 1; }))
        << opened.Pending().size() << " waiting, " << pictures() << " imported";
    EXPECT_EQ(Groups("catalogue.db"), "first;");

    opened.Open({QString::fromStdString(File("after.png").string())});
    EXPECT_TRUE(WaitFor([&] { return opened.Pending().isEmpty() && pictures() == 2; }))
        << opened.Pending().size() << " waiting, " << pictures() << " imported";
}

// A picture handed over during the check is named when the run ends before the check has
// passed, not dropped without a word; nothing is imported after that.
TEST_F(StartupTest, PicturesLeftWaitingAtTheEndAreNamed)
{
    Shell("catalogue.db", "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                          "30000) INSERT INTO QNGroup (name, description) SELECT printf('group %d', i), "
                          "hex(randomblob(40)) FROM n;");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("waiting.png").string())));
    std::atomic<bool> release{false};
    CheckInTheWay check([&] { return release.load(); });
    QNApplication::SetBackgroundCheckFrom(0);
    ASSERT_TRUE(Start());
    QNApplication::SetBackgroundCheckFrom(64ull << 20);
    ASSERT_TRUE(app->IsCheckingCatalogue());
    QNOpenedFiles opened([this] { return app ? app->GetMainFrame() : nullptr; });
    const QString waiting = QString::fromStdString(File("waiting.png").string());
    opened.Open({waiting});
    ASSERT_EQ(opened.Pending().size(), 1);
    prompts.clear();

    opened.TellLeftOver();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(waiting.toStdString()), std::string::npos) << prompts[0];
    EXPECT_TRUE(opened.Pending().isEmpty());
    opened.Open({waiting});
    EXPECT_TRUE(opened.Pending().isEmpty());
    release = true;
    Exit();
}

namespace {

// The catalogue in write-ahead mode, as the program runs it, for the tests below.
class WriteAheadStartupTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        SQLiteDatabase::SetWriteAheadLog(true);
    }
    void TearDown() override
    {
        StartupTest::TearDown();
        SQLiteDatabase::SetWriteAheadLog(false);
        SQLiteDatabase::SetBusyTimeout(5000);
    }
    // A run killed with commits in its log: -wal and -shm stay beside the catalogue.
    void LeaveALog(const std::string& marker)
    {
        const std::string path = File("catalogue.db").string();
        const pid_t child = ::fork();
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            const std::string sql = "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                    "INSERT INTO QNGroup (name, description) VALUES ('" + marker + "', '');";
            ::_exit(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

// Log files this user cannot reach (another user's, after a run as that user) are an access
// problem: the start says so and ends, offers no restore, and the work in the log stays.
TEST_F(WriteAheadStartupTest, LogFilesOutOfReachEndTheStartWithoutARestore)
{
    struct Case {
        const char* what;
        const char* suffix;
        bool asFolder; // binds the superuser too
    };
    const Case cases[] = {
        {"-wal of another user", "-wal", false},
        {"-shm of another user", "-shm", false},
        {"-shm a folder", "-shm", true},
    };
    MakeGeneration("backup1.db", "backup");
    LeaveALog("in the log");
    const std::string log = Read("catalogue.db-wal");
    const std::string file = Read("catalogue.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (::geteuid() == 0 && !c.asFolder)
            continue; // permissions do not bind the superuser
        const fs::path target = File(std::string("catalogue.db") + c.suffix);
        if (c.asFolder) {
            fs::remove(target);
            fs::create_directory(target);
        } else {
            fs::permissions(target, fs::perms::none);
        }
        answers = {QMessageBox::Yes};
        EXPECT_FALSE(Restart());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].rfind(Label("UIDialogCatalogueNoAccess"), 0), 0u) << prompts[0];
        EXPECT_NE(prompts[0].find(c.suffix), std::string::npos) << prompts[0];
        EXPECT_EQ(KeptCopies(), 0);
        if (c.asFolder)
            fs::remove(target);
        else
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(Read("catalogue.db") == file);
        EXPECT_TRUE(Read("catalogue.db-wal") == log);
    }
    answers.clear();
    ASSERT_TRUE(Restart()) << (prompts.empty() ? "" : prompts.front());
    Exit();
    EXPECT_EQ(Groups("catalogue.db"), "in the log;");
    EXPECT_EQ(Groups("backup1.db"), "in the log;");
}

// An exit while another program reads an older state of the catalogue: the log cannot be
// folded, the backup is made from what the program's connection sees and the log says why;
// the next exit, with nothing changed, copies nothing.
// A clean end folds the log and removes it. A log with commits at the next start (another
// program wrote while this one was not running, and died or kept its log) changed the
// catalogue though the main file is as the clean end left it: the start is not trusted and
// looks at the whole repository, which offers the file no entry owns. An empty log changes
// nothing.
TEST_F(WriteAheadStartupTest, ALogWithCommitsSinceTheCleanEndIsAChangedCatalogue)
{
    struct Case {
        const char* what;
        int log; // 0 none, 1 empty, 2 with a commit
        bool offered;
    };
    const Case cases[] = {
        {"no log", 0, false},
        {"empty log", 1, false},
        {"log of another program", 2, true},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Restart());
        Exit();
        ASSERT_TRUE(prompts.empty()) << prompts.front();
        ASSERT_FALSE(fs::exists(File("catalogue.db-wal")));
        const std::string stamp = Read(QNProfileLock::FileName);
        fs::create_directories(File("repository"));
        const std::string unowned = "image" + std::to_string(++n) + ".png";
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/" + unowned).string()), "PNG"));
        if (c.log == 1)
            Write("catalogue.db-wal", "");
        if (c.log == 2)
            LeaveALog(c.what);
        ASSERT_EQ(Read(QNProfileLock::FileName), stamp);
        answers = {QMessageBox::No};
        ASSERT_TRUE(Restart()) << (prompts.empty() ? std::string() : prompts.back());
        if (c.offered) {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[0];
            EXPECT_NE(prompts[0].find(unowned), std::string::npos) << prompts[0];
            EXPECT_FALSE(fs::exists(File("repository/" + unowned)));
            // The other program's commit is read, not rolled away.
            EXPECT_NE(Groups("catalogue.db").find(c.what), std::string::npos);
        } else {
            EXPECT_TRUE(prompts.empty()) << prompts.front();
            EXPECT_TRUE(fs::exists(File("repository/" + unowned)));
            fs::remove(File("repository/" + unowned));
        }
        Exit();
        prompts.clear();
    }
}

TEST_F(WriteAheadStartupTest, AnExitWhileAnotherProgramReadsBacksUpTheLogToo)
{
    ASSERT_TRUE(Start());
    Exit();
    ASSERT_TRUE(Restart());
    SQLiteDatabase::SetBusyTimeout(200);
    {
        QNTest::HeldReader reader(File("catalogue.db").string());
        ASSERT_TRUE(CanWrite());
        Exit();
        EXPECT_EQ(Groups("backup1.db"), "w;");
        EXPECT_EQ(DebugLines("another program held"), 1);
        EXPECT_TRUE(prompts.empty()) << prompts.front();
    }
    const std::string newest = Read("backup1.db");
    ASSERT_TRUE(Restart());
    Exit();
    EXPECT_EQ(DebugLines("unchanged since its last backup"), 1);
    EXPECT_TRUE(Read("backup1.db") == newest);
    EXPECT_EQ(Groups("backup2.db"), "");
}

} // namespace

namespace {

// A run that died without changing anything: the next exit finds the catalogue equal to the
// newest generation and copies nothing, so the older distinct generation stays.
TEST_F(StartupTest, AnExitAfterAnUncleanEndWithNothingChangedCopiesNothing)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CanWrite());
    Exit();
    ASSERT_TRUE(Restart());
    ASSERT_TRUE(WaitFor([] { return SQLiteDatabase::IsFirstGenerationChecked(); }));
    ASSERT_TRUE(CanWrite());
    Exit();
    const std::string newest = Read("backup1.db"), older = Read("backup2.db");
    ASSERT_FALSE(newest == older);
    Write(QNProfileLock::FileName, "4242\n"); // the run died
    ASSERT_TRUE(Restart());
    Exit();
    EXPECT_TRUE(Read("backup1.db") == newest);
    EXPECT_TRUE(Read("backup2.db") == older);
    EXPECT_EQ(DebugLines("unchanged since its last backup"), 1);
}

// After an unclean end the look at every file of the repository runs behind the window, which
// is up before it ends; writes go on meanwhile (what the look would set aside is looked at
// again before it moves). An exit cuts it short and the next start looks again, although that
// end was clean.
TEST_F(StartupTest, TheLookAtTheRepositoryRunsBehindTheWindowAndAnExitLeavesItForTheNextStart)
{
    ASSERT_TRUE(Start());
    Exit();
    fs::create_directories(File("repository"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(File("repository/image7.png").string()), "PNG"));
    Write(QNProfileLock::FileName, "4242\n"); // the run died
    QNShellTest::ResetStores();
    prompts.clear();
    app = std::make_unique<QNApplication>();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    // Its word reaches the window thread through the event loop, which has not run yet.
    EXPECT_TRUE(app->IsLookingAtRepository());
    // A change meanwhile is made at once.
    EXPECT_FALSE(QNWriteHold::IsHeld());
    EXPECT_FALSE(QNWriteHold::RefuseIfHeld(nullptr));
    EXPECT_TRUE(CanWrite());
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(fs::exists(File(QNApplication::LookNoteName)));
    Exit();
    EXPECT_FALSE(QNWriteHold::IsHeld());
    EXPECT_TRUE(fs::exists(File(QNApplication::LookNoteName)));
    EXPECT_TRUE(prompts.empty());

    answers = {QMessageBox::No};
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(app->IsLookingAtRepository());
    EXPECT_FALSE(QNWriteHold::IsHeld());
    EXPECT_FALSE(fs::exists(File(QNApplication::LookNoteName)));
    ASSERT_GE(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].rfind(Label("UIDialogRecoveredFiles"), 0), 0u) << prompts[0];
    EXPECT_NE(prompts[0].find("image7.png"), std::string::npos) << prompts[0];
    EXPECT_FALSE(fs::exists(File("repository/image7.png")));
}

} // namespace
