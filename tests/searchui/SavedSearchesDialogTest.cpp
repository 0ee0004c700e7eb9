// The name dialog of saved searches: names listed, the Delete key, OK without a name.

#include "SearchUiFixture.h"

#include "search/QNSavedSearchPage.h"
#include "search/QNSavedSearchesDialog.h"

#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QtTest/QTest>

namespace SearchUiTest {
namespace {

// Runs the name dialog of saved searches against a real search file, with "Work" and "Holiday"
// stored anew for each test. A test works the dialog's widgets, then checks three things: the
// message boxes recorded in prompts, the rows left in the list, and the text of the search file.
// Replies to message boxes must be put in answers before the action that raises them. The dialog,
// the saved-search page and the tests all share XercesSearchFile::Instance(), so searches are
// stored before a dialog is constructed.
class SavedSearchesDialog : public SearchUiFixture {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so the fixture's own set-up runs only because it
        // is called here.
        SearchUiFixture::SetUp();
        // Stored in reverse alphabetical order, so a list that starts with "Holiday" must have
        // been sorted.
        for (const char* name : {"Work", "Holiday"}) {
            Search s(Search::SearchById);
            // An upper bound of -1 leaves that bound out: IDs from 1 upwards.
            XercesSearchFile::AddIdRangeTerms(&s, 1, -1);
            XercesSearchFile::Instance().AddSearch(&s, name);
        }
    }

    // Finds a row by its whole text, because positions depend on the sort order. It gives -1 for a
    // name that is not listed, which is how the tests check that a row is gone.
    static int Row(QListWidget* list, const char* name)
    {
        const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        return found.isEmpty() ? -1 : list->row(found[0]);
    }
};

TEST_F(SavedSearchesDialog, DeleteRemovesTheSearchAtOnce)
{
    QNSavedSearchesDialog dialog;
    QListWidget* list = dialog.NameList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Holiday")) << "sorted";

    list->setCurrentRow(Row(list, "Work"));
    // Queued before the key press, because the confirmation is raised and answered before keyClick
    // returns.
    answers = {QMessageBox::Yes};
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, Label("UIDialogSearchConfirmDelete"));
    EXPECT_EQ(prompts[0].icon, QMessageBox::Question);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(Row(list, "Work"), -1);
    // In the file already, before the dialog ends (and whatever way it ends).
    EXPECT_EQ(SearchFileText().find("Work"), std::string::npos);
    EXPECT_EQ(XercesSearchFile::Instance().GetSearchNames(), (std::vector<std::string>{"Holiday"}));
    // Rejecting the dialog does not bring the deleted search back.
    dialog.reject();
    EXPECT_EQ(SearchFileText().find("Work"), std::string::npos);
}

TEST_F(SavedSearchesDialog, DeleteWithNoOrWithoutSelectionKeepsEverything)
{
    const std::string before = SearchFileText();
    QNSavedSearchesDialog dialog;
    QListWidget* list = dialog.NameList();
    list->clearSelection();
    // Clearing the selection can leave a current item behind, so that is removed as well.
    list->setCurrentItem(nullptr);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(prompts.empty());

    list->setCurrentRow(0);
    answers = {QMessageBox::No};
    QTest::keyClick(list, Qt::Key_Delete);
    // The first key press raised no prompt, so this one belongs to the press with a row selected.
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(SearchFileText(), before);
}

TEST_F(SavedSearchesDialog, NameIsRequiredButTakenAsTyped)
{
    QNSavedSearchesDialog dialog;
    // Shown first, so that being visible after the refused accept means the dialog stayed open.
    dialog.show();
    dialog.accept();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, Label("UIDialogEnterName"));
    EXPECT_EQ(prompts[0].caption, Label("UIDialogWarning"));
    EXPECT_EQ(prompts[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("  "));
    dialog.accept();
    // Still the one prompt from the empty name: two blanks count as a name and are not trimmed.
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "  ");
}

TEST_F(SavedSearchesDialog, DoubleClickCopiesTheNameExactly)
{
    QNSavedSearchesDialog dialog;
    dialog.show();
    QListWidget* list = dialog.NameList();
    list->setCurrentRow(Row(list, "Work"));
    // The signal is emitted directly, so no mouse position has to be worked out for the row.
    emit list->itemDoubleClicked(list->currentItem());
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Work"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "Work");
}

// Joins the rows in display order, so a single string comparison covers both the names and their
// order.
std::string Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts.join(QStringLiteral(", ")).toStdString();
}

// Both lists of saved searches (this dialog and the saved-search page) follow the user's
// locale and ignore case; the file keeps the order the names were saved in.
TEST_F(SavedSearchesDialog, NamesSortIgnoringCaseInTheUsersLocale)
{
    // The fixture's two names would otherwise turn up in each expected order.
    XercesSearchFile::Instance().RemoveSearch("Work");
    XercesSearchFile::Instance().RemoveSearch("Holiday");
    for (const char* name : {"Zoo", "banana", "apple", "Äpfel", "Ärger", "Apple"}) {
        Search s(Search::SearchById);
        XercesSearchFile::AddIdRangeTerms(&s, 1, -1);
        XercesSearchFile::Instance().AddSearch(&s, name);
    }
    // A default-constructed QLocale takes the current default, which is put back at the end
    // because it applies to the whole process.
    const QLocale before;
    const struct {
        QLocale locale;
        const char* order;
    } cases[] = {
        // No collation of its own: characters in code order, case folded.
        {QLocale::c(), "Apple, apple, banana, Zoo, Äpfel, Ärger"},
        // "Äpfel" before "apple": the umlaut counts as its base letter, and f comes before p.
        {QLocale(QLocale::English, QLocale::UnitedStates), "Äpfel, apple, Apple, Ärger, banana, Zoo"},
        {QLocale(QLocale::German, QLocale::Germany), "Äpfel, apple, Apple, Ärger, banana, Zoo"},
        // In Swedish ä comes after z.
        {QLocale(QLocale::Swedish, QLocale::Sweden), "apple, Apple, banana, Zoo, Äpfel, Ärger"},
    };
    for (const auto& c : cases) {
        // Set before the dialog and the page are constructed, so that both fill their lists under
        // this locale.
        QLocale::setDefault(c.locale);
        QNSavedSearchesDialog dialog;
        // "apple" and "Apple" differ only in case, and the locale settles which comes first:
        // "Apple" in the C locale, "apple" in the other three.
        EXPECT_EQ(Texts(dialog.NameList()), c.order) << c.locale.name().toStdString();
        QNSavedSearchPage page;
        page.Create();
        EXPECT_EQ(Texts(page.NameList()), c.order) << c.locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

} // namespace
} // namespace SearchUiTest
