// The element-collection templates: the page's working set (icons, inactive categories,
// add, edit on a copy, delete, new), applying it to the selected pictures, saving and loading
// collections (overwrite question, Apply's drop-down), the collection name dialog and the
// template window's hiding and placement.

#include "ElementsFixture.h"

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/elements/PersonElement.h"
#include "model/exceptions/QNException.h"
#include "model/values/Rectangle.h"
#include "elements/QNElementCollectionDialog.h"
#include "elements/QNElementEditorDialog.h"
#include "elements/QNTemplateCollectionPage.h"
#include "elements/QNTemplateWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace QNElementsTest {
namespace {

// Gives each test a visible page with an empty working set. Dialogs are answered by runners or a
// timer, while message boxes are answered through the inherited "answer" and noted in "prompts".
class TemplateTest : public ElementsFixture {
protected:
    void SetUp() override
    {
        ElementsFixture::SetUp();
        page = std::make_unique<QNTemplateCollectionPage>();
        page->resize(300, 300);
        page->show();
    }
    void TearDown() override
    {
        // The page is destroyed before the base fixture resets the collections file that the page
        // works with.
        page.reset();
        // The editor runner outlives the test that set it and may hold references to that test's
        // local variables, so it is cleared here.
        QNTemplateCollectionPage::SetEditorRunner({});
        ElementsFixture::TearDown();
    }

    // Add with the dialog answered: kind and seen text.
    void AddToSet(int kind, const QString& seen)
    {
        // The runner stands in for the modal loop and returns whether the dialog was accepted, so
        // a refused accept adds nothing. The kinds used by these tests are 0 person, 1 event, 2
        // location, 3 other and 4 comment.
        QNAddElementDialog::SetRunner([kind, seen](QNAddElementDialog& dialog) {
            dialog.show();
            dialog.KindRadio(kind)->click();
            dialog.SeenEdit()->setPlainText(seen);
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
        page->OnAdd();
    }

    // Reads the visible list and not the working set, so elements of inactive categories are
    // missing from the result.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < page->ElementList()->count(); ++i)
            texts.push_back(page->ElementList()->item(i)->text().toStdString());
        return texts;
    }
    // Replaces the selection. The rows are positions in the visible list, which match those in the
    // working set only while no element is hidden.
    void SelectItems(std::initializer_list<int> rows)
    {
        page->ElementList()->clearSelection();
        for (int row : rows)
            page->ElementList()->item(row)->setSelected(true);
    }
    std::vector<std::string> StoredKinds(const std::string& name)
    {
        std::vector<QN::Element*> elements;
        std::vector<std::string> kinds;
        // A missing collection gives "(none)", so it cannot be mistaken for one that exists but is
        // empty.
        if (!XercesElementFile::Instance().GetCollection(elements, name))
            return {"(none)"};
        // GetCollection hands over the elements, so they are deleted here once their kind has been
        // read.
        for (QN::Element* e : elements) {
            kinds.push_back(e->GetKindName());
            delete e;
        }
        return kinds;
    }
    // Answers the next modal collection dialog: picks or types the name, then OK.
    void AnswerNameDialog(const QString& name, bool typed)
    {
        // The timer fires only when the dialog's own event loop runs, so this helper must be
        // called before the command that opens the dialog. The arguments are captured by value
        // because the helper has returned by then.
        QTimer::singleShot(0, [name, typed] {
            auto* dialog = qobject_cast<QNElementCollectionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (typed) {
                dialog->NameEdit()->setText(name);
            } else {
                const QList<QListWidgetItem*> found = dialog->NameList()->findItems(name, Qt::MatchExactly);
                if (!found.isEmpty())
                    found.front()->setSelected(true);
            }
            dialog->accept();
            // If accept is refused, for instance because no name was picked, the dialog stays
            // open. Rejecting it ends the modal loop, which would otherwise hold up the test for
            // good.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    std::unique_ptr<QNTemplateCollectionPage> page;
};

TEST_F(TemplateTest, IconsFollowTheKindAndInactiveCategoriesAreNotShown)
{
    AddToSet(0, "Ann");
    AddToSet(4, "Fine");
    ASSERT_EQ(Shown(), (std::vector<std::string>{"Ann", "Fine"}));
    // The icon index is not the kind number: a person, kind 0, has icon 4, and a comment, kind 4,
    // has icon 0.
    EXPECT_EQ(page->ElementList()->item(0)->data(QNTemplateCollectionPage::IconIndexRole).toInt(), 4);
    EXPECT_EQ(page->ElementList()->item(1)->data(QNTemplateCollectionPage::IconIndexRole).toInt(), 0);

    SetCategoriesActive({"Person"}, false);
    page->RefreshList();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Fine"}));
    // The hidden person has left the list but not the working set, which still counts two
    // elements.
    ASSERT_EQ(page->GetElements().size(), 2u);
    // Saving stores the whole working set, shown or not.
    page->SaveCollection("Mixed", page->GetElements());
    EXPECT_EQ(StoredKinds("Mixed"), (std::vector<std::string>{"Person", "Comment"}));
    // Applying takes only the shown elements.
    MakeTray({1, 2, 3}, {0});
    page->OnApply();
    EXPECT_TRUE(Picture(1)->GetPersonElements().empty());
    EXPECT_EQ(Picture(1)->GetCommentElements().size(), 1u);
}

TEST_F(TemplateTest, ApplyRefusedForOnePictureAddsNothingAnywhere)
{
    AddToSet(0, "Ann");
    AddToSet(1, "Party");
    // The first list holds picture ids and the second holds the selected tray positions, so 0 and
    // 2 stand for pictures 1 and 3.
    MakeTray({1, 2, 3}, {0, 2});
    // The second element of the second picture is refused.
    Sql("CREATE TRIGGER Refuse BEFORE INSERT ON QNElement WHEN NEW.imageId = 3 AND NEW.type = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The trigger refuses only the event of picture 3, so picture 1 on its own would have been
    // accepted. Both must still end up without elements, without rows and without a dirty flag.
    EXPECT_THROW(page->OnApply(), QN::QNException);
    for (long id : {1, 3}) {
        EXPECT_TRUE(Picture(id)->GetAllElements().empty()) << id;
        EXPECT_FALSE(Picture(id)->IsDirty()) << id;
    }
    // StoredRows gives -1 when the query returns nothing, so 0 really means that the table is
    // empty.
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(StoredRows("QNPersonElement"), 0);
    // Once the catalogue takes them, applying again adds each element once.
    Sql("DROP TRIGGER Refuse;");
    page->OnApply();
    // Two elements on two pictures make four rows. A higher number would mean that something from
    // the refused attempt had been kept.
    EXPECT_EQ(StoredRows("QNElement"), 4);
    EXPECT_EQ(Picture(3)->GetAllElements().size(), 2u);
}

TEST_F(TemplateTest, ApplyAddsAllOrTheSelectedElementsToEachPicture)
{
    AddToSet(0, "Ann");
    AddToSet(1, "Party");
    AddToSet(4, "Fine");
    MakeTray({1, 2, 3}, {0, 2});
    page->OnApply();
    for (long id : {1, 3}) {
        EXPECT_EQ(Picture(id)->GetPersonElements().size(), 1u) << id;
        EXPECT_EQ(Picture(id)->GetEventElements().size(), 1u) << id;
        EXPECT_EQ(Picture(id)->GetCommentElements().size(), 1u) << id;
    }
    EXPECT_TRUE(Picture(2)->GetAllElements().empty());
    // Three elements on two selected pictures make six rows.
    EXPECT_EQ(StoredRows("QNElement"), 6);

    // Rows 0 and 2 are "Ann" and "Fine". Applying them to two pictures adds four rows to the six,
    // which makes ten; "Ann" is then stored four times, while the events stay at two.
    SelectItems({0, 2});
    page->OnApply();
    EXPECT_EQ(StoredRows("QNElement"), 10);
    EXPECT_EQ(StoredRows("QNPersonElement", "seen = 'Ann'"), 4);
    EXPECT_EQ(StoredRows("QNEventElement"), 2);
    // Applying never changes the working set; the template elements reach no catalogue row.
    EXPECT_EQ(page->GetElements().size(), 3u);
    for (QN::Element* element : page->GetElements())
        EXPECT_FALSE(element->IsStored());
}

TEST_F(TemplateTest, ApplyMenuLoadsACollectionAndAppliesAllOfIt)
{
    EXPECT_EQ(page->ApplyMenuEntries().size(), 1u);
    EXPECT_EQ(page->ApplyMenuEntries()[0].command, QNTemplateCollectionPage::NoCollectionCommand);
    EXPECT_EQ(page->ApplyMenuEntries()[0].text.toStdString(), Label("UIDialogTemplateElementCollectionsNone"));
    // The placeholder entry can be chosen like any other, and it must do nothing even though no
    // tray has been made yet.
    page->OnApplyMenu(QNTemplateCollectionPage::NoCollectionCommand);

    AddToSet(2, "Lake");
    AddToSet(1, "Swim");
    page->SaveCollection("First", page->GetElements());
    page->ClearElements(false);
    AddToSet(3, "Boat");
    page->SaveCollection("Second", page->GetElements());
    const auto entries = page->ApplyMenuEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The command of an entry is FirstCollectionCommand plus its position, so "Second", at
    // position 1, follows "First" directly.
    EXPECT_EQ(entries[1].command, QNTemplateCollectionPage::FirstCollectionCommand + 1);
    EXPECT_EQ(entries[1].text, QStringLiteral("Second"));

    MakeTray({1, 2, 3}, {1});
    // The working set still holds "Boat" at this point. Loading has to replace it and not add to
    // it, which is why picture 2 must get no element of the other kind.
    page->OnApplyMenu(QNTemplateCollectionPage::FirstCollectionCommand);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Lake", "Swim"}));
    EXPECT_EQ(Picture(2)->GetLocationElements().size(), 1u);
    EXPECT_EQ(Picture(2)->GetEventElements().size(), 1u);
    EXPECT_TRUE(Picture(2)->GetOtherElements().empty());
    // A name that is gone leaves the working set empty.
    XercesElementFile::Instance().RemoveCollection("First");
    page->LoadCollection("First");
    EXPECT_TRUE(page->GetElements().empty());
}

TEST_F(TemplateTest, SavingUnderAnExistingNameAsksFirst)
{
    AddToSet(0, "Ann");
    page->SaveCollection("Family", page->GetElements());
    AddToSet(0, "Bob");
    answer = QMessageBox::No;
    page->SaveCollection("Family", page->GetElements());
    // Two saves have led to one question, so the first save, under a new name, asked nothing.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIDialogElementCollectionConfirmOverwrite"));
    // The working set already has two persons, but the refused save leaves the stored collection
    // with one.
    EXPECT_EQ(StoredKinds("Family").size(), 1u);
    answer = QMessageBox::Yes;
    page->SaveCollection("Family", page->GetElements());
    EXPECT_EQ(StoredKinds("Family").size(), 2u);
    // Overwriting replaces the collection under its name and does not add a second entry with the
    // same name.
    EXPECT_EQ(XercesElementFile::Instance().GetCollectionNames(), (std::vector<std::string>{"Family"}));
}

TEST_F(TemplateTest, CollectionMenuSavesLoadsAndStartsNew)
{
    AddToSet(1, "Party");
    // The answer is arranged first because OnCollectionMenu does not return until the dialog has
    // closed.
    AnswerNameDialog("Evening", true);
    page->OnCollectionMenu(QNTemplateCollectionPage::SaveCommand);
    EXPECT_EQ(StoredKinds("Evening"), (std::vector<std::string>{"Event"}));

    answer = QMessageBox::No;
    page->OnCollectionMenu(QNTemplateCollectionPage::NewCommand);
    EXPECT_EQ(page->GetElements().size(), 1u);
    answer = QMessageBox::Yes;
    page->OnCollectionMenu(QNTemplateCollectionPage::NewCommand);
    EXPECT_TRUE(page->GetElements().empty());
    EXPECT_TRUE(Shown().empty());

    // The name is picked from the list this time, since the edit is disabled when the dialog is
    // opened for loading.
    AnswerNameDialog("Evening", false);
    page->OnCollectionMenu(QNTemplateCollectionPage::LoadCommand);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Party"}));
}

TEST_F(TemplateTest, NameDialog)
{
    AddToSet(0, "Ann");
    // "Beta" is saved before "Alpha", so finding "Alpha" in the first row shows that the list is
    // sorted and not in the order of saving.
    page->SaveCollection("Beta", page->GetElements());
    page->SaveCollection("Alpha", page->GetElements());
    {
        // Load mode: sorted names, the edit filled only by picking.
        QNElementCollectionDialog dialog(nullptr, false);
        EXPECT_FALSE(dialog.NameEdit()->isEnabled());
        ASSERT_EQ(dialog.NameList()->count(), 2);
        EXPECT_EQ(dialog.NameList()->item(0)->text(), QStringLiteral("Alpha"));
        EXPECT_EQ(dialog.windowTitle().toStdString(), Label("UIDialogTemplateElementLoadDialog"));
        // Without a picked name accept only asks for one. The dialog keeps its initial result,
        // which is Rejected.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], Label("UIDialogEnterName"));
        dialog.NameList()->item(1)->setSelected(true);
        EXPECT_EQ(dialog.GetName(), "Beta");
        // The Delete key removes the picked collection at once, though the dialog is cancelled.
        dialog.show();
        QTest::keyClick(dialog.NameList(), Qt::Key_Delete);
        dialog.reject();
        EXPECT_EQ(dialog.NameList()->count(), 1);
    }
    // The file is read after the dialog has gone, which shows that cancelling did not bring the
    // deleted collection back.
    EXPECT_EQ(XercesElementFile::Instance().GetCollectionNames(), (std::vector<std::string>{"Alpha"}));
    QNElementCollectionDialog save(nullptr, true);
    EXPECT_TRUE(save.NameEdit()->isEnabled());
    // The two escaped bytes are the UTF-8 form of one umlaut. GetName has to return the same
    // bytes, so a name outside ASCII survives the way through QString.
    save.NameEdit()->setText(QString::fromUtf8("Sommer \xC3\xBC"));
    EXPECT_EQ(save.GetName(), "Sommer \xC3\xBC");
}

TEST_F(TemplateTest, EditWorksOnACopyAndTakesItBackOnOk)
{
    AddToSet(0, "Ann");
    AddToSet(3, "Kite");
    // Edit needs exactly one selected element. With none, and then with two, it only shows a
    // message and opens no editor.
    page->OnEdit();
    SelectItems({0, 1});
    page->OnEdit();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], Label("UIDialogElementNotSelected"));
    EXPECT_EQ(prompts[1], Label("UIDialogElementMultipleSelected"));

    QN::Element* original = page->GetElements()[1];
    bool ok = false;
    // The lambda captures by reference, so the same runner acts as Cancel while ok is false and as
    // OK after it has been set to true.
    QNTemplateCollectionPage::SetEditorRunner([&](QNElementEditorDialog& dialog) {
        auto* copy = dynamic_cast<OtherElement*>(dialog.GetElement());
        EXPECT_NE(copy, nullptr);
        EXPECT_NE(dialog.GetElement(), original);
        // EXPECT_NE does not stop the runner, so the pointer is tested again before it is used.
        if (copy)
            copy->SetSeen(Language("en"), "Red kite");
        return ok;
    });
    SelectItems({1});
    page->OnEdit();
    // The runner has changed the copy and then cancelled, so the element in the working set must
    // still have its old text.
    EXPECT_EQ(dynamic_cast<OtherElement*>(original)->GetSeen(Language("en")), "Kite");
    ok = true;
    page->OnEdit();
    // The accepted changes are taken over into the existing element. Its address stays the same,
    // and pointers to it remain valid.
    EXPECT_EQ(page->GetElements()[1], original);
    EXPECT_EQ(dynamic_cast<OtherElement*>(original)->GetSeen(Language("en")), "Red kite");
    EXPECT_EQ(Shown()[1], "Red kite");
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(StoredRows("QNImage"), 3);
}

TEST_F(TemplateTest, DeleteRemovesTheSelectedElementsAfterAsking)
{
    AddToSet(0, "Ann");
    AddToSet(1, "Party");
    AddToSet(4, "Fine");
    // Nothing is selected yet, so Delete returns without asking.
    page->OnDelete();
    EXPECT_TRUE(prompts.empty());
    // Two rows that are not neighbours are removed in one go. If removing the first shifted the
    // position of the second, "Party" would be lost instead of "Fine".
    SelectItems({0, 2});
    answer = QMessageBox::No;
    page->OnDelete();
    EXPECT_EQ(page->GetElements().size(), 3u);
    answer = QMessageBox::Yes;
    page->OnDelete();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Party"}));
    ASSERT_EQ(page->GetElements().size(), 1u);
    EXPECT_EQ(page->GetElements()[0]->GetKind(), 1);
}

TEST_F(TemplateTest, WindowHidesOnCloseAndStoresItsPlace)
{
    QNTemplateWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QNAddElementDialog::SetRunner([](QNAddElementDialog& dialog) {
        dialog.show();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    window.GetPage()->OnAdd();
    ASSERT_EQ(window.GetPage()->GetElements().size(), 1u);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    // Neither Escape nor closing destroys the page: the element added before is still in its
    // working set.
    EXPECT_EQ(window.GetPage()->GetElements().size(), 1u);

    window.show();
    window.move(123, 77);
    Pump();
    const Rectangle r = XercesConfigurationFile::Instance().GetRect(QNTemplateWindow::PositionKey);
    // The stored place is compared with the real frame and not with 123 and 77, because the
    // platform may put the window somewhere else than asked.
    EXPECT_EQ(r.GetX1(), window.frameGeometry().left());
    EXPECT_EQ(r.GetY1(), window.frameGeometry().top());
    EXPECT_EQ(r.GetWidth(), window.frameGeometry().width());
}

} // namespace
} // namespace QNElementsTest
