// The groups page and the group dialog over a small catalogue: groups Alpha, beta and Gamma,
// pictures 1 and 2 in Alpha, picture 3 in Gamma.

#include "SettingsFixture.h"

#include "model/records/Group.h"
#include "controls/ControlId.h"
#include "settings/QNGroupDialog.h"
#include "settings/QNGroupsSettingsPage.h"
#include "commands/QNWriteHold.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using QNSettingsTest::Label;
using QNSettingsTest::SettingsFixture;

// The tests work the groups page by its buttons and handlers and compare up to three places that
// must agree: the list shown, the groups in ImageManager and the tables read with Sql. No dialog
// waits for a user: a static dialog runner types a name and presses OK, while message boxes land
// in the fixture's prompts and captions. SetUp fills the tables before connecting, and TearDown
// removes the runner. Further tests use QNGroupDialog without the page, for its rules on names.
class GroupsTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // beta has no pictures, so it can be deleted without a question, while Alpha with two and
        // Gamma with one give the plural and the singular wording.
        Sql("INSERT INTO QNGroup (groupId, name) VALUES (1, 'Alpha'), (2, 'beta'), (3, 'Gamma');"
            "INSERT INTO QNImage (imageId, statusLabel) VALUES (1, 1), (2, 1), (3, 1);"
            "INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (1, 2), (3, 3);");
        // Comes after the inserts, so that the manager finds the rows when it loads.
        ConnectCatalogue();
    }

    void TearDown() override
    {
        // The runner is static and may hold a pointer to this test object, so it must be gone
        // before the object is.
        QNGroupsSettingsPage::SetDialogRunner({});
        SettingsFixture::TearDown();
    }

    // The dialog answers: the typed texts one per run, then OK (the dialog's own check decides).
    void Answer(std::vector<QString> texts)
    {
        // Kept in a member because the runner is called later, when this method has long returned.
        m_texts = std::move(texts);
        QNGroupsSettingsPage::SetDialogRunner([this](QNGroupDialog& dialog) {
            // Running out of answers acts as Cancel. This also ends the loop when the page brings
            // the dialog back after a refusal by the catalogue.
            if (m_texts.empty())
                return false;
            dialog.NameEdit()->setText(m_texts.front());
            m_texts.erase(m_texts.begin());
            dialog.accept();
            // A name the dialog refuses leaves the result unaccepted, so the run then counts as
            // cancelled and uses up its text.
            return dialog.result() == QDialog::Accepted;
        });
    }

    // A page as the sheet shows it.
    std::unique_ptr<QNGroupsSettingsPage> ShowPage()
    {
        auto page = std::make_unique<QNGroupsSettingsPage>();
        page->Create();
        return page;
    }

    static QStringList Entries(const QNGroupsSettingsPage& page)
    {
        QStringList texts;
        for (int i = 0; i < page.List()->count(); ++i)
            texts << page.List()->item(i)->text();
        return texts;
    }

    // Expects exactly one match. A failed assertion leaves only this helper, not the calling test,
    // and needs a function returning void.
    static void Select(QNGroupsSettingsPage& page, const QString& text)
    {
        const auto found = page.List()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        page.List()->setCurrentItem(found.front());
    }

    // Goes through click(), which does nothing on a disabled button, so a press obeys the same
    // state a user would meet.
    static void Press(QNGroupsSettingsPage& page, int id) { ControlId::Find<QPushButton>(&page, id)->click(); }

private:
    std::vector<QString> m_texts;
};

TEST_F(GroupsTest, ListsGroupsSortedIgnoringCase)
{
    auto page = ShowPage();
    // Plain character order would put "beta" after "Gamma", as capitals come first.
    EXPECT_EQ(Entries(*page), (QStringList{"Alpha", "beta", "Gamma"}));
    EXPECT_TRUE(page->List()->selectedItems().isEmpty());
    // The row carries its group in the user data, and GroupOf turns that back into the manager's
    // own pointer. Sorted row 1 must lead to beta, not to the group of another row.
    EXPECT_EQ(QNGroupsSettingsPage::GroupOf(page->List()->item(1)->data(Qt::UserRole)),
              ImageManager::Instance().GetGroupByName("beta"));
}

TEST_F(GroupsTest, DeletingAGroupKeepsItsPictures)
{
    auto page = ShowPage();
    // A group that pictures use asks first, naming how many; No keeps it.
    Select(*page, "Alpha");
    Press(*page, QNGroupsSettingsPage::DeleteId);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("\"Alpha\" holds 2 pictures"), std::string::npos) << prompts[0];
    EXPECT_EQ(Entries(*page), (QStringList{"Alpha", "beta", "Gamma"}));
    EXPECT_NE(ImageManager::Instance().GetGroupByName("Alpha"), nullptr);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroupImageLink"), "3");
    prompts.clear();
    {
        // Replaces the answer No for this block only; the fixture's own handler is back once the
        // block ends.
        QNPrompt::ScopedHandler yes([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            return QMessageBox::Yes;
        });
        Select(*page, "Alpha");
        Press(*page, QNGroupsSettingsPage::DeleteId);
    }
    EXPECT_EQ(prompts.size(), 1u);
    prompts.clear();
    EXPECT_EQ(Entries(*page), (QStringList{"beta", "Gamma"}));
    // No neighbour takes over the selection, so pressing Delete again cannot hit the next group.
    EXPECT_TRUE(page->List()->selectedItems().isEmpty());
    EXPECT_EQ(ImageManager::Instance().GetGroupByName("Alpha"), nullptr);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage"), "3");
    EXPECT_EQ(Sql("SELECT name FROM QNGroup ORDER BY groupId"), "beta\nGamma");
    // Alpha's two links go with it and only Gamma's remains, while all three pictures are still
    // there.
    EXPECT_EQ(Sql("SELECT groupId, imageId FROM QNGroupImageLink"), "3|3");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GroupsTest, EditAndDeleteWithoutSelectionDoNothing)
{
    // A name lies ready so that a dialog opened by mistake would leave a visible change.
    Answer({"Changed"});
    auto page = ShowPage();
    Press(*page, QNGroupsSettingsPage::EditId);
    Press(*page, QNGroupsSettingsPage::DeleteId);
    EXPECT_EQ(Entries(*page), (QStringList{"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroup"), "3");
}

TEST_F(GroupsTest, AddAndRenameStoreAtOnce)
{
    // Blank and existing names are refused by the dialog; the name is kept as typed.
    Answer({"   ", "Gamma", " delta "});
    auto page = ShowPage();
    Press(*page, QNGroupsSettingsPage::AddId);
    EXPECT_EQ(Entries(*page), (QStringList{"Alpha", "beta", "Gamma"}));
    // Takes the second answer, "Gamma", which exists. The third press then takes " delta ", so the
    // list checked next gains one entry and not two.
    Press(*page, QNGroupsSettingsPage::AddId);
    Press(*page, QNGroupsSettingsPage::AddId);
    // The outer blanks are kept, and the leading one sorts the name before "Alpha".
    EXPECT_EQ(Entries(*page), (QStringList{" delta ", "Alpha", "beta", "Gamma"}));
    EXPECT_EQ(Sql("SELECT name FROM QNGroup WHERE groupId > 3"), " delta ");
    // Each change is already in the catalogue, so the page has nothing left to apply.
    EXPECT_FALSE(page->IsModified());

    // Renaming keeps the group's id and pictures; its own name is accepted again.
    Answer({"Alpha", "Omega"});
    Select(*page, "Alpha");
    Press(*page, QNGroupsSettingsPage::EditId);
    EXPECT_EQ(Sql("SELECT name FROM QNGroup WHERE groupId = 1"), "Alpha");
    Select(*page, "Alpha");
    Press(*page, QNGroupsSettingsPage::EditId);
    EXPECT_EQ(Entries(*page), (QStringList{" delta ", "beta", "Gamma", "Omega"}));
    EXPECT_EQ(Sql("SELECT name FROM QNGroup WHERE groupId = 1"), "Omega");
    // Links refer to the group's id, so a rename must update the row and not replace it by a new
    // one.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroupImageLink WHERE groupId = 1"), "2");
}

// A failure in the catalogue is shown in a box, and the list shows what the catalogue holds.
TEST_F(GroupsTest, FailuresAreShownAndTheListRefilled)
{
    auto page = ShowPage();
    const QStringList all{"Alpha", "beta", "Gamma"};
    struct Case {
        const char* trigger;  // statement the catalogue refuses
        int button;
        const char* selected;
    };
    // Each statement is refused once, through the button that leads to it; adding needs no
    // selected row.
    const Case cases[] = {{"INSERT", QNGroupsSettingsPage::AddId, nullptr},
                          {"UPDATE", QNGroupsSettingsPage::EditId, "beta"},
                          {"DELETE", QNGroupsSettingsPage::DeleteId, "beta"}};  // no pictures: no question
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        prompts.clear();
        captions.clear();
        // The trigger aborts the statement inside the catalogue, so the failure arises after the
        // dialog has accepted the name.
        Sql(std::string("CREATE TRIGGER refuse BEFORE ") + c.trigger +
            " ON QNGroup BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        // Only one answer: when the dialog returns after the refusal it is cancelled, which leaves
        // a single box to count. The delete case uses none.
        Answer({"Delta"});
        if (c.selected)
            Select(*page, c.selected);
        Press(*page, c.button);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(captions.front(), Label("UIDialogError"));
        EXPECT_EQ(Entries(*page), all);
        // The manager must be back in step as well: no "Delta" left from a failed add or rename,
        // and beta still present after a failed delete.
        EXPECT_EQ(ImageManager::Instance().GetGroups().size(), 3u);
        EXPECT_EQ(ImageManager::Instance().GetGroupByName("Delta"), nullptr);
        EXPECT_EQ(Sql("SELECT name FROM QNGroup ORDER BY groupId"), "Alpha\nbeta\nGamma");
        // The next case creates a trigger of the same name, so this one has to go first.
        Sql("DROP TRIGGER refuse;");
    }
}

// Edit and Delete need a chosen row; while the check after an unclean end holds writes no
// button that writes is on, and a request says so at once without a dialog.
TEST_F(GroupsTest, ButtonsFollowTheChosenRowAndTheWriteHold)
{
    auto page = ShowPage();
    auto enabled = [&](int id) { return ControlId::Find<QPushButton>(page.get(), id)->isEnabled(); };
    EXPECT_TRUE(enabled(QNGroupsSettingsPage::AddId));
    EXPECT_FALSE(enabled(QNGroupsSettingsPage::EditId));
    EXPECT_FALSE(enabled(QNGroupsSettingsPage::DeleteId));
    Select(*page, "beta");
    EXPECT_TRUE(enabled(QNGroupsSettingsPage::EditId));
    EXPECT_TRUE(enabled(QNGroupsSettingsPage::DeleteId));

    QNWriteHold::SetHeld(true);
    // The hold is shared by the whole process, so it is lifted however the test ends; lifting it
    // twice does no harm.
    struct Release {
        ~Release() { QNWriteHold::SetHeld(false); }
    } release;
    for (int id : {QNGroupsSettingsPage::AddId, QNGroupsSettingsPage::EditId, QNGroupsSettingsPage::DeleteId})
        EXPECT_FALSE(enabled(id)) << id;
    Answer({"Delta"});
    // Called directly because the button is disabled and a click would not get through. The
    // handler has to check the hold itself, and the waiting "Delta" would show up in the count if
    // a dialog ran.
    page->OnAddGroup();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroup"), "3");
    QNWriteHold::SetHeld(false);
    // beta is still chosen, so Edit comes back without a new selection.
    EXPECT_TRUE(enabled(QNGroupsSettingsPage::EditId));
}

// A rename the catalogue refuses is told and the dialog comes again with the typed name.
TEST_F(GroupsTest, ARefusedRenameKeepsTheTypedName)
{
    auto page = ShowPage();
    Sql("CREATE TRIGGER refuse BEFORE UPDATE ON QNGroup BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<QString> seen;
    // The first run types a name that the trigger refuses. The second types nothing and only drops
    // the trigger, so "Omega" can be stored only if the dialog kept it.
    QNGroupsSettingsPage::SetDialogRunner([&](QNGroupDialog& dialog) {
        seen.push_back(dialog.NameEdit()->text());
        if (seen.size() == 1)
            dialog.NameEdit()->setText(QStringLiteral("Omega"));
        else
            Sql("DROP TRIGGER refuse;");
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    Select(*page, "beta");
    page->OnEditGroup();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], QStringLiteral("Omega"));
    // One refusal gives one box; the second try succeeds silently.
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Sql("SELECT name FROM QNGroup WHERE groupId = 2"), "Omega");
}

TEST_F(GroupsTest, TheDeleteQuestionCountsRightAndDefaultsToKeeping)
{
    auto page = ShowPage();
    std::vector<QNPrompt::Request> asked;
    QNPrompt::ScopedHandler answer([&](const QNPrompt::Request& r) {
        asked.push_back(r);
        // Answers with the default button, as pressing Enter would.
        return r.defaultButton;
    });
    Select(*page, "Gamma");
    page->OnDeleteGroup();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.toStdString().find("holds one picture."), std::string::npos) << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(Entries(*page), (QStringList{"Alpha", "beta", "Gamma"}));
}

TEST_F(GroupsTest, GroupDialogNames)
{
    struct Case {
        // Also decides which constructor is used and which window title is expected.
        const char* group;  // edited group, or null for add mode
        const char* typed;
        const char* refusal;  // label key of the box, or null when accepted
    };
    const Case cases[] = {
        {nullptr, "", "UIDialogInvalidGroupName"},
        {nullptr, " \t ", "UIDialogInvalidGroupName"},
        {nullptr, "Alpha", "UIDialogGroupExists"},
        {nullptr, "alpha", nullptr},  // other case: a different name
        {nullptr, " Alpha", nullptr},
        {"Alpha", "Alpha", nullptr},  // the edited group's own name
        {"beta", "Alpha", "UIDialogGroupExists"},
        {"beta", "", "UIDialogInvalidGroupName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group ? c.group : "(add)") + " '" + c.typed + "'");
        prompts.clear();
        captions.clear();
        Group* group = c.group ? ImageManager::Instance().GetGroupByName(c.group) : nullptr;
        std::unique_ptr<QNGroupDialog> dialog =
            group ? std::make_unique<QNGroupDialog>(group, nullptr) : std::make_unique<QNGroupDialog>(nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), Label(group ? "UIDialogGroupEdit" : "UIDialogGroupAdd"));
        EXPECT_EQ(dialog->NameEdit()->text().toStdString(), group ? c.group : "");
        // Shown first, because visibility is how the test tells a dialog that stayed open from one
        // that closed.
        dialog->show();
        dialog->NameEdit()->setText(QString::fromUtf8(c.typed));
        dialog->accept();
        if (c.refusal) {
            EXPECT_TRUE(dialog->isVisible());
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts.front(), Label(c.refusal));
            if (std::string(c.refusal) == "UIDialogGroupExists") {
                EXPECT_EQ(captions.front(), Label("UIDialogError"));
            }
        } else {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            // The name comes back exactly as typed: " Alpha" keeps its blank and therefore differs
            // from "Alpha".
            EXPECT_EQ(dialog->Name().toStdString(), c.typed);
            EXPECT_TRUE(prompts.empty());
        }
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroup"), "3");  // the dialog changes no group
}

// Two groups of one name in a stored catalogue: the second keeps its own name too.
TEST_F(GroupsTest, AGroupSharingItsNameWithAnotherKeepsIt)
{
    Sql("INSERT INTO QNGroup (name, description) VALUES ('Alpha', 'second');");
    // The row was inserted behind the manager's back, so the instance is dropped and the next call
    // loads both groups.
    ImageManager::ResetInstance();
    Group* second = nullptr;
    // A lookup by name gives only one of the two, so the other is found by walking through all
    // groups and comparing addresses.
    for (Group* group : ImageManager::Instance().GetGroups())
        if (group->GetName() == "Alpha" && group != ImageManager::Instance().GetGroupByName("Alpha"))
            second = group;
    ASSERT_NE(second, nullptr);
    prompts.clear();
    QNGroupDialog dialog(second, nullptr);
    dialog.show();
    // The text is left unchanged. Comparing only with the group found by name would refuse it, as
    // that lookup gives the other Alpha.
    dialog.accept();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
