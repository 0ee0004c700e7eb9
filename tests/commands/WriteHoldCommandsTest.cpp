// While the check after an unclean end holds the catalogue's writes, every command that would
// write is off (menu, toolbar, accelerator, the tray's menu, the edit-image drop-down, the
// template's Apply) and the ones that only read stay on; a command asked to write anyway
// refuses before anything is typed. When the hold ends they come back.

#include "commands/CommandsFixture.h"

#include "commands/QNCommandDispatcher.h"
#include "commands/QNCommandIds.h"
#include "commands/QNWriteHold.h"
#include "elements/QNAddElementDialog.h"
#include "elements/QNTemplateCollectionPage.h"
#include "elements/QNTemplateWindow.h"
#include "controls/ControlId.h"
#include "frame/QNCatalogueView.h"
#include "frame/QNMainMenuPanel.h"
#include "frame/QNMainMenuView.h"
#include "frame/QNModeViewCommands.h"
#include "tray/QNImageTray.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <vector>

namespace {

using QNCommandsTest::CommandsFixture;

class WriteHoldCommandsTest : public CommandsFixture {
protected:
    void TearDown() override
    {
        QNWriteHold::SetHeld(false);
        QNAddElementDialog::SetRunner({});
        CommandsFixture::TearDown();
    }

    // The mode with a tray holding a selected picture of the given status, one complete and
    // one not (so that both catalogue marks are offered).
    void ShowWithSelection(int mode, int status)
    {
        Image* incomplete = Picture(status, false);
        Image* complete = Picture(status, true);
        Switch(mode);
        QNImageTray* tray = QNImageTray::Instance();
        ASSERT_NE(tray, nullptr);
        tray->AddImageWithThumbnail(incomplete, false);
        tray->AddImageWithThumbnail(complete, false);
        tray->SetSelected(tray->GetTotalCount() - 2, true);
        tray->SetSelected(tray->GetTotalCount() - 1, true);
        Settle();
    }

    // Enabled state of each command, as the menu and the toolbar get it.
    std::map<int, bool> States(const std::vector<int>& ids) const
    {
        std::map<int, bool> states;
        for (int id : ids)
            states[id] = frame->QueryCommand(id).IsEnabled();
        return states;
    }

    static std::map<int, bool> All(const std::vector<int>& ids, bool enabled)
    {
        std::map<int, bool> states;
        for (int id : ids)
            states[id] = enabled;
        return states;
    }

    static std::map<int, bool> MenuStates(const QMenu& menu)
    {
        std::map<int, bool> states;
        for (const QAction* a : menu.actions())
            if (!a->isSeparator() && !a->menu())
                states[a->data().toInt()] = a->isEnabled();
        return states;
    }
};

struct ModeCase {
    int mode;
    int status;
    std::vector<int> writes; // enabled with the selection, off while held
    std::vector<int> reads;  // enabled with the selection, held or not
};

TEST_F(WriteHoldCommandsTest, WritingCommandsAreOffWhileHeldInEveryMode)
{
    using namespace QNCommand;
    const ModeCase cases[] = {
        {2, 0, {Import, Accept, Delete, TrayRefreshThumbs}, {Export, Catalogue, TraySelectAll}},
        {3, 1, {AddElement, Delete, CatalogueComplete, CatalogueIncomplete, TrayRefreshThumbs},
         {Export, TraySortSizeAscending}},
        {5, 1, {AddGroup, Delete, TrayRefreshThumbs}, {Export, Catalogue}},
        {1, 1, {Import}, {Backup}},
    };
    MakeFrame();
    QNModeViewCommands::SetImportRunner([](QWidget*) {});
    struct Restore {
        ~Restore() { QNModeViewCommands::SetImportRunner({}); }
    } restore;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.mode == 1)
            Switch(1);
        else
            ShowWithSelection(c.mode, c.status);
        EXPECT_EQ(States(c.writes), All(c.writes, true));
        EXPECT_EQ(States(c.reads), All(c.reads, true));
        QNWriteHold::SetHeld(true);
        EXPECT_EQ(States(c.writes), All(c.writes, false));
        EXPECT_EQ(States(c.reads), All(c.reads, true));
        QNWriteHold::SetHeld(false);
        EXPECT_EQ(States(c.writes), All(c.writes, true));
    }

    // The main menu's Add pictures button imports, as Import does.
    Switch(1);
    auto* view = dynamic_cast<QNMainMenuView*>(frame->GetCurrentView());
    ASSERT_NE(view, nullptr);
    auto* add = ControlId::Find<QToolButton>(view->GetPanel(), QNMainMenuPanel::AddImagesButtonId);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    QNWriteHold::SetHeld(true);
    EXPECT_FALSE(add->isEnabled());
    QNWriteHold::SetHeld(false);
    EXPECT_TRUE(add->isEnabled());
}

// The fault that was found: Add element was offered during the check; its OK then failed
// and the typed element was gone. Now nothing opens, by the toolbar or when asked directly.
TEST_F(WriteHoldCommandsTest, AddElementOpensNothingWhileHeld)
{
    MakeFrame();
    ShowWithSelection(3, 1);
    int runs = 0;
    QNAddElementDialog::SetRunner([&runs](QNAddElementDialog&) {
        ++runs;
        return false;
    });
    QNWriteHold::SetHeld(true);
    Questions questions;
    EXPECT_FALSE(frame->ExecuteCommand(QNCommand::AddElement));
    EXPECT_TRUE(questions.asked.empty());
    ASSERT_NE(frame->GetCurrentView(), nullptr);
    EXPECT_TRUE(frame->GetCurrentView()->OnCommand(QNCommand::AddElement));
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(questions.asked.size(), 1u);
    // The box says why (the check runs, nothing was changed).
    EXPECT_TRUE(questions.asked[0].text.startsWith(Label("UIDialogWritesHeld").section(QLatin1Char('%'), 0, 0)))
        << questions.asked[0].text.toStdString();
    QNWriteHold::SetHeld(false);
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::AddElement));
    EXPECT_EQ(runs, 1);
}

// A command that is off because writes are held says why where the user looks: the toolbar
// button's tooltip and the status tip; its own tip comes back when the hold ends.
TEST_F(WriteHoldCommandsTest, TheToolbarsAddElementSaysWhyItIsOff)
{
    MakeFrame();
    ShowWithSelection(3, 1);
    QAction* add = nullptr;
    for (QAction* a : frame->GetToolbar()->actions())
        if (QNCommandDispatcher::CommandId(a) == QNCommand::AddElement)
            add = a;
    ASSERT_NE(add, nullptr);
    frame->UpdateCommandUI();
    ASSERT_TRUE(add->isEnabled());
    const QString plain = add->toolTip();
    const QString why = Label("UIStatusCheckingCatalogue");

    QNWriteHold::SetHeld(true);
    frame->UpdateCommandUI();
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(add->toolTip().contains(why)) << add->toolTip().toStdString();
    EXPECT_TRUE(add->toolTip().startsWith(plain)) << add->toolTip().toStdString();
    EXPECT_EQ(add->statusTip(), why);
    // A command that only reads says nothing of the hold.
    for (QAction* a : frame->GetToolbar()->actions()) {
        if (QNCommandDispatcher::CommandId(a) == QNCommand::Template) {
            EXPECT_FALSE(a->toolTip().contains(why));
        }
    }

    // The holder's own reason, when it gave one.
    QNWriteHold::SetReason(QStringLiteral("No changes in this run."));
    frame->UpdateCommandUI();
    EXPECT_EQ(add->statusTip(), QStringLiteral("No changes in this run."));

    QNWriteHold::SetHeld(false);
    frame->UpdateCommandUI();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), plain);
    EXPECT_TRUE(add->statusTip().isEmpty());
}

// The menus that the tray and the edit-image button open themselves, and the template's Apply.
TEST_F(WriteHoldCommandsTest, TrayMenuEditImageChoicesAndTemplateApplyAreOffWhileHeld)
{
    using namespace QNCommand;
    MakeFrame();
    ShowWithSelection(3, 1);
    QNImageTray* tray = QNImageTray::Instance();
    auto* view = dynamic_cast<QNCatalogueView*>(frame->GetCurrentView());
    ASSERT_NE(view, nullptr);
    QToolButton* apply = view->GetTemplateWindow()->GetPage()->ButtonOf(QNTemplateCollectionPage::ApplyCommand);
    ASSERT_NE(apply, nullptr);

    for (bool held : {false, true, false}) {
        SCOPED_TRACE(held);
        QNWriteHold::SetHeld(held);
        QMenu trayMenu;
        tray->BuildTrayMenu(trayMenu, 3);
        const std::map<int, bool> trayItems = MenuStates(trayMenu);
        EXPECT_EQ(trayItems.at(TrayRefreshThumbs), !held);
        EXPECT_EQ(trayItems.at(CatalogueComplete), !held);
        EXPECT_EQ(trayItems.at(CatalogueIncomplete), !held);
        EXPECT_TRUE(trayItems.at(TraySelectAll));
        EXPECT_TRUE(trayItems.at(TrayShowAll));

        std::unique_ptr<QMenu> editMenu(QNModeViewCommands::BuildEditImageMenu({{"viewer", "/usr/bin/true"}}, nullptr));
        const std::map<int, bool> editItems = MenuStates(*editMenu);
        EXPECT_EQ(editItems.at(EditDefaultProgram), !held);
        EXPECT_EQ(editItems.at(1), !held);
        EXPECT_EQ(editItems.at(EditBrowseProgram), !held);

        EXPECT_EQ(apply->isEnabled(), !held);
    }
}

} // namespace
