// What the user chose is on disk before the exit: the first-run wizard's choices when it
// finishes, and a run whose display goes away still ends as a termination request ends it.

#include "ShellFixture.h"

#include "app/QNSessionEnd.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "frame/QNMainFrame.h"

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
}

} // namespace
