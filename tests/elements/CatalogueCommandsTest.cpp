// The catalogue view's Add element command (enabled with a selection; one element for each
// selected picture) and its Template command (shows and hides the template window, which
// keeps its working set, with the check mark following).

#include "ElementsFixture.h"

#include "frame/QNCatalogueView.h"
#include "commands/QNCommandIds.h"
#include "commands/QNCommandUI.h"
#include "elements/QNTemplateCollectionPage.h"
#include "elements/QNTemplateWindow.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace QNElementsTest {
namespace {

class CatalogueCommandsTest : public ElementsFixture {
protected:
    void TearDown() override
    {
        view.reset();
        ElementsFixture::TearDown();
    }
    QNCommandUI State(int id)
    {
        QNCommandUI ui(id);
        view->OnUpdateCommand(ui);
        return ui;
    }
    std::unique_ptr<QNCatalogueView> view;
};

TEST_F(CatalogueCommandsTest, AddElementGoesToEverySelectedPicture)
{
    MakeTray({1, 2, 3}, {});
    view = std::make_unique<QNCatalogueView>(nullptr);
    EXPECT_FALSE(State(QNCommand::AddElement).IsEnabled());
    Select({0, 2});
    EXPECT_TRUE(State(QNCommand::AddElement).IsEnabled());
    QNAddElementDialog::SetRunner([](QNAddElementDialog& dialog) {
        dialog.show();
        dialog.SeenEdit()->setPlainText("Ann");
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(view->OnCommand(QNCommand::AddElement));
    EXPECT_EQ(Picture(1)->GetPersonElements().size(), 1u);
    EXPECT_TRUE(Picture(2)->GetPersonElements().empty());
    EXPECT_EQ(Picture(3)->GetPersonElements().size(), 1u);
    EXPECT_EQ(StoredRows("QNPersonElement", "seen = 'Ann'"), 2);
}

TEST_F(CatalogueCommandsTest, TemplateCommandShowsAndHidesTheWindow)
{
    view = std::make_unique<QNCatalogueView>(nullptr);
    ASSERT_TRUE(view->Create());
    QNTemplateWindow* window = view->GetTemplateWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    // Placed at the stored corner.
    EXPECT_EQ(window->pos(), QPoint(200, 150));
    EXPECT_FALSE(State(QNCommand::Template).IsChecked());
    view->OnCommand(QNCommand::Template);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(State(QNCommand::Template).IsChecked());
    QNAddElementDialog::SetRunner([](QNAddElementDialog& dialog) {
        dialog.show();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    window->GetPage()->OnAdd();
    view->OnCommand(QNCommand::Template);
    EXPECT_FALSE(window->isVisible());
    view->OnCommand(QNCommand::Template);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetPage()->GetElements().size(), 1u);
    // The settings' template refresh reaches the page: an inactive category's item goes.
    SetCategoriesActive({"Person"}, false);
    view->RefreshTemplateWindow();
    EXPECT_EQ(window->GetPage()->ElementList()->count(), 0);
}

} // namespace
} // namespace QNElementsTest
