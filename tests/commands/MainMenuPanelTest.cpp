// The main-menu panel: its captions and three counts on an empty and a filled catalogue, and
// the four task buttons that lead to the modes (the counts come from a worker, the last ones
// shown until they arrive) (add images and search post their command to
// the new mode's view). Also the Catalogue command that takes pictures into mode 3.

#include "commands/CommandsFixture.h"

#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "controls/ControlId.h"
#include "commands/QNCommandIds.h"
#include "frame/QNMainMenuPanel.h"
#include "frame/QNMainMenuView.h"
#include "frame/QNModeView.h"
#include "frame/QNModeViewCommands.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

using QNCommandsTest::CommandsFixture;

class MainMenuPanelTest : public CommandsFixture {
protected:
    QNMainMenuPanel* Panel() const
    {
        auto* view = dynamic_cast<QNMainMenuView*>(frame->GetCurrentView());
        return view ? dynamic_cast<QNMainMenuPanel*>(view->GetPanel()) : nullptr;
    }
    QString Text(int id) const
    {
        auto* label = ControlId::Find<QLabel>(Panel(), id);
        return label ? label->text() : QStringLiteral("<missing>");
    }
    // The counts come from a worker: waits (bounded) until the panel shows them.
    static void WaitForCounts(const QNMainMenuPanel* panel)
    {
        QElapsedTimer clock;
        clock.start();
        while (panel && !panel->CountsArrived() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(panel && panel->CountsArrived());
    }
    QString Count(const char* key, int n) const { return Label(key).replace("%d", QString::number(n)); }
};

TEST_F(MainMenuPanelTest, AnEmptyCatalogueCountsNothing)
{
    MakeFrame();
    ASSERT_NE(Panel(), nullptr);
    WaitForCounts(Panel());
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_TRUE(Panel()->isEnabled());
    EXPECT_EQ(Text(QNMainMenuPanel::CollectionCountId), Count("UIDialogMainMenuPicturesInCollectionLimit", 0));
    EXPECT_EQ(Text(QNMainMenuPanel::CheckCountId), Count("UIDialogMainMenuPicturesInCheck", 0));
    EXPECT_EQ(Text(QNMainMenuPanel::CompleteCountId), Count("UIDialogMainMenuPicturesComplete", 0));
    EXPECT_EQ(Text(QNMainMenuPanel::CheckTextId),
              Label("UIDialogMainMenuCheck") + "\n" + Label("UIDialogMainMenuCheckText"));
    EXPECT_EQ(Text(QNMainMenuPanel::SearchTextId),
              Label("UIDialogMainMenuSearch") + "\n" + Label("UIDialogMainMenuSearchText"));
    for (int id : {QNMainMenuPanel::AddImagesButtonId, QNMainMenuPanel::CheckButtonId,
                   QNMainMenuPanel::BrowseButtonId, QNMainMenuPanel::SearchButtonId}) {
        auto* button = ControlId::Find<QToolButton>(Panel(), id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->icon().isNull()) << id;
    }
    EXPECT_TRUE(prompts.empty());
}

TEST_F(MainMenuPanelTest, AFilledCatalogueCountsAllNewAndCompletePictures)
{
    Picture(0);
    Picture(0, true);
    Picture(1, true);
    Picture(1, true);
    Picture(1);
    // The last search stays what it was.
    Search last(Search::SearchById);
    Search::SetLastSearch(last);

    MakeFrame();
    WaitForCounts(Panel());
    EXPECT_EQ(Text(QNMainMenuPanel::CollectionCountId), Count("UIDialogMainMenuPicturesInCollectionLimit", 5));
    EXPECT_EQ(Text(QNMainMenuPanel::CheckCountId), Count("UIDialogMainMenuPicturesInCheck", 2));
    // Searches find accepted pictures only: the new one marked complete is not counted.
    EXPECT_EQ(Text(QNMainMenuPanel::CompleteCountId), Count("UIDialogMainMenuPicturesComplete", 2));
    EXPECT_EQ(Search::GetLastSearch().GetSearchType(), Search::SearchById);
    EXPECT_EQ(SearchResultList::Instance().GetImageIds().size(), 2u);

    // Accepting a new picture lowers the second count the next time the main menu shows.
    Image* fresh = Picture(0);
    QNModeViewCommands::AcceptImages(nullptr, {fresh}, {});
    Switch(2);
    Switch(1);
    WaitForCounts(Panel());
    EXPECT_EQ(Text(QNMainMenuPanel::CollectionCountId), Count("UIDialogMainMenuPicturesInCollectionLimit", 6));
    EXPECT_EQ(Text(QNMainMenuPanel::CheckCountId), Count("UIDialogMainMenuPicturesInCheck", 2));

    // A new panel shows the last counts at once, and the new ones when the worker has them.
    Picture(1, true);
    QNMainMenuPanel panel(nullptr);
    auto text = [&panel](int id) {
        auto* label = ControlId::Find<QLabel>(&panel, id);
        return label ? label->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text(QNMainMenuPanel::CollectionCountId), Count("UIDialogMainMenuPicturesInCollectionLimit", 6));
    EXPECT_EQ(text(QNMainMenuPanel::CompleteCountId), Count("UIDialogMainMenuPicturesComplete", 2));
    WaitForCounts(&panel);
    EXPECT_EQ(text(QNMainMenuPanel::CollectionCountId), Count("UIDialogMainMenuPicturesInCollectionLimit", 7));
    EXPECT_EQ(text(QNMainMenuPanel::CompleteCountId), Count("UIDialogMainMenuPicturesComplete", 3));
    EXPECT_EQ(SearchResultList::Instance().GetImageIds().size(), 3u);
}

TEST_F(MainMenuPanelTest, WithoutACatalogueTheCountsStayEmpty)
{
    Database::Disconnect();
    ImageManager::ResetInstance();
    MakeFrame();
    ASSERT_NE(Panel(), nullptr);
    WaitForCounts(Panel());
    EXPECT_EQ(Text(QNMainMenuPanel::CollectionCountId), "");
    EXPECT_EQ(Text(QNMainMenuPanel::CompleteCountId), "");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(MainMenuPanelTest, TheTaskButtonsLeadToTheirModes)
{
    // The commands the buttons post are recorded in the view they reach.
    std::vector<std::pair<int, int>> posted;  // (mode of the view, command)
    QNModeViewCommands::ImportRunner previousImport =
        QNModeViewCommands::SetImportRunner([&](QWidget*) { posted.emplace_back(frame->GetCurrentView()->Mode(), QNCommand::Import); });
    MakeFrame();
    QObject::connect(frame.get(), &QNMainFrame::ModeSwitched, frame.get(), [&](int mode) {
        if (mode == 4)
            frame->GetCurrentView()->Commands().On(QNCommand::NewSearch,
                                                  [&] { posted.emplace_back(4, QNCommand::NewSearch); });
    });

    struct Case {
        int button;
        int mode;
        std::vector<std::pair<int, int>> posted;
    };
    const Case cases[] = {
        {QNMainMenuPanel::CheckButtonId, 2, {}},
        {QNMainMenuPanel::BrowseButtonId, 5, {}},
        {QNMainMenuPanel::AddImagesButtonId, 2, {{2, QNCommand::Import}}},
        {QNMainMenuPanel::SearchButtonId, 4, {{4, QNCommand::NewSearch}}},
    };
    for (const Case& c : cases) {
        Switch(1);
        posted.clear();
        auto* button = ControlId::Find<QToolButton>(Panel(), c.button);
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        EXPECT_EQ(frame->CurrentMode(), c.mode) << c.button;
        EXPECT_EQ(posted, c.posted) << c.button;
    }
    QNModeViewCommands::SetImportRunner(std::move(previousImport));
}

TEST_F(MainMenuPanelTest, CatalogueTakesThePicturesIntoModeThree)
{
    Image* a = Picture(1);
    Image* b = Picture(1);
    MakeFrame();
    Manager().AddCatalogueIds({99});
    QNModeViewCommands::CollectionToCatalogue(frame.get(), {b, a});
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{b->GetImageId(), a->GetImageId()}));
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 3);
    QNModeView* view = frame->GetCurrentView();

    // Already in mode 3: the list is replaced, the view stays.
    QNModeViewCommands::CollectionToCatalogue(frame.get(), {a});
    Settle();
    EXPECT_EQ(Manager().GetCatalogueIds(), std::vector<long>{a->GetImageId()});
    EXPECT_EQ(frame->GetCurrentView(), view);
}

} // namespace
