// Edit image: the recent external programs in the configuration, pictures opened in a program
// with their path as one argument (never a command text), in the default program, the program
// chooser, and the drop-down menu with its choices.

#include "commands/CommandsFixture.h"

#include "xml/XercesConfigurationFile.h"
#include "commands/QNCommandIds.h"
#include "system/QNFolderChooser.h"
#include "frame/QNModeViewCommands.h"
#include "system/QNProcessLauncher.h"
#include "system/QNProgramChooser.h"
#include "system/QNUrlOpener.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNCommandsTest::CommandsFixture;
using Programs = std::vector<QNModeViewCommands::RecentProgram>;

// Drives the Edit image functions of QNModeViewCommands without starting a real program. SetEntry
// and Entries write and read the five numbered configuration entries directly, so a test can set
// up the stored list and see how the commands rewrite it. Program starts go to the launcher
// handler, which records them in started, while addresses opened for the default program are
// checked through the inherited urls. Each test seeds entries or pictures first, calls a command,
// then compares these records, the prompts or the entries.
class EditImageTest : public CommandsFixture {
protected:
    static void SetEntry(int n, const std::string& path)
    {
        XercesConfigurationFile::Instance().SetString("ExternalImageEditor" + std::to_string(n), path);
    }
    // Reads all five entries, blank ones included, so a comparison shows gaps and order as well as
    // the values.
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int n = 1; n <= 5; ++n)
            entries.push_back(XercesConfigurationFile::Instance().GetString("ExternalImageEditor" + std::to_string(n)));
        return entries;
    }

    // Declared before launcher, whose handler writes to it: members are built in order and
    // destroyed in reverse, so the list outlives the handler.
    std::vector<std::pair<QString, QStringList>> started;
    // Returning true reports a successful start, so the commands under test take their success
    // path unless a test installs another handler.
    QNProcessLauncher::ScopedHandler launcher{[this](const QString& program, const QStringList& arguments) {
        started.emplace_back(program, arguments);
        return true;
    }};
};

TEST_F(EditImageTest, RecentProgramsAreTheStoredEntriesInNumberOrder)
{
    EXPECT_TRUE(QNModeViewCommands::RecentPrograms().empty());  // the shipped profile has none
    // Entries 1, 3 and 5 stay blank. The blanks are skipped, so entries 2 and 4 come back as
    // programs 0 and 1, each named after the last part of its path, with the blank in "paint
    // program" kept.
    SetEntry(2, "/opt/viewer/bin/viewer");
    SetEntry(4, "/usr/bin/paint program");
    const Programs programs = QNModeViewCommands::RecentPrograms();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].name, "viewer");
    EXPECT_EQ(programs[0].path, "/opt/viewer/bin/viewer");
    EXPECT_EQ(programs[1].name, "paint program");

    // A new program is the newest; the list is written back from entry 1 on.
    QNModeViewCommands::AddRecentProgram("/usr/local/bin/retouch");
    // Writing back closes the gaps: the programs from entries 2 and 4 move to 1 and 2, the new one
    // takes 3, and 4 and 5 are blank.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/opt/viewer/bin/viewer", "/usr/bin/paint program",
                                                   "/usr/local/bin/retouch", "", ""}));
}

TEST_F(EditImageTest, TheOldestProgramGoesWhenFiveAreStored)
{
    for (int n = 1; n <= 5; ++n)
        SetEntry(n, "/bin/p" + std::to_string(n));
    // With p1 to p5 stored, adding p6 drops p1 from the front and moves the others down one, so
    // entry 5 holds the newest.
    QNModeViewCommands::AddRecentProgram("/bin/p6");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"/bin/p2", "/bin/p3", "/bin/p4", "/bin/p5", "/bin/p6"}));

    // The same program six times leaves five entries, all of it.
    for (int n = 1; n <= 5; ++n)
        SetEntry(n, "");
    // Adding does not look for duplicates: the first five calls fill the entries and the sixth
    // pushes out an equal one.
    for (int i = 0; i < 6; ++i)
        QNModeViewCommands::AddRecentProgram("/usr/bin/same");
    EXPECT_EQ(Entries(), std::vector<std::string>(5, "/usr/bin/same"));
}

TEST_F(EditImageTest, AProgramGetsThePicturesAbsolutePathAsItsOneArgument)
{
    Image* plain = Picture();
    // absoluteFilePath leaves an absolute path alone and completes a relative one from the current
    // folder, so the expectation holds whichever form the picture gives.
    const QString expected = QDir::current().absoluteFilePath(QString::fromStdString(plain->GetFilePath()));
    EXPECT_TRUE(QNModeViewCommands::OpenInProgram("/usr/bin/editor", plain));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "/usr/bin/editor");
    EXPECT_EQ(started[0].second, QStringList{QDir::cleanPath(expected)});
    EXPECT_TRUE(QDir::isAbsolutePath(started[0].second[0]));

    // Blanks, quotes and shell characters in the path stay inside the one argument.
    const fs::path odd = File("my \"pictures\" 'here'; rm -rf $HOME &");
    fs::create_directories(odd);
    // The repository path must change before the next picture is made, because that picture's file
    // has to land in the oddly named folder.
    XercesConfigurationFile::Instance().SetString("RepositoryPath", odd.string());
    Image* awkward = Picture();
    // Drops the first start, so that index 0 below is the awkward picture's.
    started.clear();
    EXPECT_TRUE(QNModeViewCommands::OpenInProgram("/usr/bin/editor", awkward));
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].second.size(), 1);
    EXPECT_EQ(started[0].second[0].toStdString(), awkward->GetFilePath());
    EXPECT_TRUE(fs::exists(started[0].second[0].toStdString()));
}

TEST_F(EditImageTest, APictureWhoseFileIsNotFoundOpensNothing)
{
    Storage* volume = Volume("volume");
    Image* image = OverspillPicture(volume, "gone.png");
    // OverspillPicture writes the file itself, so it is removed afterwards: the record and the
    // volume remain and only the file is missing.
    fs::remove(File("volume/gone.png"));
    // An empty answer stands for a cancelled folder choice, so no folder is supplied in place of
    // the missing one.
    QNFolderChooser::ScopedHandler cancel([](QWidget*, const QString&) { return QString(); });

    EXPECT_FALSE(QNModeViewCommands::OpenInProgram("/usr/bin/editor", image));
    EXPECT_FALSE(QNModeViewCommands::OpenInDefaultProgram(image));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(urls.empty());
    // A null picture is refused by the return value, without a crash.
    EXPECT_FALSE(QNModeViewCommands::OpenInProgram("/usr/bin/editor", nullptr));
}

TEST_F(EditImageTest, TheDefaultProgramGetsTheFileAddress)
{
    Image* image = Picture();
    EXPECT_TRUE(QNModeViewCommands::OpenInDefaultProgram(image));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], QUrl::fromLocalFile(QDir::cleanPath(
                           QDir::current().absoluteFilePath(QString::fromStdString(image->GetFilePath())))));
    // The default program is reached through the address opener alone; the process launcher must
    // stay unused.
    EXPECT_TRUE(started.empty());
}

// A recent program or the default program that cannot be started is told to the user, naming
// the program or the picture; the plain calls stay silent for their callers.
TEST_F(EditImageTest, ProgramsThatCannotStartAreTold)
{
    Image* image = Picture();
    SetEntry(1, "/usr/bin/gone editor");
    // While these two handlers live, both ways of opening fail, in place of the fixture's launcher
    // that reports success.
    QNProcessLauncher::ScopedHandler fails([](const QString&, const QStringList&) { return false; });
    QNUrlOpener::ScopedHandler refuses([](const QUrl&) { return false; });

    prompts.clear();
    EXPECT_FALSE(QNModeViewCommands::OpenInProgram("/usr/bin/gone editor", image));
    EXPECT_FALSE(QNModeViewCommands::OpenInDefaultProgram(image));
    EXPECT_TRUE(prompts.empty());

    // Choice 1 is the first recent program. Unlike the direct calls above, running a menu choice
    // turns the failure into a prompt.
    QNModeViewCommands::RunEditImageChoice(1, image);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("/usr/bin/gone editor"), std::string::npos) << prompts[0];

    QNModeViewCommands::RunEditImageChoice(QNCommand::EditDefaultProgram, image);
    ASSERT_EQ(prompts.size(), 2u);
    const QString path = QNModeViewCommands::AbsoluteImagePath(image);
    EXPECT_NE(prompts[1].find(path.toStdString()), std::string::npos) << prompts[1];
}

TEST_F(EditImageTest, BrowsingForAProgramOpensThePictureAndRemembersTheProgram)
{
    Image* image = Picture();
    // The handler captures this by reference, so one handler plays both a cancel (still empty)
    // and, once assigned, a chosen program.
    QString answer;
    QString filterName;
    QNProgramChooser::ScopedHandler chooser([&](QWidget*, const QString& filter) {
        filterName = filter;
        return answer;
    });

    // Cancel: nothing.
    EXPECT_FALSE(QNModeViewCommands::BrowseForExternalEditor(nullptr, image));
    EXPECT_EQ(filterName, Label("UIDialogExcutableFiles"));
    EXPECT_TRUE(started.empty());
    // A cancelled choice must leave the recent list untouched as well as start nothing.
    EXPECT_TRUE(QNModeViewCommands::RecentPrograms().empty());

    answer = "/opt/tools/retouch";
    EXPECT_TRUE(QNModeViewCommands::BrowseForExternalEditor(nullptr, image));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, answer);
    const Programs programs = QNModeViewCommands::RecentPrograms();
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].path, answer);
    EXPECT_EQ(programs[0].name, "retouch");
}

TEST_F(EditImageTest, TheDropDownMenuAndItsChoices)
{
    // Without an image editor first (the program registers one).
    QNModeViewCommands::EditorOpener programEditor = QNModeViewCommands::SetEditorOpener({});
    // Reduces a menu to its command numbers, with -1 for a separator, so that order and grouping
    // are compared in one go.
    const auto Ids = [](QMenu& menu) {
        std::vector<int> ids;
        for (QAction* a : menu.actions())
            ids.push_back(a->isSeparator() ? -1 : a->data().toInt());
        return ids;
    };
    // The menu is built without a parent, so the unique_ptr is its owner. With no recent programs
    // their group and its separator are left out.
    std::unique_ptr<QMenu> bare(QNModeViewCommands::BuildEditImageMenu({}, nullptr));
    EXPECT_EQ(Ids(*bare), (std::vector<int>{803, 804, -1, 805}));

    SetEntry(1, "/usr/bin/first");
    SetEntry(3, "/usr/bin/second");
    const Programs programs = QNModeViewCommands::RecentPrograms();
    std::unique_ptr<QMenu> menu(QNModeViewCommands::BuildEditImageMenu(programs, nullptr));
    // Recent programs are numbered by their place in the list, not by their entry: entries 1 and 3
    // appear as choices 1 and 2.
    EXPECT_EQ(Ids(*menu), (std::vector<int>{803, 804, -1, 1, 2, -1, 805}));
    const QList<QAction*> actions = menu->actions();
    EXPECT_EQ(actions[0]->text(), Label("UIToolbarEditImageInternal"));
    EXPECT_EQ(actions[1]->text(), Label("UIToolbarEditImageDefault"));
    EXPECT_EQ(actions[3]->text(), "first");
    EXPECT_EQ(actions[4]->text(), "second");
    EXPECT_EQ(actions[6]->text(), Label("UIToolbarEditImageBrowse"));
    // There is no image editor yet: its entry cannot be chosen.
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());

    Image* image = Picture();
    // Choice 2 starts the program from entry 3, which shows that the choice is resolved by the
    // same list position the menu uses.
    QNModeViewCommands::RunEditImageChoice(2, image);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "/usr/bin/second");
    QNModeViewCommands::RunEditImageChoice(QNCommand::EditDefaultProgram, image);
    EXPECT_EQ(urls.size(), 1u);
    // Nothing chosen, a number beyond the list, and the missing editor do nothing.
    QNModeViewCommands::RunEditImageChoice(0, image);
    // Entry 3 is filled, yet choice 3 does nothing, since the list holds only two programs.
    QNModeViewCommands::RunEditImageChoice(3, image);
    QNModeViewCommands::RunEditImageChoice(QNCommand::EditInternal, image);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(urls.size(), 1u);

    // Once an editor is there, its entry opens it.
    std::vector<Image*> edited;
    // SetEditorOpener hands back the opener it replaces, here the empty one set at the start.
    QNModeViewCommands::EditorOpener previous =
        QNModeViewCommands::SetEditorOpener([&](Image* i) { edited.push_back(i); });
    std::unique_ptr<QMenu> withEditor(QNModeViewCommands::BuildEditImageMenu({}, nullptr));
    EXPECT_TRUE(withEditor->actions()[0]->isEnabled());
    QNModeViewCommands::RunEditImageChoice(QNCommand::EditInternal, image);
    EXPECT_EQ(edited, std::vector<Image*>{image});
    // The test's opener refers to the local edited list, so it has to be taken out before the test
    // ends. The program's own opener goes back last and is the one left in place for later tests.
    QNModeViewCommands::SetEditorOpener(std::move(previous));
    QNModeViewCommands::SetEditorOpener(std::move(programEditor));
}

} // namespace
