// The commands of Search mode (new, edit and save search), Add group in Browse mode and the
// editability of the metadata pane in Search and Catalogue mode, as the main window runs them.

#include "commands/CommandsFixture.h"

#include "model/search/Search.h"
#include "xml/XercesSearchFile.h"
#include "commands/QNCommandIds.h"
#include "settings/QNGroupDialog.h"
#include "tray/QNImageTray.h"
#include "commands/QNCommandDispatcher.h"
#include "explorer/QNMetadataExplorer.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNGeneralBlock.h"
#include "model/records/ImageRecord.h"
#include "metadata/QNMetadataView.h"
#include "search/QNSavedSearchesDialog.h"
#include "search/QNSearchSheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

using QNCommandsTest::CommandsFixture;

// These tests run commands in modes 3, 4 and 5 and check what reaches the search file, the
// database, the tray or the metadata pane. A command that opens a modal window goes through
// RunWithModal, which must start its timer before the command, because ExecuteCommand returns only
// after the window has closed. The search file is a shared instance, so SetUp points it at a file
// of the test and TearDown resets it. The tray and the metadata objects are fetched after the
// switch to the mode that shows them.
class ViewCommandsTest : public CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        XercesSearchFile::ResetInstance(File("QNSearch.xml").string());
    }
    void TearDown() override
    {
        CommandsFixture::TearDown();
        XercesSearchFile::ResetInstance();
    }

    // Runs the command; while its modal window is up, answer gets it (bounded: the window is
    // closed by the answer or after five seconds).
    template <class Window>
    bool RunWithModal(int command, const std::function<void(Window*)>& answer)
    {
        // Tells the caller whether a window of the expected type came up; the command's own result
        // is not passed on.
        bool seen = false;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        // The modal window runs its own event loop, and this timer fires inside it. That is how
        // the answer gets in while ExecuteCommand is still blocked.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast gives null both for no modal window and for one of another type, so polling
            // goes on in either case.
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                seen = true;
                // Stopped before answering: if the answer runs events itself, another tick would
                // call it a second time.
                poll.stop();
                answer(window);
            } else if (clock.elapsed() > 5000) {
                // Closing whatever is open lets the blocked command return, so the test fails on a
                // false result instead of hanging.
                poll.stop();
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
            }
        });
        poll.start(20);
        frame->ExecuteCommand(command);
        Settle();
        return seen;
    }
};

TEST_F(ViewCommandsTest, TheMetadataPaneIsReadOnlyInSearchAndEditableInCatalogueMode)
{
    MakeFrame();
    Switch(4);
    ASSERT_NE(QNMetadataView::Instance(), nullptr);
    EXPECT_FALSE(QNMetadataView::Instance()->IsEditable());
    EXPECT_FALSE(QNMetadataTree::Instance()->IsEditable());
    Switch(3);
    EXPECT_TRUE(QNMetadataView::Instance()->IsEditable());
    EXPECT_TRUE(QNMetadataTree::Instance()->IsEditable());
}

// Edit > Save and Revert (Ctrl+S, Ctrl+R) follow the blocks' unsaved edits in Catalogue mode.
TEST_F(ViewCommandsTest, EditSaveAndRevertFollowTheBlocksEditsInCatalogueMode)
{
    MakeFrame();
    Image* image = Picture(1);
    Switch(3);
    QNImageTray* tray = QNImageTray::Instance();
    QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(explorer, nullptr);
    tray->AddImageWithThumbnail(image, false);
    // The picture was added last, so its index is the count less one, whatever the tray held
    // before.
    tray->SetSelected(tray->GetTotalCount() - 1, true);
    // Brings the explorer to the new selection before the general item is made current and its
    // block is edited.
    explorer->Refresh();
    QNMetadataTree* tree = explorer->GetTree();
    tree->setCurrentItem(tree->GeneralItem());
    Settle();
    const QNCommandDispatcher& commands = frame->GetDispatcher();
    EXPECT_FALSE(commands.IsEnabled(QNCommand::Save));
    EXPECT_FALSE(commands.IsEnabled(QNCommand::Revert));

    // Selecting the old text first makes the keys replace it: 40 typed over 12.5 gives 40, not a
    // mix of both. The row is looked up anew on each call, so no pointer is kept across Save and
    // Revert. A failed ASSERT in here leaves only the lambda, not the test.
    auto type = [&](const QString& text) {
        QLineEdit* edit = tree->GetGeneralBlock()->RowEdit(QNGeneralBlock::RowLatitude);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Settle();
    };
    type(QStringLiteral("12.5"));
    ASSERT_FALSE(explorer->IsUnchanged());
    EXPECT_TRUE(commands.IsEnabled(QNCommand::Save));
    EXPECT_TRUE(commands.IsEnabled(QNCommand::Revert));
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Save));
    Settle();
    EXPECT_TRUE(explorer->IsUnchanged());
    EXPECT_DOUBLE_EQ(image->GetRecord()->GetLatitude(), 12.5);
    EXPECT_FALSE(commands.IsEnabled(QNCommand::Save));

    type(QStringLiteral("40"));
    ASSERT_FALSE(explorer->IsUnchanged());
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Revert));
    Settle();
    EXPECT_TRUE(explorer->IsUnchanged());
    // The 40 never reached the record, and the field goes back to the saved value.
    EXPECT_DOUBLE_EQ(image->GetRecord()->GetLatitude(), 12.5);
    EXPECT_EQ(tree->GetGeneralBlock()->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("12.5"));

    // Done with an unsaved edit: Cancel on the save question keeps the edit and the mode.
    type(QStringLiteral("33"));
    ASSERT_FALSE(explorer->IsUnchanged());
    {
        Questions questions;
        // Done asks two questions: Yes confirms the first, Cancel answers the one about saving.
        questions.answers = {QMessageBox::Yes, QMessageBox::Cancel};
        EXPECT_TRUE(frame->ExecuteCommand(QNCommand::CatalogueDone));
        Settle();
        ASSERT_EQ(questions.asked.size(), 2u);
        EXPECT_TRUE(questions.asked[1].buttons.testFlag(QMessageBox::Cancel));
    }
    EXPECT_EQ(frame->CurrentMode(), 3);
    EXPECT_FALSE(explorer->IsUnchanged());
    // Neither saved nor dropped: the record keeps 12.5 while the field still shows 33.
    EXPECT_DOUBLE_EQ(image->GetRecord()->GetLatitude(), 12.5);
    EXPECT_EQ(tree->GetGeneralBlock()->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("33"));
}

TEST_F(ViewCommandsTest, NewAndEditSearchOpenTheSheetAndFoundPicturesReachTheTray)
{
    std::vector<Image*> images{Picture(1), Picture(1)};
    MakeFrame();
    Switch(4);
    for (int command : {QNCommand::NewSearch, QNCommand::EditSearch}) {
        EXPECT_TRUE(frame->QueryCommand(command).IsEnabled()) << command;
        EXPECT_TRUE(RunWithModal<QNSearchSheet>(command, [](QNSearchSheet* sheet) { sheet->OnCancel(); }))
            << command;
    }

    // The search view gave the sheet the way to the tray.
    QNSearchSheet::FoundImagesHandler handler = QNSearchSheet::SetFoundImagesHandler({});
    ASSERT_TRUE(handler);
    // The setter returns the handler it replaces, so reading it took it out of use; this puts it
    // back.
    QNSearchSheet::SetFoundImagesHandler(handler);
    handler({images[1]->GetImageId(), images[0]->GetImageId()});
    // The found pictures are loaded on another thread, so the count is final only once the loader
    // has stopped.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QNImageTray::IsLoaderRunning(); }, 5000));
    Settle();
    EXPECT_EQ(QNImageTray::Instance()->GetTotalCount(), 2);
}

TEST_F(ViewCommandsTest, SaveSearchStoresTheLastSearchUnderTheEnteredName)
{
    MakeFrame();
    Switch(4);
    Search last(Search::SearchById);
    // SaveSearch stores the shared last search, which must therefore be set before the command
    // runs.
    Search::SetLastSearch(last);
    EXPECT_TRUE(RunWithModal<QNSavedSearchesDialog>(QNCommand::SaveSearch, [](QNSavedSearchesDialog* dialog) {
        dialog->NameEdit()->setText(QStringLiteral("Mine"));
        dialog->accept();
    }));
    // A fresh instance on the same file has to read it again, so the name is found only if it was
    // written to disk.
    XercesSearchFile::ResetInstance(File("QNSearch.xml").string());
    EXPECT_TRUE(XercesSearchFile::Instance().SearchExists("Mine"));

    // Cancel stores nothing.
    EXPECT_TRUE(RunWithModal<QNSavedSearchesDialog>(QNCommand::SaveSearch, [](QNSavedSearchesDialog* dialog) {
        dialog->NameEdit()->setText(QStringLiteral("Other"));
        dialog->reject();
    }));
    EXPECT_FALSE(XercesSearchFile::Instance().SearchExists("Other"));
}

TEST_F(ViewCommandsTest, AddGroupInBrowseModeStoresTheNamedGroupAtOnce)
{
    MakeFrame();
    Switch(5);
    EXPECT_TRUE(frame->QueryCommand(QNCommand::AddGroup).IsEnabled());
    EXPECT_TRUE(RunWithModal<QNGroupDialog>(QNCommand::AddGroup, [](QNGroupDialog* dialog) {
        dialog->NameEdit()->setText(QStringLiteral("Holidays"));
        dialog->accept();
    }));
    EXPECT_EQ(Sql("SELECT name FROM QNGroup;"), "Holidays");

    // Cancel makes no group.
    EXPECT_TRUE(RunWithModal<QNGroupDialog>(QNCommand::AddGroup, [](QNGroupDialog* dialog) { dialog->reject(); }));
    // The one group is still Holidays from the first run.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNGroup;"), "1");
}

} // namespace
