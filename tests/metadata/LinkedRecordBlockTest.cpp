// The author and distributor blocks over authors Adam (1), Bea (2) and Zoe (3), companies
// North (1) and South (2); picture 1 has Adam and Bea, picture 2 Adam and Bea, picture 3 Bea,
// picture 4 Adam and Zoe, picture 5 none; picture 1 has company North.

#include "BlocksFixture.h"

#include "model/records/Author.h"
#include "model/records/Company.h"
#include "metadata/QNAuthorBlock.h"
#include "metadata/QNDistributorBlock.h"
#include "settings/QNAddressBookSettingsPage.h"
#include "settings/QNAddressRecordDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using QNBlocksTest::BlocksFixture;
using QNBlocksTest::Label;
using QNBlocksTest::WaitForAnswer;
using QNBlocksTest::WorkerFromTwo;

// Each test builds its own block over the seeded catalogue, makes choices through Choose and
// compares the shown text with the link rows read back by Links.
class LinkedRecordBlockTest : public BlocksFixture {
protected:
    void SetUp() override
    {
        BlocksFixture::SetUp();
        Sql("INSERT INTO QNAuthor (authorId, name, title, email) VALUES (1, 'Adam', 'Dr', 'adam@example.org'), "
            "(2, 'Bea', 'Ms', 'bea@example.org'), (3, 'Zoe', 'Prof', 'zoe@example.org');"
            "INSERT INTO QNCompany (companyId, name, contactName) VALUES (1, 'North', 'Nils'), (2, 'South', 'Sue');"
            "INSERT INTO QNImage (imageId, statusLabel) VALUES (1, 1), (2, 1), (3, 1), (4, 1), (5, 1);"
            "INSERT INTO QNAuthorImageLink (authorId, imageId) VALUES (1, 1), (2, 1), (1, 2), (2, 2), (2, 3), "
            "(1, 4), (3, 4);"
            "INSERT INTO QNCompanyImageLink (companyId, imageId) VALUES (1, 1);");
        // The rows are in the database before the catalogue is connected, the same order that the
        // metadata fixture uses in FillAndConnect.
        ConnectCatalogue();
    }

    // Reads the link table itself, so a test sees what was stored and not what the manager holds
    // in memory. Sorting makes the result independent of the order of insertion: two links give
    // "1\n2", none give an empty string. Table and column are pasted into the statement as they
    // are, so they must be plain identifiers.
    std::string Links(const char* table, const char* column, long imageId) const
    {
        return Sql(std::string("SELECT ") + column + " FROM " + table + " WHERE imageId = " +
                   std::to_string(imageId) + " ORDER BY " + column + ";");
    }
    std::string AuthorLinks(long imageId) const { return Links("QNAuthorImageLink", "authorId", imageId); }

    // The user picks the entry of that record (null: the not-set entry).
    template <class Block>
    static void Choose(Block& block, void* record)
    {
        QComboBox* chooser = block.Chooser();
        // The parameter is a void pointer so that the variant holds that type; a variant made from
        // an Author pointer would have another type and would not match the entry's data. A record
        // without an entry gives -1, and the assertion then leaves only this helper, while the
        // calling test goes on.
        const int at = chooser->findData(QVariant::fromValue(record));
        ASSERT_GE(at, 0);
        chooser->setCurrentIndex(at);
        // QComboBox sends activated only for a user's action, not for setCurrentIndex, so the
        // signal is sent by hand for the block to take the change as a choice.
        emit chooser->activated(at);
    }

    // Looks the author up on each call. The chooser's entries are found by pointer, so the record
    // has to come from the same manager that filled them.
    static Author* AuthorOf(long id) { return ImageManager::Instance().GetAuthorById(id); }
    // isVisibleTo tells whether the icon would show if the block's window did, so the result does
    // not depend on the window being on the screen.
    static bool IconShown(const QNMetadataBlock& block, const QLabel* icon)
    {
        return icon->isVisibleTo(block.Window());
    }
};

// Picture 1 starts with Adam and Bea although the chooser shows only Adam. Saving Zoe has to
// replace the whole list, so the links go from 1 and 2 to 3 alone.
TEST_F(LinkedRecordBlockTest, ChoosingAThirdAuthorLeavesThatLinkAlone)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1)});
    EXPECT_EQ(block.Chooser()->currentText(), "Adam");  // the first of the picture's list
    EXPECT_EQ(block.DetailText(1)->text(), "Dr");

    Choose(block, AuthorOf(3));
    // The detail rows follow the choice at once, before anything is saved.
    EXPECT_EQ(block.DetailText(1)->text(), "Prof");
    EXPECT_EQ(block.DetailText(2)->text(), "zoe@example.org");
    EXPECT_TRUE(block.SaveButton()->isEnabled());
    EXPECT_FALSE(block.IsUnchanged());
    // Drops the events that showing and choosing caused, so that the count of one BlockSaved below
    // belongs to this save.
    host->received.clear();
    block.SaveChanges();
    Deliver();
    EXPECT_EQ(AuthorLinks(1), "3");
    // The picture in memory has to agree with the rows just read from the database.
    EXPECT_EQ(Picture(1)->GetAuthors(), std::vector<Author*>{AuthorOf(3)});
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_FALSE(block.SaveButton()->isEnabled());
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 1);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(LinkedRecordBlockTest, TheNotSetEntryRemovesEveryAuthorLink)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    EXPECT_EQ(block.Chooser()->currentText(), "Adam");
    Choose(block, nullptr);
    EXPECT_EQ(block.NameText()->text(), Label("MetadataValueOptionNotSet"));
    // Row 0 is the name, checked above through NameText; the detail rows start at 1.
    for (int row = 1; row < QNAuthorBlock::RowCount; ++row)
        EXPECT_EQ(block.DetailText(row)->text(), "") << row;
    block.SaveChanges();
    EXPECT_EQ(AuthorLinks(1), "");
    EXPECT_EQ(AuthorLinks(2), "");
    EXPECT_TRUE(Picture(1)->GetAuthors().empty());
}

TEST_F(LinkedRecordBlockTest, DifferentAuthorsShowTheConflictUntilOneIsChosen)
{
    QNAuthorBlock block(host.get());
    // These lists differ in both length and first author: Adam and Bea against Bea alone.
    Show(block, {Picture(1), Picture(3)});
    EXPECT_EQ(block.Chooser()->currentIndex(), -1);
    EXPECT_EQ(block.NameText()->text(), Label("UIBlockElementMultipleValues"));
    EXPECT_TRUE(block.NameText()->font().italic());
    EXPECT_TRUE(IconShown(block, block.ConflictIconStatic()));
    EXPECT_EQ(block.ToolText(QNMetadataBlock::ChooserId), Label("UIBlockFieldConflictingValues"));
    EXPECT_EQ(block.DetailText(1)->text(), "");

    // Choosing a record settles the conflict for the whole selection, so the icon and the
    // chooser's tool text go before the save.
    Choose(block, AuthorOf(2));
    EXPECT_FALSE(IconShown(block, block.ConflictIconStatic()));
    EXPECT_FALSE(block.HasTool(QNMetadataBlock::ChooserId));
    EXPECT_TRUE(block.SaveButton()->isEnabled());
    block.SaveChanges();
    EXPECT_EQ(AuthorLinks(1), "2");
    EXPECT_EQ(AuthorLinks(3), "2");
}

// Lists of one length with one first author count as equal; later entries are not compared.
TEST_F(LinkedRecordBlockTest, ListsAgreeingInLengthAndFirstAuthorShowNoConflict)
{
    QNAuthorBlock block(host.get());
    // Both lists have two entries and start with Adam; the second entries, Bea and Zoe, differ and
    // still raise no conflict.
    Show(block, {Picture(1), Picture(4)});
    EXPECT_EQ(block.Chooser()->currentText(), "Adam");
    EXPECT_FALSE(IconShown(block, block.ConflictIconStatic()));
    EXPECT_FALSE(block.HasTool(QNMetadataBlock::ChooserId));
}

TEST_F(LinkedRecordBlockTest, APictureWithoutAuthorsShowsTheNotSetEntrySortedAmongTheNames)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(5)});
    const QString notSet = Label("MetadataValueOptionNotSet");
    EXPECT_EQ(block.Chooser()->currentText(), notSet);
    EXPECT_EQ(block.NameText()->text(), notSet);
    EXPECT_EQ(block.DetailText(1)->text(), "");
    QStringList entries;
    for (int i = 0; i < block.Chooser()->count(); ++i)
        entries << block.Chooser()->itemText(i);
    // The not-set entry is sorted by its label like any name, while the entry for a new author
    // stays last whatever its text.
    EXPECT_EQ(entries, (QStringList{"Adam", "Bea", notSet, "Zoe", Label("UIBlockAddressNew")}));
    // Nothing chosen: Save writes nothing.
    block.SaveChanges();
    EXPECT_EQ(AuthorLinks(5), "");
}

// The chooser's last entry makes a new author with the settings' dialog and chooses it; Cancel
// there puts the chooser back on what it showed.
TEST_F(LinkedRecordBlockTest, ANewAuthorRightFromTheChooser)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(3)});
    QComboBox* chooser = block.Chooser();
    ASSERT_EQ(chooser->currentText(), "Bea");
    const int newEntry = chooser->count() - 1;
    ASSERT_EQ(chooser->itemText(newEntry), Label("UIBlockAddressNew"));

    // The runner below captures this by reference, so one runner serves both passes: false acts as
    // Cancel, true as OK.
    bool answer = false;
    QNAddressBookSettingsPage::SetDialogRunner([&answer](QNAddressRecordDialog& dialog) {
        dialog.Edit(0)->setText(QStringLiteral("Carl"));
        dialog.Edit(2)->setText(QStringLiteral("carl@example.org"));
        return answer;
    });
    // Picked by position and not through Choose, because this entry is the last one and stands for
    // no existing author.
    chooser->setCurrentIndex(newEntry);
    emit chooser->activated(newEntry);
    EXPECT_EQ(chooser->currentText(), "Bea");
    EXPECT_TRUE(block.IsUnchanged());
    // The runner filled in the fields before it returned false, so this shows that a cancelled
    // dialog stores nothing.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNAuthor"), "3");

    answer = true;
    chooser->setCurrentIndex(newEntry);
    emit chooser->activated(newEntry);
    // The runner refers to a local variable of this test, so it is taken out before that variable
    // goes out of scope.
    QNAddressBookSettingsPage::SetDialogRunner({});
    EXPECT_EQ(chooser->currentText(), "Carl");
    EXPECT_EQ(block.DetailText(2)->text(), "carl@example.org");
    EXPECT_EQ(chooser->itemText(chooser->count() - 1), Label("UIBlockAddressNew"));
    EXPECT_EQ(chooser->itemText(chooser->findText("Carl") - 1), "Bea");
    // The new author is in the catalogue before the block is saved; only the link to the picture
    // waits for SaveChanges.
    EXPECT_EQ(Sql("SELECT name, email FROM QNAuthor WHERE authorId = 4"), "Carl|carl@example.org");
    block.SaveChanges();
    EXPECT_EQ(AuthorLinks(3), "4");
}

// A link the catalogue refuses is reported; the picture keeps its old links and the block shows
// them again.
TEST_F(LinkedRecordBlockTest, AFailedLinkIsReportedAndLeavesTheOldLinks)
{
    // The trigger refuses inserts for Zoe only and does not stop the removal of old links. Finding
    // 1 and 2 on both pictures afterwards therefore shows that a refused save does not cost a
    // picture its former authors.
    Sql("CREATE TRIGGER refuseZoe BEFORE INSERT ON QNAuthorImageLink WHEN NEW.authorId = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    Choose(block, AuthorOf(3));
    block.SaveChanges();
    // Both pictures fail, yet there is one box, which gives their number.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("The author could not be stored for 2 "))) << prompts[0].toStdString();
    EXPECT_EQ(AuthorLinks(1), "1\n2");
    EXPECT_EQ(AuthorLinks(2), "1\n2");
    EXPECT_EQ(block.Chooser()->currentText(), "Adam");
    EXPECT_EQ(block.DetailText(1)->text(), "Dr");
    // The refused choice is given up and not kept as a pending edit.
    EXPECT_TRUE(block.IsUnchanged());
}

TEST_F(LinkedRecordBlockTest, ReadOnlyShowsTheNameTextAndTheDetails)
{
    QNAuthorBlock block(host.get());
    block.SetEditable(false);
    Show(block, {Picture(1)});
    EXPECT_FALSE(block.Chooser()->isVisibleTo(block.Window()));
    EXPECT_TRUE(block.NameText()->isVisibleTo(block.Window()));
    EXPECT_EQ(block.NameText()->text(), "Adam");
    EXPECT_TRUE(block.DetailText(1)->isVisibleTo(block.Window()));
    EXPECT_FALSE(block.SaveButton()->isVisibleTo(block.Window()));
}

TEST_F(LinkedRecordBlockTest, EveryDetailFieldInactiveLeavesTheNameRow)
{
    // Edits the data elements file as text, so it has to happen before the stores are reset and
    // read it again.
    std::string text = QNTest::ReadFile("QNDataElements.xml");
    for (const char* key : {"Title", "Email", "URL", "Phone", "Street1", "Street2", "Postcode", "City",
                            "State", "Country", "Language"}) {
        // The closing quote and the attribute after it make the whole label match, not a longer
        // label that begins the same way.
        const std::string entry = std::string("Label=\"MetadataAuthor") + key + "\" FieldType=";
        const size_t at = text.find(entry);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t active = text.find("Active=\"true\"", at);
        // The searched text is 13 characters long and its replacement 14, so later positions shift
        // by one; each key is searched from the start again, which keeps them right.
        text.replace(active, 13, "Active=\"false\"");
    }
    QNTest::WriteFile("QNDataElements.xml", text);
    // The manager's records point into the data elements: both are built afresh.
    XercesDataElementManager::ResetInstance();
    ImageManager::ResetInstance();
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1)});
    EXPECT_EQ(block.GetFullHeight(), QNMetadataBlock::CollapsedHeight + 1 + 25);
    EXPECT_NE(block.RowLabel(0), nullptr);
    for (int row = 1; row < QNAuthorBlock::RowCount; ++row)
        EXPECT_EQ(block.DetailText(row), nullptr) << row;
}

TEST_F(LinkedRecordBlockTest, TheDistributorBlockReplacesTheCompanyLinks)
{
    QNDistributorBlock block(host.get());
    // Picture 5 has no company, so the lists have lengths 1 and 0, which counts as a conflict.
    Show(block, {Picture(1), Picture(5)});
    EXPECT_EQ(block.GetCaption(), Label("UIBlockCaptionDistributor"));
    EXPECT_EQ(block.OnToolTipText(block.Chooser()), Label("UIToolTipCompanyName"));
    EXPECT_EQ(block.Chooser()->currentIndex(), -1);  // North and none differ
    Choose(block, ImageManager::Instance().GetCompanyById(2));
    EXPECT_EQ(block.DetailText(1)->text(), "Sue");
    block.SaveChanges();
    EXPECT_EQ(Links("QNCompanyImageLink", "companyId", 1), "2");
    // Picture 5 had no link to replace and gains one.
    EXPECT_EQ(Links("QNCompanyImageLink", "companyId", 5), "2");
    EXPECT_EQ(AuthorLinks(1), "1\n2");  // the authors stay
}

} // namespace

namespace {

// The lists of a selection compared on the worker.
class LinkedRecordBlockWorkerTest : public LinkedRecordBlockTest {
protected:
    // The chooser's text, or "conflict" when the pictures disagree (no entry, the icon shown).
    template <class Block>
    static QString Shown(const Block& block)
    {
        const bool conflict = IconShown(block, block.ConflictIconStatic());
        // The icon, the missing entry and the tool text have to tell the same story, so each call
        // checks all three before it returns the text.
        EXPECT_EQ(conflict, block.Chooser()->currentIndex() == -1);
        EXPECT_EQ(conflict, block.HasTool(QNMetadataBlock::ChooserId));
        return conflict ? QStringLiteral("conflict") : block.Chooser()->currentText();
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so it covers the
    // whole test.
    WorkerFromTwo worker;
};

TEST_F(LinkedRecordBlockWorkerTest, TheAnswerShowsTheAgreementAndUntilItComesTheLastValueStays)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));
    EXPECT_EQ(Shown(block), "Adam");
    EXPECT_EQ(block.DetailText(1)->text(), "Dr");

    block.SetImages({Picture(1), Picture(3)});
    block.LoadValues();
    EXPECT_TRUE(block.IsLoading());
    // The new pair disagrees, Adam and Bea against Bea, so Adam here is still the value of the
    // former selection.
    EXPECT_EQ(Shown(block), "Adam");
    ASSERT_TRUE(WaitForAnswer(block));
    EXPECT_EQ(Shown(block), "conflict");
    EXPECT_EQ(block.NameText()->text(), Label("UIBlockElementMultipleValues"));

    // Lists of one length and one first author agree.
    block.SetImages({Picture(1), Picture(4)});
    block.LoadValues();
    ASSERT_TRUE(WaitForAnswer(block));
    EXPECT_EQ(Shown(block), "Adam");

    QNDistributorBlock distributor(host.get());
    Show(distributor, {Picture(1), Picture(5)});
    ASSERT_TRUE(WaitForAnswer(distributor));
    EXPECT_EQ(Shown(distributor), "conflict");  // North and none differ
    EXPECT_TRUE(prompts.empty());
}

TEST_F(LinkedRecordBlockWorkerTest, AnAnswerForAnOlderSelectionIsDropped)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));

    // Read for pictures 1 and 3, then the pictures change without a read of their own.
    block.SetImages({Picture(1), Picture(3)});
    block.LoadValues();
    // The pending answer would be a conflict, while pictures 1 and 2 agree on Adam. The text below
    // therefore shows whether the outdated answer was taken.
    block.SetImages({Picture(1), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));
    EXPECT_EQ(Shown(block), "Adam");

    // Two reads in a row: only the second one's answer shows.
    block.SetImages({Picture(1), Picture(3)});
    block.LoadValues();
    block.SetImages({Picture(1), Picture(4)});
    // The first read would give a conflict, the second agrees on Adam, so again the text tells
    // which answer was shown.
    block.LoadValues();
    ASSERT_TRUE(WaitForAnswer(block));
    EXPECT_EQ(Shown(block), "Adam");
}

TEST_F(LinkedRecordBlockWorkerTest, ARecordChosenWhileReadingIsSavedForThePicturesSelectedThenAndKept)
{
    QNAuthorBlock block(host.get());
    Show(block, {Picture(1), Picture(2)});
    ASSERT_TRUE(WaitForAnswer(block));

    // Picture 3 has Bea, picture 4 Adam and Zoe: an answer read before the save would be a
    // conflict.
    block.SetImages({Picture(3), Picture(4)});
    block.LoadValues();
    ASSERT_TRUE(block.IsLoading());
    // Chosen while the read is still under way; the save must not wait for the answer.
    Choose(block, AuthorOf(3));
    block.SaveChanges();
    EXPECT_EQ(AuthorLinks(3), "3");
    EXPECT_EQ(AuthorLinks(4), "3");
    // The pictures of the former selection, whose value was still shown when the choice was made,
    // keep their links.
    EXPECT_EQ(AuthorLinks(1), "1\n2");
    ASSERT_TRUE(WaitForAnswer(block));
    // The read may have been before the save: the chosen author stays.
    EXPECT_EQ(Shown(block), "Zoe");
    EXPECT_EQ(block.DetailText(1)->text(), "Prof");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_TRUE(prompts.empty());
}

} // namespace
