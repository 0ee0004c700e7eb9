// Accept and Delete over a list of pictures: what reaches the catalogue and the disk, the two
// Delete questions, and failures that end a run, are shown and leave the rest in the tray.

#include "commands/CommandsFixture.h"
#include "support/UnremovableFile.h"
#include "core/RemovalNote.h"

#include "model/values/ByteBuffer.h"
#include "tray/QNImageTrayTarget.h"
#include "frame/QNModeViewCommands.h"
#include "controls/QNProgressWnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNCommandsTest::CommandsFixture;

// Stands in for the image tray: records what comes back into it.
class TrayStandIn : public QNImageTrayTarget {
public:
    TrayStandIn() { SetCurrent(this); }
    ~TrayStandIn() override { SetCurrent(nullptr); }
    // Keeps the order of arrival, which the failure tests compare with the order of the list.
    void AddImageWithThumbnail(Image* image, bool) override { added.push_back(image); }
    std::vector<Image*> added;
};

class AcceptDeleteTest : public CommandsFixture {};

// A file that cannot be removed (a read-only repository): the entry goes, the file is named
// with the reason.
TEST_F(AcceptDeleteTest, ADeleteWhoseFileStaysSaysWhichAndWhy)
{
    Image* a = Picture(0);
    Image* b = Picture(0);
    // The paths are copied before the call, since a and b should not be used once they have been
    // deleted.
    const std::string fileA = a->GetFilePath();
    const std::string fileB = b->GetFilePath();
    QNTest::UnremovableFile stays(fileA);
    // Whether a file can be protected from removal depends on the platform and the user's rights,
    // so the test is skipped where that does not work.
    if (!stays.Usable())
        GTEST_SKIP() << "no way here to make a file that cannot be removed";
    Questions questions;
    questions.answers = {QMessageBox::Yes};

    // Both pictures count as deleted: a file that stays behind does not turn the removal of its
    // entry into a failure.
    EXPECT_EQ(QNModeViewCommands::DeleteImages(nullptr, {a, b}, {}), 2);
    EXPECT_EQ(Rows("QNImage"), 0);
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_TRUE(fs::exists(fileA));
    // The first entry is the confirmation, the second the warning about the file that stayed.
    ASSERT_EQ(questions.asked.size(), 2u);
    const std::string told = questions.asked[1].text.toStdString();
    EXPECT_EQ(questions.asked[1].icon, QMessageBox::Warning);
    EXPECT_NE(told.find(fileA), std::string::npos) << told;
    // The system's wording differs, so either text is accepted; the missing first letter lets
    // "Permission" and "permission" both match.
    EXPECT_NE(told.find("Operation not permitted") == std::string::npos ? told.find("ermission")
                                                                         : told.find("Operation not permitted"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find(fileB), std::string::npos) << told;
    // Told once.
    EXPECT_TRUE(RemovalNote::TakeFailures().empty());
}

TEST_F(AcceptDeleteTest, AcceptStoresStatusOneAfterTakingThePicturesOutOfTheTray)
{
    Image* a = Picture(0);
    Image* b = Picture(0);
    Image* other = Picture(0);
    const long ids[] = {a->GetImageId(), b->GetImageId()};
    ASSERT_EQ(StoredStatus(ids[0]), "0");

    int removed = 0;
    std::string statusWhenRemoved;
    // The callback reads the stored status at the moment it is called, which shows the order: the
    // tray is cleared while the catalogue still holds 0.
    const int accepted = QNModeViewCommands::AcceptImages(nullptr, {a, b}, [&] {
        ++removed;
        statusWhenRemoved = StoredStatus(ids[0]);
    });
    EXPECT_EQ(accepted, 2);
    // Called once for the whole list, not once for each picture.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(statusWhenRemoved, "0");  // out of the tray before the work starts
    EXPECT_EQ(StoredStatus(ids[0]), "1");
    EXPECT_EQ(StoredStatus(ids[1]), "1");
    EXPECT_EQ(StoredStatus(other->GetImageId()), "0");
    // The one left with status 0 is the picture that was not in the list.
    EXPECT_EQ(Manager().CountImagesByStatus(0), 1);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(AcceptDeleteTest, AFailedAcceptIsShownAndTheRestComesBackIntoTheTray)
{
    Image* a = Picture(0);
    Image* b = Picture(0);
    Image* c = Picture(0);
    // The catalogue refuses to change the second picture.
    Sql("CREATE TRIGGER refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = " + std::to_string(b->GetImageId()) +
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The trigger refuses the update of b alone, and ABORT undoes just that statement, so the
    // change already made to a is kept.
    TrayStandIn tray;

    // The run stops at the first failure: a is counted, b is refused and c is not attempted.
    EXPECT_EQ(QNModeViewCommands::AcceptImages(nullptr, {a, b, c}, {}), 1);
    EXPECT_EQ(StoredStatus(a->GetImageId()), "1");  // processed before the failure: stays
    EXPECT_EQ(StoredStatus(b->GetImageId()), "0");
    EXPECT_EQ(StoredStatus(c->GetImageId()), "0");
    // The failing picture keeps the status the catalogue has for it.
    EXPECT_EQ(b->GetRecord()->GetStatusLabel(), 0);
    EXPECT_EQ(c->GetRecord()->GetStatusLabel(), 0);
    // The refused picture comes back as well as the one not reached, in list order; a is done and
    // stays out.
    EXPECT_EQ(tray.added, (std::vector<Image*>{b, c}));
    // One message for the run, carrying the database's own text.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("refused"), std::string::npos) << prompts[0];
}

TEST_F(AcceptDeleteTest, DeleteAnsweredNoChangesNothing)
{
    Image* a = Picture(0);
    Image* b = Picture(1);
    const std::string fileA = a->GetFilePath();
    Questions questions;
    questions.answers = {QMessageBox::No};
    int removed = 0;

    // The question comes before the tray callback, so an answer of No leaves both the tray and the
    // catalogue as they were.
    EXPECT_EQ(QNModeViewCommands::DeleteImages(nullptr, {a, b}, [&] { ++removed; }), 0);
    EXPECT_EQ(removed, 0);  // the tray is not touched
    ASSERT_EQ(questions.asked.size(), 1u);
    const QNPrompt::Request& asked = questions.asked[0];
    EXPECT_EQ(asked.text, Label("UIViewImagesConfirmDelete").replace("%d", "2"));
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter by reflex deletes nothing.
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    EXPECT_EQ(asked.icon, QMessageBox::Warning);
    EXPECT_EQ(Rows("QNImage"), 2);
    EXPECT_TRUE(fs::exists(fileA));

    // A box closed without an answer is no Yes either.
    questions.answers = {QMessageBox::Cancel};
    // Anything other than Yes has to count as a refusal, not just an explicit No.
    EXPECT_EQ(QNModeViewCommands::DeleteImages(nullptr, {a}, [&] { ++removed; }), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(Rows("QNImage"), 2);
}

TEST_F(AcceptDeleteTest, DeleteAnsweredYesRemovesRowsAndFiles)
{
    Image* a = Picture(0);
    Image* b = Picture(1);
    Image* kept = Picture(1);
    // Gives the first picture a thumbnail row, so the test can see that it goes together with the
    // picture.
    ByteBuffer thumbnail;
    thumbnail.Assign("thumb", 5);
    Manager().StoreThumbnail(thumbnail, a->GetImageId());
    const std::string fileA = a->GetFilePath();
    const std::string fileB = b->GetFilePath();
    const long idA = a->GetImageId();
    // Puts one picture that will be deleted and one that stays on the list of ids; afterwards the
    // list may hold just the second.
    Manager().AddCatalogueIds({idA, kept->GetImageId()});
    Questions questions;
    questions.answers = {QMessageBox::Yes};
    int removed = 0;

    EXPECT_EQ(QNModeViewCommands::DeleteImages(nullptr, {a, b}, [&] { ++removed; }), 2);
    EXPECT_EQ(removed, 1);
    // Only repository pictures: no question about overspill files.
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(Rows("QNImage"), 1);
    EXPECT_EQ(Rows("QNThumbnail"), 0);
    EXPECT_EQ(Sql("SELECT imageId FROM QNImage;"), std::to_string(kept->GetImageId()));
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_TRUE(fs::exists(kept->GetFilePath()));
    EXPECT_EQ(Manager().GetCatalogueIds(), std::vector<long>{kept->GetImageId()});
}

TEST_F(AcceptDeleteTest, TheOverspillQuestionIsAskedOnceAndDecidesAboutTheFilesThere)
{
    // The same deletion runs twice, with the second question answered Yes and then No. Each pass
    // has its own volume, so files left by one cannot affect the other.
    for (const bool deleteFiles : {true, false}) {
        Storage* volume = Volume(deleteFiles ? "volume-yes" : "volume-no");
        Image* home = Picture(1);
        Image* first = OverspillPicture(volume, "first.png");
        Image* second = OverspillPicture(volume, "second.png");
        const std::string homeFile = home->GetFilePath();
        const fs::path firstFile = fs::path(volume->GetPath()) / "first.png";
        const fs::path secondFile = fs::path(volume->GetPath()) / "second.png";
        Questions questions;
        // The answers are used in order: first the confirmation of the deletion, then the question
        // about the overspill files.
        questions.answers = {QMessageBox::Yes, deleteFiles ? QMessageBox::Yes : QMessageBox::No};

        // The result is 3 in both passes, because the second answer decides about files and not
        // about catalogue entries.
        EXPECT_EQ(QNModeViewCommands::DeleteImages(nullptr, {home, first, second}, {}), 3);
        // Two overspill pictures in the list still lead to one question about them.
        ASSERT_EQ(questions.asked.size(), 2u) << deleteFiles;
        EXPECT_EQ(questions.asked[1].text, Label("UIViewImagesConfirmDeleteOverspilled"));
        EXPECT_EQ(questions.asked[1].caption, Label("UIDialogConfirmation"));
        EXPECT_EQ(Rows("QNImage"), 0);
        EXPECT_FALSE(fs::exists(homeFile));  // repository files go in any case
        EXPECT_EQ(fs::exists(firstFile), !deleteFiles);
        EXPECT_EQ(fs::exists(secondFile), !deleteFiles);
    }
}

TEST_F(AcceptDeleteTest, AFailedDeleteIsShownAndTheRefusedPictureAndThoseNotReachedComeBack)
{
    Image* a = Picture(0);
    Image* b = Picture(0);
    Image* c = Picture(0);
    const long idA = a->GetImageId();
    const long idC = c->GetImageId();
    // The refusal hits the second of three, so the test sees one picture done, one refused and one
    // not reached.
    Sql("CREATE TRIGGER refuse BEFORE DELETE ON QNImage WHEN OLD.imageId = " + std::to_string(b->GetImageId()) +
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TrayStandIn tray;
    Questions questions;
    questions.answers = {QMessageBox::Yes};

    EXPECT_EQ(QNModeViewCommands::DeleteImages(nullptr, {a, b, c}, {}), 1);
    // The confirmation comes first and the error second; both pass through the same record of
    // questions.
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(questions.asked[1].icon, QMessageBox::Critical);
    EXPECT_NE(questions.asked[1].text.indexOf("refused"), -1) << questions.asked[1].text.toStdString();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage WHERE imageId = " + std::to_string(idA) + ";"), "0");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage WHERE imageId = " + std::to_string(idC) + ";"), "1");
    // The refused picture is whole: in the catalogue, cached, and back in the tray.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage WHERE imageId = " + std::to_string(b->GetImageId()) + ";"), "1");
    // The same object must come back, not a second one for the same id, since the tray is handed
    // this pointer.
    EXPECT_EQ(Manager().GetImageById(b->GetImageId()), b);
    EXPECT_TRUE(fs::exists(b->GetFilePath()));
    EXPECT_EQ(tray.added, (std::vector<Image*>{b, c}));
}

// Accept and Delete are not cancelled: a close of the progress window is refused, the window
// stays up until the last picture, and every picture is done.
TEST_F(AcceptDeleteTest, AProgressWindowThatIsClosedStaysUpUntilTheLastPicture)
{
    // Accept and Delete both go through the same steps, and the trace names the one that failed.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "accept");
        Image* a = Picture(0);
        Image* b = Picture(0);
        Image* c = Picture(0);
        const long ids[] = {a->GetImageId(), b->GetImageId(), c->GetImageId()};
        TrayStandIn tray;
        Questions questions;
        questions.answers = {QMessageBox::Yes};
        int closes = 0;
        bool stayedUp = false;
        // The command runs to its end before it returns, so the close is queued beforehand and
        // happens when the command lets events through while its progress window is up.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QNProgressWnd*>(w); progress && progress->isVisible()) {
                    progress->close();
                    ++closes;
                    // Checked right after the close: the window must still be visible and must not
                    // have taken the close as a cancel.
                    stayedUp = progress->isVisible() && !progress->IsCancelled();
                }
        });
        const int done = deleting ? QNModeViewCommands::DeleteImages(nullptr, {a, b, c}, {})
                                  : QNModeViewCommands::AcceptImages(nullptr, {a, b, c}, {});
        // Shows that a visible progress window was really found and closed once; otherwise the
        // check on it would mean nothing.
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(stayedUp);
        EXPECT_EQ(done, 3);
        EXPECT_TRUE(tray.added.empty());
        // Delete asks its confirmation and Accept asks nothing; refusing the close adds no
        // question in either case.
        EXPECT_EQ(questions.asked.size(), deleting ? 1u : 0u);
        for (int i = 0; i < 3; ++i) {
            const std::string id = std::to_string(ids[i]);
            if (deleting)
                EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage WHERE imageId = " + id + ";"), "0");
            else
                EXPECT_EQ(StoredStatus(ids[i]), "1");
        }
        // The window that refused to close must still be gone once the command has returned.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QNProgressWnd*>(w) && w->isVisible());
    }
}

} // namespace
