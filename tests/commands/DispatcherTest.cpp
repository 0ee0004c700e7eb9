// The command dispatcher: view before frame, update rules, disabled commands, failures that
// handlers throw, posted commands and the Edit image button's drop-down.

#include "frame/FrameFixture.h"

#include "model/exceptions/QNException.h"
#include "commands/QNCommandDispatcher.h"
#include "commands/QNCommandIds.h"
#include "commands/QNCommandTarget.h"
#include "commands/QNWriteHold.h"
#include "frame/QNModeView.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QNFrameTest::FrameFixture;

class Target : public QNCommandTarget {};

TEST(CommandDispatcher, RoutesToTheFirstTargetThatServesTheCommand)
{
    Target view;
    Target frame;
    std::vector<std::string> ran;
    view.Commands().On(7, [&] { ran.push_back("view 7"); });
    frame.Commands().On(7, [&] { ran.push_back("frame 7"); });
    frame.Commands().On(8, [&] { ran.push_back("frame 8"); });
    // An update rule alone decides the state; running goes on to the frame.
    view.Commands().OnUpdate(8, [](QNCommandUI& ui) { ui.SetCheck(true); });
    frame.Commands().OnRange(20, 29, [&](int id) { ran.push_back("range " + std::to_string(id)); },
                             [](QNCommandUI& ui) { ui.Enable(ui.GetId() % 2 == 0); });
    frame.Commands().On(9, [&] { ran.push_back("frame 9"); }, [](QNCommandUI& ui) { ui.Enable(false); });

    QNCommandDispatcher dispatcher(nullptr, [&] { return std::vector<QNCommandTarget*>{&view, &frame}; });
    EXPECT_TRUE(dispatcher.Execute(7));
    EXPECT_TRUE(dispatcher.Execute(8));
    EXPECT_TRUE(dispatcher.Query(8).IsChecked());
    EXPECT_TRUE(dispatcher.Execute(22));
    EXPECT_FALSE(dispatcher.Execute(23));  // disabled by its rule
    EXPECT_FALSE(dispatcher.Execute(9));
    EXPECT_FALSE(dispatcher.Execute(10));  // nobody serves it
    EXPECT_FALSE(dispatcher.Query(10).IsEnabled());
    EXPECT_FALSE(dispatcher.Query(10).IsServed());
    EXPECT_EQ(ran, (std::vector<std::string>{"view 7", "frame 8", "range 22"}));

    // Actions carry the id; a menu's items follow the rules before it shows.
    QMenu menu;
    QAction* seven = dispatcher.MakeAction("Seven", 7, &menu);
    QAction* nine = dispatcher.MakeAction("Nine", 9, &menu);
    QAction* eight = dispatcher.MakeAction("Eight", 8, &menu);
    menu.addActions({seven, nine, eight});
    dispatcher.UpdateMenu(&menu);
    EXPECT_TRUE(seven->isEnabled());
    EXPECT_FALSE(nine->isEnabled());
    EXPECT_TRUE(eight->isChecked());
    EXPECT_EQ(QNCommandDispatcher::CommandId(seven), 7);
    ran.clear();
    seven->trigger();
    EXPECT_EQ(ran, std::vector<std::string>{"view 7"});
}

// A command registered as writing is off while the catalogue's writes are held, whatever its
// rule says, and runs neither by menu nor by accelerator; the others stay as their rules say.
TEST(CommandDispatcher, WritingCommandsAreOffWhileWritesAreHeld)
{
    Target view;
    int runs = 0;
    view.Commands().OnWrite(1, [&] { ++runs; });
    view.Commands().OnWrite(2, [&] { ++runs; }, [](QNCommandUI& ui) { ui.SetCheck(true); });
    view.Commands().On(3, [&] { ++runs; });
    QNCommandDispatcher dispatcher(nullptr, [&] { return std::vector<QNCommandTarget*>{&view}; });
    QNWriteHold::SetHeld(true);
    struct Release {
        ~Release() { QNWriteHold::SetHeld(false); }
    } release;
    EXPECT_FALSE(dispatcher.Query(1).IsEnabled());
    EXPECT_TRUE(dispatcher.Query(1).IsServed());
    EXPECT_FALSE(dispatcher.Query(2).IsEnabled());
    EXPECT_TRUE(dispatcher.Query(2).IsChecked());
    EXPECT_TRUE(dispatcher.Query(3).IsEnabled());
    EXPECT_FALSE(dispatcher.Execute(1));
    EXPECT_TRUE(dispatcher.Execute(3));
    EXPECT_EQ(runs, 1);
    // Registered again as an ordinary command, it is one.
    view.Commands().On(1, [&] { ++runs; });
    EXPECT_TRUE(dispatcher.Query(1).IsEnabled());
    view.Commands().OnWrite(1, [&] { ++runs; });
    QNWriteHold::SetHeld(false);
    EXPECT_TRUE(dispatcher.Execute(1));
    EXPECT_TRUE(dispatcher.Query(2).IsEnabled());
    EXPECT_EQ(runs, 2);
}

class DispatcherFrameTest : public FrameFixture {};

TEST_F(DispatcherFrameTest, FailuresOfHandlersAreReportedNeverThrown)
{
    MakeFrame();
    frame->Commands().On(1103, [] { QN_THROW_CORE(130, "A search of that name exists"); });
    frame->Commands().On(57664, [] { throw std::runtime_error("broken"); });
    frame->Commands().On(1101, [] {}, [](QNCommandUI&) { throw std::runtime_error("rule"); });
    EXPECT_TRUE(frame->ExecuteCommand(1103));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("A search of that name exists"), std::string::npos);
    EXPECT_TRUE(frame->ExecuteCommand(57664));
    EXPECT_EQ(prompts.size(), 2u);
    // A rule that fails leaves its command disabled, without a box.
    EXPECT_FALSE(frame->QueryCommand(1101).IsEnabled());
    EXPECT_FALSE(frame->ExecuteCommand(1101));
    EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(DispatcherFrameTest, TheViewIsAskedBeforeTheFrame)
{
    // Product updates is a command of the main window that no view serves.
    const int id = QNCommand::ProductUpdates;
    MakeFrame();
    Switch(2);
    std::vector<std::string> ran;
    frame->Commands().On(id, [&] { ran.push_back("frame"); });
    EXPECT_TRUE(frame->ExecuteCommand(id));
    frame->GetCurrentView()->Commands().On(id, [&] { ran.push_back("view"); });
    EXPECT_TRUE(frame->ExecuteCommand(id));
    EXPECT_EQ(ran, (std::vector<std::string>{"frame", "view"}));
    // The view's map goes with the view.
    Switch(5);
    ran.clear();
    frame->ExecuteCommand(id);
    EXPECT_EQ(ran, std::vector<std::string>{"frame"});

    // A posted command runs after the switch posted before it, in the new view (the main
    // menu's Import switches to check mode and then posts Import).
    frame->Commands().On(id, [&] { ran.push_back("frame in " + std::to_string(frame->CurrentMode())); });
    ran.clear();
    frame->SetMode(2);
    frame->PostCommand(id);
    EXPECT_TRUE(ran.empty());
    Settle();
    EXPECT_EQ(ran, std::vector<std::string>{"frame in 2"});
}

TEST_F(DispatcherFrameTest, EditImageButtonOpensTheDropDownInsteadOfTheCommand)
{
    MakeFrame();
    Switch(2);
    int ran = 0;
    frame->GetCurrentView()->Commands().On(QNCommand::EditImage, [&] { ++ran; });
    frame->UpdateCommandUI();
    QAction* button = nullptr;
    for (QAction* a : frame->GetToolbar()->actions())
        if (QNCommandDispatcher::CommandId(a) == QNCommand::EditImage)
            button = a;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    EXPECT_EQ(ran, 0);
    QTest::keyClick(frame.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(frame->ToolbarButtonScreenRect(QNCommand::EditImage).isEmpty());
    EXPECT_TRUE(frame->ToolbarButtonScreenRect(QNCommand::Template).isEmpty());
}

} // namespace
