// The technical block over two pictures: the same camera, different scanners, the same source
// and colour depth 24.

#include "BlocksFixture.h"

#include "core/ParallelSlices.h"
#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"
#include "controls/QNHistoryCombo.h"
#include "metadata/QNTechnicalBlock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <sstream>

namespace {

using QNBlocksTest::BlocksFixture;
using QNBlocksTest::Label;
using Row = QNTechnicalBlock;

// Drives the technical block the way a user would and checks three places: the widgets, the
// picture records and the history kept in the settings. A test first makes its changes to the
// database, the settings or the definition file, then calls ConnectCatalogue, builds the block on
// the shared host and loads pictures with Show. Edits reach the records through SaveChanges or are
// dropped by RevertChanges, and the host collects the events that the block sends on the way.
class TechnicalBlockTest : public BlocksFixture {
protected:
    void SetUp() override
    {
        // The base class prepares the database first. The two rows differ in nothing but their id
        // and scanner, so these are the rows expected to conflict.
        BlocksFixture::SetUp();
        Sql("INSERT INTO QNImage (imageId, camera, scanner, program, sourceLabel, width, height, "
            "colorDepthLabel, priorFileName, statusLabel) VALUES "
            "(1, 'Cam', 'Scanner one', 'Paint', 1, 640, 480, 24, 'a.jpg', 1), "
            "(2, 'Cam', 'Scanner two', 'Paint', 1, 640, 480, 24, 'a.jpg', 1);");
    }

    static QString Text(const QNTechnicalBlock& block, int row) { return block.RowText(row)->text(); }

    static void Type(QNTechnicalBlock& block, int row, const QString& text)
    {
        // The old text is cleared first, or the keys would be added to it. Real key events are
        // sent because QLineEdit reports textEdited for them, but not for setText.
        QLineEdit* edit = block.RowControl(row)->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static QStringList Stored(const char* prefix)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        QStringList values;
        // Reads past the five entries the history may hold, so a sixth one left behind would show
        // up in the comparison. Empty values are skipped, which means a gap between entries is not
        // seen here.
        for (int i = 0; i < 8; ++i) {
            const QString v = settings.value(QString::fromLatin1(prefix) + QString::number(i)).toString();
            if (!v.isEmpty())
                values << v;
        }
        return values;
    }
};

TEST_F(TechnicalBlockTest, DifferentScannersShowTheMultipleTextAndATypedOneIsWrittenIntoBoth)
{
    ConnectCatalogue();
    QNTechnicalBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});

    const QString multiple = Label("UIBlockElementMultipleValues");
    EXPECT_EQ(Text(block, Row::RowCamera), "Cam");
    EXPECT_EQ(block.RowControl(Row::RowCamera)->currentText(), "Cam");
    EXPECT_EQ(Text(block, Row::RowScanner), multiple);
    EXPECT_TRUE(block.RowText(Row::RowScanner)->font().italic());
    // The mixed text belongs to the label; the control stays empty, so the placeholder can't be
    // taken for a scanner name.
    EXPECT_EQ(block.RowControl(Row::RowScanner)->currentText(), "");
    QLabel* icon = block.ConflictIcon(Row::ScannerId);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisibleTo(block.Window()));
    EXPECT_EQ(block.ToolText(Row::ScannerId), Label("UIBlockFieldConflictingValues"));
    // The id differs on every selection of two; it has no control and so no icon.
    EXPECT_EQ(Text(block, Row::RowId), multiple);
    EXPECT_TRUE(block.RowText(Row::RowId)->font().italic());
    EXPECT_FALSE(block.ConflictIcon(Row::CameraId)->isVisibleTo(block.Window()));
    EXPECT_EQ(Text(block, Row::RowColorDepth), "24 bits");  // "UIBlockBits" for several pictures
    EXPECT_FALSE(block.SaveButton()->isEnabled());

    // Typing one value settles the conflict: icon and tool text go at once, before anything is
    // saved.
    Type(block, Row::RowScanner, "Flatbed");
    EXPECT_FALSE(icon->isVisibleTo(block.Window()));
    EXPECT_FALSE(block.HasTool(Row::ScannerId));
    EXPECT_TRUE(block.SaveButton()->isEnabled());
    EXPECT_FALSE(block.IsUnchanged());

    // Events from loading and typing are dropped, so the count of BlockSaved below covers this
    // save alone.
    host->received.clear();
    block.SaveChanges();
    Deliver();
    // The scanner is now the same in both records, while the rows nobody touched keep their
    // values.
    for (long id : {1L, 2L}) {
        const ImageRecord& r = *Picture(id)->GetRecord();
        EXPECT_EQ(r.GetScanner(), "Flatbed") << id;
        EXPECT_EQ(r.GetCamera(), "Cam") << id;
        EXPECT_EQ(r.GetProgram(), "Paint") << id;
        ASSERT_NE(r.GetSourceLabel(), nullptr);
        EXPECT_EQ(r.GetSourceLabel()->GetDBCode(), 1) << id;
    }
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_FALSE(block.SaveButton()->isEnabled());
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 1);
    EXPECT_EQ(Stored("ScannerCombo"), QStringList{"Flatbed"});
    EXPECT_TRUE(Stored("CameraCombo").isEmpty());  // a row not written adds nothing
}

// A large selection is compared in slices on several threads: a value that differs only in a
// later slice still shows as mixed, and the rows that agree keep their value.
TEST_F(TechnicalBlockTest, ValuesComparedInSlicesShowTheSameAsOnePass)
{
    Sql("INSERT INTO QNImage (imageId, camera, scanner, program, sourceLabel, width, height, "
        "colorDepthLabel, priorFileName, statusLabel) VALUES "
        "(3, 'Cam', 'Scanner one', 'Paint', 1, 640, 480, 24, 'a.jpg', 1);");
    ConnectCatalogue();
    const QString multiple = Label("UIBlockElementMultipleValues");
    // With a minimum of 1, three pictures are enough to be split into slices; the other round
    // keeps the minimum that is in force, for comparison.
    for (const std::size_t perSlice : {ParallelSlices::MinimumPerSlice(), std::size_t(1)}) {
        SCOPED_TRACE(perSlice);
        // The minimum outlives the block, so it is put back at the end of the round. The checks in
        // between are EXPECT and not ASSERT, since a return from the middle would leave the
        // changed minimum to later tests.
        const std::size_t previous = ParallelSlices::SetMinimumPerSlice(perSlice);
        QNTechnicalBlock block(host.get());
        // Picture 2 (the other scanner) last.
        Show(block, {Picture(1), Picture(3), Picture(2)});
        // Pictures 1 and 3 both have "Scanner one". With one picture per slice no slice is mixed
        // in itself, and the difference appears only when the results of the slices are put
        // together.
        EXPECT_EQ(Text(block, Row::RowScanner), multiple);
        EXPECT_EQ(Text(block, Row::RowId), multiple);
        EXPECT_EQ(Text(block, Row::RowCamera), "Cam");
        EXPECT_EQ(Text(block, Row::RowProgram), "Paint");
        EXPECT_EQ(Text(block, Row::RowPriorFileName), "a.jpg");
        ParallelSlices::SetMinimumPerSlice(previous);
    }
}

TEST_F(TechnicalBlockTest, OnePictureFormatsItsDepthAndRevertRestoresTheLoadedTexts)
{
    ConnectCatalogue();
    QNTechnicalBlock block(host.get());
    Show(block, {Picture(1)});
    EXPECT_EQ(Text(block, Row::RowId), "1");
    EXPECT_EQ(Text(block, Row::RowSize), "640 x 480 pixels");
    // One picture gets the longer wording; the same depth over two pictures reads "24 bits".
    EXPECT_EQ(Text(block, Row::RowColorDepth), "24 bits per pixel");
    EXPECT_EQ(block.RowControl(Row::RowSource)->currentText(), Text(block, Row::RowSource));

    Type(block, Row::RowProgram, "Other program");
    host->received.clear();
    block.RevertChanges();
    Deliver();
    // The control gets back the text that was loaded, and the record, checked last, still has its
    // program because nothing was saved.
    EXPECT_EQ(block.RowControl(Row::RowProgram)->currentText(), "Paint");
    EXPECT_FALSE(block.SaveButton()->isEnabled());
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_EQ(host->Count(QNBlockEvent::BlockReverted), 1);
    EXPECT_EQ(Picture(1)->GetRecord()->GetProgram(), "Paint");
}

// Revert while the edited field has the focus, by the block's button or by a command that
// leaves the focus where it is, then the focus leaves: the block stays unchanged. The Revert
// disables Save and Revert without pulling the focus out of the field, and the remembered
// camera the field shows again is no choice of the user's when the field is left.
TEST_F(TechnicalBlockTest, RevertWithTheFocusInAFieldLeavesNothingChanged)
{
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        // "Cam", the value of picture 1, is put second in the history. After the revert the field
        // thus shows a text that is also a list entry, and not the first one.
        settings.setValue(QStringLiteral("CameraCombo0"), QStringLiteral("Other camera"));
        settings.setValue(QStringLiteral("CameraCombo1"), QStringLiteral("Cam"));
    }
    ConnectCatalogue();
    host->show();
    host->activateWindow();
    // A widget has the keyboard focus only while its window is active, so without this wait the
    // hasFocus checks below could fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "the block's Revert button" : "Revert, the focus staying");
        QNTechnicalBlock block(host.get());
        Show(block, {Picture(1)});
        QComboBox* camera = block.RowControl(Row::RowCamera);
        camera->setFocus();
        Deliver();
        ASSERT_TRUE(camera->hasFocus());
        // One extra character is enough to make the camera differ from the record, wherever the
        // cursor stands.
        QTest::keyClicks(camera->lineEdit(), "X");
        Deliver();
        ASSERT_FALSE(block.IsUnchanged());
        if (button)
            QTest::mouseClick(block.RevertButton(), Qt::LeftButton);
        else
            block.RevertChanges();
        Deliver();
        EXPECT_EQ(camera->currentText(), "Cam");
        EXPECT_TRUE(block.IsUnchanged());
        // A mouse click may itself move the focus, so its place is checked only for the direct
        // call.
        if (!button) {
            EXPECT_TRUE(camera->hasFocus());
        }
        // The focus goes on to another field, and then out of the block.
        camera->setFocus();
        Deliver();
        block.RowControl(Row::RowProgram)->setFocus();
        Deliver();
        host->setFocus();
        Deliver();
        EXPECT_EQ(camera->currentText(), "Cam");
        EXPECT_TRUE(block.IsUnchanged());
        EXPECT_FALSE(block.IsModified(Row::CameraId));
        EXPECT_FALSE(block.SaveButton()->isEnabled());
        block.DestroyWindow();
    }
}

TEST_F(TechnicalBlockTest, AChosenSourceIsWrittenIntoPicturesWhoseSourcesDiffered)
{
    // Has to come before ConnectCatalogue, so that picture 2 is loaded with source 2 while picture
    // 1 keeps source 1.
    Sql("UPDATE QNImage SET sourceLabel = 2 WHERE imageId = 2;");
    ConnectCatalogue();
    QNTechnicalBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    QComboBox* source = block.RowControl(Row::RowSource);
    // Sources that differ select no entry, so the list doesn't suggest one of them.
    EXPECT_EQ(source->currentIndex(), -1);
    EXPECT_TRUE(block.ConflictIcon(Row::SourceId)->isVisibleTo(block.Window()));
    int chosen = -1;
    for (int i = 0; i < source->count(); ++i) {
        // Each item carries the address of its option. The search goes by database code because
        // the position in the list may change; if code 3 is absent, chosen stays -1 and the test
        // stops at the assertion.
        if (static_cast<EnumerationOption*>(source->itemData(i).value<void*>())->GetDBCode() == 3)
            chosen = i;
    }
    ASSERT_GE(chosen, 0);
    source->setCurrentIndex(chosen);
    // Qt sends activated only when the user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand to make this count as a choice.
    emit source->activated(chosen);
    EXPECT_FALSE(block.ConflictIcon(Row::SourceId)->isVisibleTo(block.Window()));
    block.SaveChanges();
    for (long id : {1L, 2L}) {
        EXPECT_EQ(Picture(id)->GetRecord()->GetSourceLabel()->GetDBCode(), 3) << id;
        // The scanners differ too, but nobody edited that row: saving the source must not level
        // them.
        EXPECT_EQ(Picture(id)->GetRecord()->GetScanner(), id == 1 ? "Scanner one" : "Scanner two");
    }
    EXPECT_EQ(Text(block, Row::RowSource), source->itemText(chosen));
}

// The camera history keeps five entries, newest first, each once.
TEST_F(TechnicalBlockTest, ASavedCameraBecomesTheFirstHistoryEntry)
{
    struct Case {
        const char* typed;
        QStringList expected;
    };
    const QStringList before{"c1", "c2", "c3", "c4", "c5"};
    // A new name pushes c5 out, while a known one moves to the front and nothing is lost: c3 goes
    // from third to first. The third case is trimmed for the history, so "  c5  " matches the
    // existing c5 and makes no second entry.
    const std::vector<Case> cases{
        {"New cam", {"New cam", "c1", "c2", "c3", "c4"}},
        {"c3", {"c3", "c1", "c2", "c4", "c5"}},
        {"  c5  ", {"c5", "c1", "c2", "c3", "c4"}},
    };
    ConnectCatalogue();
    for (const Case& c : cases) {
        {
            // The round before has changed the history, so all five entries are written again
            // before the next block is built.
            QSettings settings;
            settings.beginGroup(QStringLiteral("Settings"));
            for (int i = 0; i < before.size(); ++i)
                settings.setValue(QStringLiteral("CameraCombo%1").arg(i), before[i]);
        }
        QNTechnicalBlock block(host.get());
        Show(block, {Picture(1)});
        EXPECT_EQ(block.HistoryCombo(Row::RowCamera)->Items(), before);
        Type(block, Row::RowCamera, c.typed);
        block.SaveChanges();
        EXPECT_EQ(Stored("CameraCombo"), c.expected) << c.typed;
        // The record keeps the text as typed, with the spaces that the history leaves out.
        EXPECT_EQ(Picture(1)->GetRecord()->GetCamera(), c.typed);
        block.DestroyWindow();
        // Checked again because closing the block must not write back the list it was opened with.
        EXPECT_EQ(Stored("CameraCombo"), c.expected) << c.typed;
    }
}

// Two blocks with the camera history open at once: neither drops what the other saved.
TEST_F(TechnicalBlockTest, TwoBlocksKeepEachOthersHistoryEntries)
{
    ConnectCatalogue();
    QNTechnicalBlock first(host.get());
    QNTechnicalBlock second(host.get());
    // Both blocks are open before either saves, so the second was shown when "First cam" was not
    // yet in the history. Its own save must still keep that entry, behind the newer one.
    Show(first, {Picture(1)});
    Show(second, {Picture(2)});
    Type(first, Row::RowCamera, "First cam");
    first.SaveChanges();
    Type(second, Row::RowCamera, "Second cam");
    second.SaveChanges();
    first.DestroyWindow();
    second.DestroyWindow();
    EXPECT_EQ(Stored("CameraCombo"), (QStringList{"Second cam", "First cam"}));
}

TEST_F(TechnicalBlockTest, EveryFieldInactiveLeavesOneNoticeAndNoButtons)
{
    // The definitions are changed line by line, which relies on Category and Active standing on
    // the same line of an element. The 13 characters replaced are exactly Active="true"; getline
    // drops the line break, so it is added again.
    std::istringstream in(QNTest::ReadFile("QNDataElements.xml"));
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const size_t active = line.find("Active=\"true\"");
        if (line.find("Category=\"Technical\"") != std::string::npos && active != std::string::npos)
            line.replace(active, 13, "Active=\"false\"");
        text += line + "\n";
    }
    QNTest::WriteFile("QNDataElements.xml", text);
    ConnectCatalogue();

    QNTechnicalBlock block(host.get());
    Show(block, {Picture(1)});
    ASSERT_NE(block.Notice(), nullptr);
    EXPECT_EQ(block.Notice()->text(), Label("UIBlockFieldAllHidden"));
    // With no field to show, the buttons are not created at all, so callers must expect null from
    // SaveButton here, and from RowLabel for each row.
    EXPECT_EQ(block.SaveButton(), nullptr);
    EXPECT_EQ(block.GetFullHeight(), QNMetadataBlock::CollapsedHeight + 1 + 25);
    for (int row = 0; row < Row::RowCount; ++row)
        EXPECT_EQ(block.RowLabel(row), nullptr) << row;
    host->received.clear();
    // The three calls have to cope with the absent controls, and none of them may send an event to
    // the host.
    block.SaveChanges();
    block.RevertChanges();
    block.OnReload();
    Deliver();
    EXPECT_TRUE(host->received.empty());
}

// A field whose options are all missing leaves its list empty; nothing breaks and nothing is
// written from it.
TEST_F(TechnicalBlockTest, AnOptionListWithoutOptionsStaysEmptyAndWritesNothing)
{
    Edit("QNDataElements.xml", "<Option Type=\"MetadataTechnicalPriorMedium\"", "<Option Type=\"Unused\"");
    // The record now refers to code 2 of a list that has no options left.
    Sql("UPDATE QNImage SET priorMediumLabel = 2 WHERE imageId = 1;");
    ConnectCatalogue();
    // Whatever the record makes of that code is taken as the starting value; the test asks only
    // that saving leaves it alone.
    EnumerationOption* before = Picture(1)->GetRecord()->GetPriorMediumLabel();

    QNTechnicalBlock block(host.get());
    Show(block, {Picture(1)});
    QComboBox* medium = block.RowControl(Row::RowPriorMedium);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->count(), 0);
    EXPECT_EQ(medium->currentIndex(), -1);
    // An empty list can't be used to pick anything, so the change is reported directly. The save
    // that follows finds no selected entry and must not turn that into a cleared value.
    block.OnFieldChanged(Row::PriorMediumId);
    block.SaveChanges();
    EXPECT_EQ(Picture(1)->GetRecord()->GetPriorMediumLabel(), before);
    EXPECT_TRUE(block.IsUnchanged());
}

TEST_F(TechnicalBlockTest, ReadOnlyShowsTheTextsInsteadOfTheControls)
{
    ConnectCatalogue();
    QNTechnicalBlock block(host.get());
    // Set before Show, so the block is laid out as read-only from the start; the second half
    // switches a block that is already open.
    block.SetEditable(false);
    Show(block, {Picture(1), Picture(2)});
    for (int row : {Row::RowSource, Row::RowCamera, Row::RowScanner}) {
        EXPECT_FALSE(block.RowControl(row)->isVisibleTo(block.Window())) << row;
        EXPECT_TRUE(block.RowText(row)->isVisibleTo(block.Window())) << row;
    }
    // The scanners do differ, but the icon goes with the control and stays hidden while nothing
    // can be edited.
    EXPECT_FALSE(block.ConflictIcon(Row::ScannerId)->isVisibleTo(block.Window()));
    EXPECT_FALSE(block.SaveButton()->isVisibleTo(block.Window()));
    // Controls and conflict icon come back without another Show, so the block has kept the result
    // of its comparison.
    block.SetEditable(true);
    EXPECT_TRUE(block.RowControl(Row::RowScanner)->isVisibleTo(block.Window()));
    EXPECT_TRUE(block.ConflictIcon(Row::ScannerId)->isVisibleTo(block.Window()));
}

} // namespace
