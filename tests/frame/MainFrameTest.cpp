// The main window: run-time menu, accelerators, enable rules per mode, mode switching with
// its history and titles, toolbars, help and the placement written at exit.

#include "frame/FrameFixture.h"

#include "model/values/Rectangle.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "commands/QNCommandDispatcher.h"
#include "commands/QNCommandIds.h"
#include "commands/QNFrameLayout.h"
#include "frame/QNModeView.h"
#include "settings/QNSettingsSheet.h"
#include "system/QNScreenPlacement.h"
#include "system/QNUrlOpener.h"
#include "tray/QNRefreshablePanel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QNFrameTest::FrameFixture;
using QNShellTest::ResetStores;

// The menu bar as text: one line per entry, nested entries indented; "text id", "-" for a
// separator, "text >" for a sub-menu.
void DumpMenu(const QMenu* menu, int depth, std::ostringstream& out)
{
    for (QAction* a : menu->actions()) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ');
        if (a->isSeparator()) {
            out << "-\n";
        } else if (a->menu()) {
            out << a->text().toStdString() << " >\n";
            DumpMenu(a->menu(), depth + 1, out);
        } else {
            out << a->text().toStdString() << " " << QNCommandDispatcher::CommandId(a) << "\n";
        }
    }
}

std::string DumpMenuBar(const QMenuBar* bar)
{
    std::ostringstream out;
    for (QAction* a : bar->actions()) {
        out << a->text().toStdString() << "\n";
        DumpMenu(a->menu(), 1, out);
    }
    return out.str();
}

// Every action of the menu bar with a command id.
std::vector<QAction*> MenuActions(const QMenuBar* bar)
{
    std::vector<QAction*> result;
    std::vector<const QMenu*> open;
    for (QAction* a : bar->actions())
        open.push_back(a->menu());
    while (!open.empty()) {
        const QMenu* m = open.back();
        open.pop_back();
        for (QAction* a : m->actions()) {
            if (a->menu())
                open.push_back(a->menu());
            else if (!a->isSeparator())
                result.push_back(a);
        }
    }
    return result;
}

// The menu of the Part, by label key: popup, then its entries.
const char* const ExpectedMenu =
    "MenuFile\n"
    "  MenuFileImport 1001\n  MenuFileExport 1002\n  -\n  MenuFileBackup 809\n  -\n  MenuFileExit 57665\n"
    "MenuEdit\n"
    "  MenuEditSave 1102\n  MenuEditRevert 1101\n  MenuEditTemplate 1208\n  -\n  MenuEditSettings 1103\n"
    "MenuMode\n"
    "  MenuModeMainMenu 1201\n  MenuModeCheck 1203\n  MenuModeBrowse 1202\n  MenuModeSearch 1205\n"
    "MenuSearch\n"
    "  MenuSearchNewSearch 32834\n  MenuSearchEditSearch 32835\n  MenuSearchSaveSearch 32836\n  -\n  MenuSearchFindSimilar 1422\n"
    "MenuImage\n"
    "  MenuImageAccept 1301\n  MenuImageDelete 1302\n  -\n  MenuImageCatalogue 1304\n  MenuImageEditImage 1317\n"
    "  -\n  MenuModeSlideshow 32798\n"
    "MenuTray\n"
    "  MenuTraySelectAll 1401\n  MenuTrayDeselectAll 1402\n  MenuTraySelectInverse 1406\n  -\n"
    "  MenuTrayHideSelected 1403\n  MenuTrayHideNotSelected 1404\n  MenuTrayShowAll 1405\n  -\n"
    "  MenuTrayRefreshThumbs 1416\n  -\n  MenuTrayReimport 1417\n  -\n"
    "  MenuTrayCatalogueComplete 1420\n  MenuTrayCatalogueIncomplete 1421\n  -\n"
    "  MenuTraySortBy >\n"
    "    MenuTraySortCreatedAscending 1407\n    MenuTraySortCreatedDescending 1409\n"
    "    MenuTraySortImportedAscending 1410\n    MenuTraySortImportedDescending 1411\n"
    "    MenuTraySortModifiedAscending 1412\n    MenuTraySortModifiedDescending 1413\n"
    "    MenuTraySortSizeAscending 1414\n    MenuTraySortSizeDescending 1415\n"
    "MenuHelp\n"
    "  MenuHelpContents 57670\n  MenuHelpProductUpdates 810\n  -\n  MenuHelpAbout 57664\n";

// Label keys of the menu as they stand in ExpectedMenu.
std::vector<std::string> MenuKeys()
{
    std::vector<std::string> keys;
    std::istringstream in(ExpectedMenu);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "-")
            keys.push_back(word);
    }
    return keys;
}

// ExpectedMenu with every key replaced by the fixture's text "<key>", and the one entry with
// an accelerator mark and a shortcut text.
std::string ExpectedMenuTexts()
{
    std::string text = ExpectedMenu;
    for (const std::string& key : MenuKeys()) {
        const std::string replacement = key == "MenuFileImport" ? "<&MenuFileImport>\tCtrl+I" : "<" + key + ">";
        for (size_t at = 0; (at = text.find(key, at)) != std::string::npos;) {
            const bool whole = (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n') &&
                               (text[at + key.size()] == ' ' || text[at + key.size()] == '\n');
            if (whole) {
                text.replace(at, key.size(), replacement);
                at += replacement.size();
            } else {
                at += key.size();
            }
        }
    }
    return text;
}

class MainFrameTest : public FrameFixture {
protected:
    // A label file of the fixture: every menu key reads "<key>"; the import item gets an
    // accelerator mark before byte 1 and the shortcut text Ctrl+I.
    void WriteFixtureLabels()
    {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
            "<UIStrings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:noNamespaceSchemaLocation=\"QNUIStrings.xsd\">\n  <Labels Locale=\"en\">\n";
        for (const std::string& key : MenuKeys()) {
            if (key == "MenuFileImport")
                xml += "    <Label Key=\"MenuFileImport\" Value=\"&lt;MenuFileImport&gt;\" "
                       "AcceleratorPosition=\"1\" ShortcutText=\"Ctrl+I\"/>\n";
            else
                xml += "    <Label Key=\"" + key + "\" Value=\"&lt;" + key + "&gt;\"/>\n";
        }
        xml += "    <Label Key=\"UITitleSprig\" Value=\"Fixture\"/>\n"
               "    <Label Key=\"UITitleCheck\" Value=\"Checking\"/>\n"
               "  </Labels>\n</UIStrings>\n";
        Write("QNUIStrings.xml", xml);
    }
};

TEST_F(MainFrameTest, MenuTreeIsBuiltFromTheLabelKeysOfTheTable)
{
    WriteFixtureLabels();
    MakeFrame();
    EXPECT_EQ(DumpMenuBar(frame->menuBar()), ExpectedMenuTexts());
    // Titles come from the same file; a key the file lacks shows itself.
    EXPECT_EQ(frame->windowTitle().toStdString(), "Fixture 2.0 - UITitleMainMenu");
    Switch(2);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Fixture 2.0 - Checking");
}

TEST_F(MainFrameTest, EveryLabelKeyOfTheFrameTablesIsShipped)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    std::vector<std::string> keys = MenuKeys();
    for (const QNFrameLayout::ToolTip& t : QNFrameLayout::ToolTips())
        keys.push_back(t.label);
    for (const char* k : {"UIToolbarImport", "UIToolbarAccept", "UIToolbarDelete", "UIToolbarCatalogue",
                          "UIToolbarEditImage", "UIToolbarAddElement", "UIToolbarTemplate", "UIToolbarDone",
                          "UIToolbarSearch", "UIToolbarExport", "UIToolbarSlideshow", "UIToolbarAddGroup"})
        keys.push_back(k);
    for (const std::string& key : keys)
        EXPECT_NE(labels.GetLabel(key), key) << key << " is missing from the shipped label file";
}

// The accelerator table of the Part: keys -> command.
struct AcceleratorCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    int id;
};

TEST_F(MainFrameTest, AcceleratorsRunTheirCommands)
{
    MakeFrame();
    const std::vector<AcceleratorCase> cases = {
        {Qt::Key_1, Qt::ControlModifier, 1201},
        {Qt::Key_2, Qt::ControlModifier, 1203},
        {Qt::Key_3, Qt::ControlModifier, 1202},
        {Qt::Key_4, Qt::ControlModifier, 1205},
        {Qt::Key_A, Qt::ControlModifier, 1401},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 1301},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 1304},
        {Qt::Key_D, Qt::ControlModifier, 1402},
        {Qt::Key_E, Qt::ControlModifier, 1002},
        {Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, 1304},
        {Qt::Key_F, Qt::ControlModifier, 32834},
        {Qt::Key_G, Qt::ControlModifier, 1103},
        {Qt::Key_H, Qt::ControlModifier, 1403},
        {Qt::Key_H, Qt::ControlModifier | Qt::AltModifier, 1405},
        {Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier, 1404},
        {Qt::Key_I, Qt::ControlModifier, 1001},
        {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, 1317},
        {Qt::Key_L, Qt::ControlModifier, 32798},
        {Qt::Key_R, Qt::ControlModifier, 1101},
        {Qt::Key_S, Qt::ControlModifier, 1102},
        {Qt::Key_T, Qt::ControlModifier, 1208},
        {Qt::Key_Delete, Qt::NoModifier, 1302},
        {Qt::Key_F1, Qt::NoModifier, 57670},
        {Qt::Key_F6, Qt::NoModifier, 57680},
        {Qt::Key_F6, Qt::ShiftModifier, 57681},
    };
    // Without a view every command reaches the frame; a probe in the frame's map records it.
    Switch(0);
    ASSERT_EQ(frame->GetCurrentView(), nullptr);
    std::vector<int> ran;
    for (const AcceleratorCase& c : cases)
        frame->Commands().On(c.id, [&ran, id = c.id] { ran.push_back(id); });
    for (const AcceleratorCase& c : cases) {
        ran.clear();
        QTest::keyClick(frame.get(), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(ran, std::vector<int>{c.id}) << "key " << c.key << " modifiers " << c.modifiers;
    }

    // An accelerator of a command nobody serves does nothing (the item is disabled).
    frame->Commands().Remove(1102);
    ran.clear();
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ran.empty());
}

TEST_F(MainFrameTest, ControlDigitsSwitchModesAndTitles)
{
    MakeFrame();
    const std::string app = XercesLabelFile::Instance().GetLabel("UITitleSprig") + " 2.0";
    EXPECT_EQ(frame->CurrentMode(), 1);
    EXPECT_EQ(frame->windowTitle().toStdString(), app + " - Main menu");
    struct Case {
        Qt::Key key;
        int mode;
        const char* title;
    };
    for (const Case& c : {Case{Qt::Key_2, 2, "Check"}, Case{Qt::Key_3, 5, "Browse"}, Case{Qt::Key_4, 4, "Search"},
                          Case{Qt::Key_1, 1, "Main menu"}}) {
        QTest::keyClick(frame.get(), c.key, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(frame->CurrentMode(), c.mode);
        ASSERT_NE(frame->GetCurrentView(), nullptr);
        EXPECT_EQ(frame->GetCurrentView()->Mode(), c.mode);
        EXPECT_EQ(frame->windowTitle().toStdString(), app + " - " + c.title);
    }
    // Catalogue has no menu entry and no key of its own; mode 0 shows the program's title alone.
    Switch(3);
    EXPECT_EQ(frame->windowTitle().toStdString(), app + " - Catalogue");
    Switch(0);
    EXPECT_EQ(frame->windowTitle().toStdString(), app);
}

// The commands enabled in each mode while no image tray, panel or later window exists; every
// other menu item is disabled.
TEST_F(MainFrameTest, MenuItemsNobodyServesAreDisabledPerMode)
{
    MakeFrame();
    const std::set<int> always = {57665, 1103, 1201, 1203, 1202, 1205, 57670, 810, 57664};
    // The tray commands 1401-1416 (1408 is not used) are served while a tray exists: in every
    // mode but the main menu. With an empty tray nothing is selected, so the commands on the
    // selection (accept, delete, re-import, the cataloguing marks) stay disabled.
    std::set<int> tray;
    for (int id = 1401; id <= 1416; ++id)
        if (id != 1408)
            tray.insert(id);
    auto with = [](std::set<int> a, std::initializer_list<int> b) {
        a.insert(b);
        return a;
    };
    struct Case {
        int mode;
        std::set<int> extra;   // enabled besides the ones always enabled
        int radio;             // mode item with the radio mark (0: none)
    };
    // Import (1001) runs from the main menu (through check mode) and in check mode; the
    // search commands (32834-32836) in search mode; Add group (5056) in browse mode; the
    // template window (1208) in catalogue mode.
    for (const Case& c : {Case{1, {809, 1001}, 1201}, Case{2, with(tray, {1001}), 1203}, Case{3, with(tray, {1208}), 0},
                          Case{4, with(tray, {32834, 32835, 32836}), 1205}, Case{5, with(tray, {5056}), 1202}}) {
        Switch(c.mode);
        frame->UpdateCommandUI();
        for (QAction* a : MenuActions(frame->menuBar())) {
            const int id = QNCommandDispatcher::CommandId(a);
            const bool expected = always.count(id) > 0 || c.extra.count(id) > 0;
            EXPECT_EQ(a->isEnabled(), expected) << "mode " << c.mode << " command " << id;
            if (id == 1201 || id == 1203 || id == 1202 || id == 1205) {
                EXPECT_EQ(a->isChecked(), id == c.radio) << "mode " << c.mode << " command " << id;
            }
        }
        // 1420 and 1421 stay disabled outside catalogue mode whatever the tray does.
        EXPECT_FALSE(frame->QueryCommand(1420).IsEnabled());
    }
}

struct ToolbarCase {
    int mode;
    std::vector<int> buttons;                     // 0: separator
    std::vector<std::pair<int, std::string>> texts;  // position -> label key
    std::set<int> enabled;
};

TEST_F(MainFrameTest, EachViewLoadsItsToolbarWithTextsTooltipsAndImages)
{
    MakeFrame();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const std::set<int> modes = {1201, 1203, 1202, 1205};
    const std::vector<ToolbarCase> cases = {
        {1, {1201, 0, 1203, 1202, 1205}, {}, modes},
        {2,
         {1201, 0, 1203, 1202, 1205, 0, 1001, 1301, 1302, 0, 1304, 1317},
         {{6, "UIToolbarImport"}, {7, "UIToolbarAccept"}, {8, "UIToolbarDelete"}, {10, "UIToolbarCatalogue"},
          {11, "UIToolbarEditImage"}},
         {1201, 1203, 1202, 1205, 1001}},
        {3,
         {1201, 0, 1203, 1202, 1205, 0, 5057, 1208, 0, 5052},
         {{6, "UIToolbarAddElement"}, {7, "UIToolbarTemplate"}, {9, "UIToolbarDone"}},
         {1201, 1203, 1202, 1205, 1208, 5052}},
        {4,
         {1201, 0, 1203, 1202, 1205, 0, 32835, 0, 1002, 32798, 1302, 0, 1304, 1317},
         {{6, "UIToolbarSearch"}, {8, "UIToolbarExport"}, {9, "UIToolbarSlideshow"}, {10, "UIToolbarDelete"},
          {12, "UIToolbarCatalogue"}, {13, "UIToolbarEditImage"}},
         {1201, 1203, 1202, 1205, 32835}},
        {5,
         {1201, 0, 1203, 1202, 1205, 0, 1002, 32798, 1302, 5056, 0, 1304, 1317},
         {{6, "UIToolbarExport"}, {7, "UIToolbarSlideshow"}, {8, "UIToolbarDelete"}, {9, "UIToolbarAddGroup"},
          {11, "UIToolbarCatalogue"}, {12, "UIToolbarEditImage"}},
         {1201, 1203, 1202, 1205, 5056}},
    };
    for (const ToolbarCase& c : cases) {
        Switch(c.mode);
        QToolBar* bar = frame->GetToolbar();
        EXPECT_TRUE(bar->isVisible());
        const QList<QAction*> actions = bar->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(c.buttons.size())) << "mode " << c.mode;
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            QAction* a = actions[static_cast<qsizetype>(i)];
            if (c.buttons[i] == 0) {
                EXPECT_TRUE(a->isSeparator()) << "mode " << c.mode << " position " << i;
                continue;
            }
            const int id = c.buttons[i];
            EXPECT_EQ(QNCommandDispatcher::CommandId(a), id) << "mode " << c.mode << " position " << i;
            EXPECT_FALSE(a->icon().isNull()) << "mode " << c.mode << " position " << i;
            EXPECT_EQ(a->toolTip(), frame->ToolTipText(id)) << id;
            EXPECT_EQ(a->isEnabled(), c.enabled.count(id) > 0) << "mode " << c.mode << " command " << id;
            std::string text;
            for (const auto& [position, key] : c.texts)
                if (static_cast<size_t>(position) == i)
                    text = labels.GetLabel(key);
            EXPECT_EQ(a->text().toStdString(), text) << "mode " << c.mode << " position " << i;
            EXPECT_EQ(a->property(QNModeView::DropDownProperty).toBool(), id == 1317 && c.mode != 3);
        }
    }
    EXPECT_EQ(frame->ToolTipText(1205).toStdString(), labels.GetLabel("UIToolTipSearchMode"));
    EXPECT_EQ(frame->ToolTipText(5045).toStdString(), labels.GetLabel("UIToolTipRotateCW"));
    EXPECT_TRUE(frame->ToolTipText(1408).isEmpty());
    EXPECT_FALSE(frame->GetOverspillOverlay().isNull());
    EXPECT_EQ(frame->GetCompleteOverlay().size(), QSize(32, 32));
    EXPECT_EQ(frame->ShowToolbar(0), frame->GetToolbar());
    EXPECT_FALSE(frame->GetToolbar()->isVisible());
}

TEST_F(MainFrameTest, ModeHistoryBackAndForward)
{
    MakeFrame();
    QSignalSpy switches(frame.get(), &QNMainFrame::ModeSwitched);
    // The current mode again: no entry, no switch.
    frame->SetMode(1);
    Settle();
    EXPECT_EQ(frame->History(), std::vector<int>{1});
    EXPECT_EQ(switches.count(), 0);
    // At the first entry Back does nothing; at the last entry Forward does nothing.
    frame->GoBack();
    frame->GoForward();
    Settle();
    EXPECT_EQ(switches.count(), 0);

    Switch(2);
    Switch(5);
    EXPECT_EQ(frame->History(), (std::vector<int>{1, 2, 5}));
    frame->GoBack();
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 2);
    frame->GoBack();
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 1);
    EXPECT_EQ(frame->History(), (std::vector<int>{1, 2, 5}));  // back never changes the history
    Switch(4);
    EXPECT_EQ(frame->History(), (std::vector<int>{1, 4}));
    EXPECT_EQ(frame->HistoryIndex(), 1);
    switches.clear();
    frame->GoForward();
    Settle();
    EXPECT_EQ(switches.count(), 0);
    EXPECT_EQ(frame->CurrentMode(), 4);
    frame->GoBack();
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 1);
    EXPECT_EQ(frame->HistoryIndex(), 0);
    frame->GoForward();
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 4);
}

TEST_F(MainFrameTest, SwitchIsPostedAndReplacesTheView)
{
    MakeFrame();
    QPointer<QNModeView> first = frame->GetCurrentView();
    ASSERT_TRUE(first);
    QSignalSpy switches(frame.get(), &QNMainFrame::ModeSwitched);
    // Inside a handler nothing is switched yet; two requests before the loop runs build once.
    frame->SetMode(2);
    frame->SetMode(5);
    EXPECT_EQ(frame->CurrentMode(), 1);
    EXPECT_EQ(frame->RequestedMode(), 5);
    EXPECT_EQ(frame->GetCurrentView(), first.data());
    Settle();
    EXPECT_EQ(switches.count(), 1);
    EXPECT_TRUE(first.isNull());  // the old view is gone
    EXPECT_EQ(frame->GetCurrentView()->Mode(), 5);
    EXPECT_EQ(frame->centralWidget(), frame->GetCurrentView());
    EXPECT_EQ(frame->GetCurrentView()->objectName().toStdString(), "id59648");

    // Re-applied fonts rebuild the view without touching the history.
    QPointer<QNModeView> before = frame->GetCurrentView();
    frame->ReapplyFonts();
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(frame->GetCurrentView(), nullptr);
    EXPECT_EQ(frame->GetCurrentView()->Mode(), 5);
    EXPECT_EQ(frame->History(), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(frame->HistoryIndex(), 2);
}

TEST_F(MainFrameTest, HelpAndProductUpdatesOpenThroughTheUrlSeam)
{
    MakeFrame();
    std::filesystem::create_directories(File("help"));
    std::ofstream(File("help/help.htm")) << "<html></html>";
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::HelpContents));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], QUrl::fromLocalFile(QString::fromStdString(File("help/help.htm").string())));
    QTest::keyClick(frame.get(), Qt::Key_F1);
    EXPECT_EQ(urls.size(), 2u);
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::ProductUpdates));
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[2].path().toStdString().substr(urls[2].path().size() - 11), "/update.php");
    EXPECT_EQ(urls[2].query().toStdString(), "edition=sprig&version=20");
}

// A page nobody could show, or no address at all, is told to the user as Help does.
TEST_F(MainFrameTest, ProductUpdatesThatCannotBeShownAreTold)
{
    MakeFrame();
    QNUrlOpener::ScopedHandler refuse([this](const QUrl& url) {
        urls.push_back(url);
        return false;
    });
    XercesConfigurationFile::Instance().SetString("ProductUpdateURL", "https://updates.example.net/qn");
    prompts.clear();
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::ProductUpdates));
    EXPECT_EQ(urls.size(), 1u);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("https://updates.example.net/qn/update.php"), std::string::npos) << prompts[0];

    XercesConfigurationFile::Instance().SetString("ProductUpdateURL", "");
    prompts.clear();
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::ProductUpdates));
    EXPECT_EQ(urls.size(), 1u);  // nothing to open
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], XercesLabelFile::Instance().GetLabel("UIDialogProductUpdatesNoAddress"));
}

TEST_F(MainFrameTest, ExitClosesTheWindow)
{
    MakeFrame();
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Exit));
    EXPECT_FALSE(frame->isVisible());
}

// A panel with unsaved edits that answers the question as the test says.
class EditedPanel : public QNRefreshablePanel {
public:
    EditedPanel() { RegisterPanel(this); }
    ~EditedPanel() override { UnregisterPanel(this); }
    bool IsUnchanged() override { return !dirty; }
    void ConfirmSave() override { dirty = false; }
    bool ConfirmSaveOrKeep() override
    {
        ++asked;
        shownWhileAsked = shownWhileAsked && frameShown();
        if (keep)
            return false;
        dirty = false;
        return true;
    }
    void Refresh() override {}

    bool dirty = true;
    bool keep = true;
    int asked = 0;
    bool shownWhileAsked = true;
    std::function<bool()> frameShown;
};

// Closing the window with unsaved edits asks while it still shows; Cancel keeps it open.
TEST_F(MainFrameTest, ClosingWithUnsavedEditsAsksFirstAndCancelKeepsTheWindow)
{
    MakeFrame();
    EditedPanel panel;
    panel.frameShown = [this] { return frame->isVisible(); };
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Exit));
    EXPECT_EQ(panel.asked, 1);
    EXPECT_TRUE(panel.shownWhileAsked);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(panel.IsUnchanged());

    panel.keep = false;
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Exit));
    EXPECT_EQ(panel.asked, 2);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(panel.IsUnchanged());
}

// A stored place larger than the screen, or below it, is brought inside its available area.
TEST_F(MainFrameTest, StoredPlaceIsKeptInsideTheScreen)
{
    const QRect area = QNScreenPlacement::AvailableArea(QRect(0, 0, 10, 10));
    ASSERT_FALSE(area.isEmpty());
    struct Case {
        const char* what;
        QRect stored;
    };
    const Case cases[] = {
        {"taller than the screen", QRect(area.left() + 20, area.top() + 90, area.width() / 2, area.height() + 300)},
        {"below the screen", QRect(area.left() + 10, area.bottom() - 40, area.width() / 2, area.height() / 2)},
        {"wider and left of it", QRect(area.left() - 500, area.top() + 10, area.width() + 200, area.height() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XercesConfigurationFile::Instance().SetRect(
            "MainWindowPosition", Rectangle(c.stored.left(), c.stored.top(), c.stored.right() + 1, c.stored.bottom() + 1));
        QNMainFrame placed;
        const QRect g = placed.geometry();
        EXPECT_TRUE(area.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    }
    // A place that fits stays as it is.
    const QRect fits(area.left() + 40, area.top() + 60, area.width() - 60, area.height() - 100);
    XercesConfigurationFile::Instance().SetRect(
        "MainWindowPosition", Rectangle(fits.left(), fits.top(), fits.right() + 1, fits.bottom() + 1));
    QNMainFrame placed;
    EXPECT_EQ(placed.geometry(), fits);
}

TEST_F(MainFrameTest, PlacementIsWrittenToTheFileAtExit)
{
    ASSERT_TRUE(Start());
    QNMainFrame* f = app->GetMainFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->IsSavingPlacement());
    // Inside the test screen (800 x 800): a restart keeps it where it is.
    f->setGeometry(40, 60, 740, 560);
    Settle();
    Exit();
    ResetStores();
    const Rectangle r = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    EXPECT_EQ(r.GetX1(), 40);
    EXPECT_EQ(r.GetY1(), 60);
    EXPECT_EQ(r.GetX2(), 780);
    EXPECT_EQ(r.GetY2(), 620);
    EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("MainWindowMaximized"));

    // Maximized at exit: only the flag; the rectangle stays the last normal one.
    ResetStores();
    ASSERT_TRUE(Start());
    app->GetMainFrame()->showMaximized();
    Settle();
    Exit();
    ResetStores();
    EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("MainWindowMaximized"));
    EXPECT_EQ(XercesConfigurationFile::Instance().GetRect("MainWindowPosition").GetX1(), 40);
}

// The first run's three-quarter placement is not the user's: it is not stored, at exit
// neither; once the user moves the window, the new placement is.
TEST_F(MainFrameTest, TheFirstRunPlacementIsNotStored)
{
    Edit("QNConfiguration.xml", "<FirstRun>false</FirstRun>", "<FirstRun>true</FirstRun>");
    QNApplication::SetFirstRunWizardRunner([](QNMainFrame*) { return true; });
    ASSERT_TRUE(Start());
    QNMainFrame* f = app->GetMainFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->IsSavingPlacement());
    Settle();
    Exit();
    ResetStores();
    Rectangle r = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    EXPECT_EQ(std::vector<int>({r.GetX1(), r.GetY1(), r.GetX2(), r.GetY2()}), std::vector<int>({80, 60, 1280, 860}));
    EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("FirstRun"));

    // Moved after the first run: stored.
    Edit("QNConfiguration.xml", "<FirstRun>false</FirstRun>", "<FirstRun>true</FirstRun>");
    ResetStores();
    ASSERT_TRUE(Start());
    app->GetMainFrame()->setGeometry(150, 100, 1000, 700);
    Settle();
    Exit();
    ResetStores();
    r = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    EXPECT_EQ(r.GetX1(), 150);
    EXPECT_EQ(r.GetY1(), 100);
}

TEST_F(MainFrameTest, WindowKeepsItsMinimumSize)
{
    MakeFrame();
    EXPECT_EQ(frame->minimumSize(), QSize(730, 520));
    frame->resize(500, 300);
    Settle();
    EXPECT_GE(frame->width(), 730);
    EXPECT_GE(frame->height(), 520);
}

} // namespace

namespace {

class SettingsAndAboutTest : public QNFrameTest::FrameFixture {};

TEST_F(SettingsAndAboutTest, SettingsAndAboutRunModallyAndTheSheetHooksReachTheFrame)
{
    MakeFrame();
    Switch(5);
    std::vector<std::string> shown;
    auto closeModal = [&] {
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                shown.push_back(w->metaObject()->className());
                w->close();
            }
        });
    };
    closeModal();
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Settings));
    closeModal();
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::About));
    EXPECT_EQ(shown, (std::vector<std::string>{"QNSettingsSheet", "QNAboutDialog"}));

    // The fonts page's hook rebuilds the view; the template hook is harmless outside mode 3.
    QPointer<QNModeView> before = frame->GetCurrentView();
    ASSERT_TRUE(QNSettingsSheet::GetHooks().reapplyFonts);
    QNSettingsSheet::GetHooks().reapplyFonts();
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(frame->GetCurrentView(), nullptr);
    EXPECT_EQ(frame->GetCurrentView()->Mode(), 5);
    QNSettingsSheet::GetHooks().refreshTemplateWindow();
    frame.reset();
    EXPECT_FALSE(QNSettingsSheet::GetHooks().reapplyFonts);
}

} // namespace
