// The name dialog of saved searches: names listed, the Delete key, OK without a name.

#include "SearchUiFixture.h"

#include "search/QNSavedSearchesDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>

namespace SearchUiTest {
namespace {

class SavedSearchesDialog : public SearchUiFixture {
protected:
    void SetUp() override
    {
        SearchUiFixture::SetUp();
        for (const char* name : {"Work", "Holiday"}) {
            Search s(Search::SearchById);
            XercesSearchFile::AddIdRangeTerms(&s, 1, -1);
            XercesSearchFile::Instance().AddSearch(&s, name);
        }
    }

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
    dialog.reject();
    EXPECT_EQ(SearchFileText().find("Work"), std::string::npos);
}

TEST_F(SavedSearchesDialog, DeleteWithNoOrWithoutSelectionKeepsEverything)
{
    const std::string before = SearchFileText();
    QNSavedSearchesDialog dialog;
    QListWidget* list = dialog.NameList();
    list->clearSelection();
    list->setCurrentItem(nullptr);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(prompts.empty());

    list->setCurrentRow(0);
    answers = {QMessageBox::No};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(SearchFileText(), before);
}

TEST_F(SavedSearchesDialog, NameIsRequiredButTakenAsTyped)
{
    QNSavedSearchesDialog dialog;
    dialog.show();
    dialog.accept();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, Label("UIDialogEnterName"));
    EXPECT_EQ(prompts[0].caption, Label("UIDialogWarning"));
    EXPECT_EQ(prompts[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("  "));
    dialog.accept();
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
    emit list->itemDoubleClicked(list->currentItem());
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Work"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "Work");
}

} // namespace
} // namespace SearchUiTest
