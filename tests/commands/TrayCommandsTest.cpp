// The picture commands as the main window runs them: they follow the image tray's selection
// (enable rules included) and act on it.

#include "commands/CommandsFixture.h"

#include "commands/QNCommandIds.h"
#include "tray/QNImageTray.h"
#include "frame/QNModeView.h"
#include "frame/QNModeViewCommands.h"

#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNCommandsTest::CommandsFixture;

// A test here makes its pictures, opens the main window, sets a selection in a tray and then
// queries or runs a command through the frame. What the command did is read from the tray, the
// database, the catalogue ids or a recording lambda. The tray tests build their own tray, while
// the accept test uses the one that check mode brings. The runners and the editor opener are
// static in QNModeViewCommands, so a test that swaps one puts the previous one back; otherwise its
// lambda, with references to dead locals, would outlive it.
class TrayCommandsTest : public CommandsFixture {
protected:
    // The main menu view has no tray of its own, so a tray made here is the one tray.
    void FillTray(QNImageTray& tray, const std::vector<Image*>& images)
    {
        // The order of the vector becomes the tray index the tests select by: with {a, b, c},
        // index 2 is c.
        for (Image* image : images)
            tray.AddImageWithThumbnail(image, false);
    }
    bool Enabled(int id) const { return frame->QueryCommand(id).IsEnabled(); }
};

TEST_F(TrayCommandsTest, TheCommandsFollowTheSelection)
{
    Image* a = Picture(1);
    Image* b = Picture(1);
    MakeFrame();
    // These four need at least one selected picture. EditImage needs exactly one and is therefore
    // checked apart.
    const int selectionCommands[] = {QNCommand::Export, QNCommand::Delete, QNCommand::Slideshow,
                                     QNCommand::Catalogue};

    // No tray at all.
    for (int id : selectionCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(QNCommand::EditImage));

    // Built only now, because the checks above need a state without a tray.
    QNImageTray tray;
    FillTray(tray, {a, b});
    QNModeViewCommands::SlideshowRunner previous =
        QNModeViewCommands::SetSlideshowRunner([](QWidget*, const std::vector<Image*>&) {});
    struct Case {
        std::vector<int> selected;
        bool selection;
        bool single;
    };
    // Selecting index 1 alone enables the four commands and EditImage; selecting 0 and 1 keeps the
    // four on but turns EditImage off.
    const Case cases[] = {{{}, false, false}, {{1}, true, true}, {{0, 1}, true, false}};
    for (const Case& c : cases) {
        // Clears the previous case's selection, so the cases do not depend on their order.
        tray.DeselectAll(false);
        for (int index : c.selected)
            tray.SetSelected(index, true);
        for (int id : selectionCommands)
            EXPECT_EQ(Enabled(id), c.selection) << id << " with " << c.selected.size();
        EXPECT_EQ(Enabled(QNCommand::EditImage), c.single) << c.selected.size();
    }
    // The slideshow is disabled without its window.
    QNModeViewCommands::SetSlideshowRunner({});
    EXPECT_FALSE(Enabled(QNCommand::Slideshow));
    QNModeViewCommands::SetSlideshowRunner(std::move(previous));
}

TEST_F(TrayCommandsTest, DeleteTakesTheSelectionOutOfTheTrayAndTheCatalogue)
{
    Image* a = Picture(1);
    Image* b = Picture(1);
    Image* c = Picture(1);
    // The id of the survivor and the path of a doomed picture are taken before the command runs,
    // since a and c are deleted by it.
    const long idB = b->GetImageId();
    const std::string fileA = a->GetFilePath();
    MakeFrame();
    QNImageTray tray;
    FillTray(tray, {a, b, c});
    tray.SetSelected(0, true);
    tray.SetSelected(2, true);
    tray.WatchImageFolder(a);
    Questions questions;
    // Queued beforehand, because the question comes up inside ExecuteCommand.
    questions.answers = {QMessageBox::Yes};

    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Delete));
    EXPECT_EQ(tray.VisibleImages(), std::vector<Image*>{b});
    EXPECT_EQ(QNImageTray::WatchedImage(), nullptr);  // no watcher left on a deleted picture
    // Three rows went in; the text equals b's id only if b's row alone is left.
    EXPECT_EQ(Sql("SELECT imageId FROM QNImage;"), std::to_string(idB));
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_TRUE(prompts.empty());
}

TEST_F(TrayCommandsTest, AcceptInCheckModeStoresTheSelectionAndTakesItOutOfTheTray)
{
    Image* a = Picture(0);
    Image* b = Picture(0);
    // An accepted picture that check mode must leave out: the tray is expected to reach 2, not 3.
    Picture(1);
    MakeFrame();
    Switch(2);
    QNImageTray* tray = QNImageTray::Instance();
    ASSERT_NE(tray, nullptr);
    // The check view's tray loads the new pictures on its loader thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray->GetVisibleCount() == 2 && !QNImageTray::IsLoaderRunning(); },
                                5000));
    // Stops the test if the wait ran out, as shown[0] and shown[1] are read below.
    ASSERT_EQ(tray->GetVisibleCount(), 2);
    EXPECT_FALSE(Enabled(QNCommand::Accept));
    const std::vector<Image*> shown = tray->VisibleImages();
    tray->SetSelected(0, true);
    Image* accepted = shown[0];
    Image* waiting = shown[1];
    // The loading order is not assumed: whichever picture comes first is accepted, and the pair
    // only has to be a and b.
    ASSERT_TRUE((accepted == a && waiting == b) || (accepted == b && waiting == a));
    EXPECT_TRUE(Enabled(QNCommand::Accept));

    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Accept));
    EXPECT_EQ(tray->VisibleImages(), std::vector<Image*>{waiting});
    EXPECT_EQ(StoredStatus(accepted->GetImageId()), "1");
    EXPECT_EQ(StoredStatus(waiting->GetImageId()), "0");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(TrayCommandsTest, SlideshowAndCatalogueGetTheSelectionInTrayOrder)
{
    Image* a = Picture(1);
    Image* b = Picture(1);
    Image* c = Picture(1);
    MakeFrame();
    QNImageTray tray;
    FillTray(tray, {a, b, c});
    // Selected back to front on purpose. Click order would give {c, a}, tray order gives {a, c}.
    tray.SetSelected(2, true);
    tray.SetSelected(0, true);

    std::vector<Image*> shown;
    QWidget* owner = nullptr;
    QNModeViewCommands::SlideshowRunner previous =
        QNModeViewCommands::SetSlideshowRunner([&](QWidget* parent, const std::vector<Image*>& images) {
            owner = parent;
            shown = images;
        });
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Slideshow));
    QNModeViewCommands::SetSlideshowRunner(std::move(previous));
    EXPECT_EQ(shown, (std::vector<Image*>{a, c}));
    EXPECT_EQ(owner, static_cast<QWidget*>(frame->GetCurrentView()));

    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Catalogue));
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{a->GetImageId(), c->GetImageId()}));
}

TEST_F(TrayCommandsTest, EditImageWithoutAnEditorOffersTheOtherProgramsForTheCurrentPicture)
{
    // With an empty opener the command falls back on the menu of other programs.
    QNModeViewCommands::EditorOpener programEditor = QNModeViewCommands::SetEditorOpener({});
    Image* a = Picture(1);
    Image* b = Picture(1);
    MakeFrame();
    QNImageTray tray;
    FillTray(tray, {a, b});
    tray.SetSelected(1, true);
    std::vector<int> offered;
    // Stands in for the popup: it notes the command ids of the entries and returns one, as if the
    // user had picked it.
    QNModeViewCommands::MenuRunner previous = QNModeViewCommands::SetMenuRunner([&](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                offered.push_back(action->data().toInt());
        return QNCommand::EditDefaultProgram;
    });

    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::EditImage));
    QNModeViewCommands::SetMenuRunner(std::move(previous));
    QNModeViewCommands::SetEditorOpener(std::move(programEditor));
    EXPECT_EQ(offered, (std::vector<int>{QNCommand::EditInternal, QNCommand::EditDefaultProgram,
                                         QNCommand::EditBrowseProgram}));
    ASSERT_EQ(urls.size(), 1u);
    // The opened address is absolute and normalised, so the stored path is brought to the same
    // form before comparing.
    EXPECT_EQ(urls[0].toLocalFile().toStdString(), fs::absolute(b->GetFilePath()).lexically_normal().string());
    // The tray reloads the picture once the outside program has saved it.
    EXPECT_EQ(QNImageTray::WatchedImage(), b);
}

} // namespace
