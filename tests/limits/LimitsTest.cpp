// The limits list block, the limit block and the add-limit dialog over the metadata explorer.

#include "limits/LimitsFixture.h"
#include "files/ImageFileHelpers.h"
#include "limits/QNAddLimitDialog.h"
#include "controls/QNIconButton.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace QNLimitsTest;

// The helpers act on blocks the way a user does, by key presses and signals, because the blocks'
// Save state depends on edits being noticed.
class LimitsTest : public LimitsFixture {
protected:
    // Picture 1 has two limits: 1 ("Other", "old", 2001-05-03 to 2001-12-31) and 2 (Embargo).
    void OpenWithLimits(bool editable = true)
    {
        // Dates are stored as one number, year, month and day run together: 20010503 is
        // 2001-05-03. The rows go in before Open, so they are there when the tray and the explorer
        // are made.
        Sql("INSERT INTO QNLimit (limitId, imageId, startDate, stopDate, description, typeLabel) VALUES "
            "(1, 1, 20010503, 20011231, 'old', 0), (2, 1, 20020101, 20020202, '', 2);");
        Open({0}, editable);
        Show(Tree()->LimitItem());
        // A failed ASSERT ends only this helper, not the test that called it. Block uses at(), so
        // a missing block then throws instead of being read past the end.
        ASSERT_EQ(ShownOf<QNLimitBlock>().size(), 2u);
    }

    // Looks among the blocks shown at the moment of the call, so an index means another block once
    // one before it is deleted. Keep the pointer where a block has to be followed across a
    // deletion.
    QNLimitBlock* Block(size_t i) { return ShownOf<QNLimitBlock>().at(i); }

    // The combo's items carry the address of their option, and that is what the search goes by.
    // QComboBox emits activated only when a user picks an item, so setCurrentIndex alone would not
    // look like a choice to whoever listens for it; the signal is emitted by hand.
    static void ChooseType(QNLimitBlock* b, int dbCode)
    {
        QComboBox* combo = b->TypeCombo();
        const int index = combo->findData(ItemPointerData(Option("MetadataLimitType", dbCode)));
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        Pump();
    }

    // Keys are clicked instead of calling setText, because QLineEdit emits textEdited only for
    // user input. With everything selected, the first key replaces the old text.
    static void TypeText(QLineEdit* edit, const char* text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Pump();
    }
};

TEST_F(LimitsTest, AddForOnePictureStoresAtOnceAndPutsTheNewBlockFirst)
{
    Open({0});
    Show(Tree()->LimitItem());
    ASSERT_EQ(View()->ShownBlocks(), std::vector<QNMetadataBlock*>{Limits()});
    EXPECT_EQ(Limits()->Summary()->text(), QLabelText("UIBlockImageDoesNotHaveLimits"));
    EXPECT_EQ(Limits()->OnToolTipText(Limits()->AddButton()), QLabelText("UIToolTipLimitsAdd"));

    // The runner stays set for the whole test, so the second click on Add makes a limit with the
    // same type and date as the first.
    QNLimitsBlock::SetDialogRunner([](QNAddLimitDialog& d) {
        d.TypeCombo()->setCurrentIndex(d.TypeCombo()->findData(ItemPointerData(Option("MetadataLimitType", 2))));
        d.StartControl()->SetValue(DateTime(2005, 1, 2, -2, -2, -2));
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    Limits()->AddButton()->click();
    Pump();
    // One line of output means exactly one row: picture 1, the type's DBCode 2, and 2 January 2005
    // as 20050102.
    EXPECT_EQ(Sql("SELECT imageId, typeLabel, startDate FROM QNLimit;"), "1|2|20050102");
    EXPECT_EQ(Limits()->Summary()->text(), QLabelText("UIBlockImageHasLimits"));
    ASSERT_EQ(ChildTexts(Tree()->LimitItem()), (std::vector<QString>{"Limit 1"}));
    QNMetadataBlock* first = QNMetadataTree::BlockOf(Tree()->LimitItem()->child(0));
    // The list block itself stays at index 0 of the view, so the new limit's block is expected at
    // index 1.
    ASSERT_EQ(View()->ShownBlocks().size(), 2u);
    EXPECT_EQ(View()->ShownBlocks()[1], first);

    // A second limit comes first in the view and in the tree; the items are renumbered.
    Limits()->AddButton()->click();
    Pump();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNLimit WHERE imageId = 1;"), "2");
    ASSERT_EQ(ChildTexts(Tree()->LimitItem()), (std::vector<QString>{"Limit 1", "Limit 2"}));
    // The item texts read Limit 1 and Limit 2 whichever block comes first, so only the block
    // pointers show the order: the new block under child 0, the earlier one moved to child 1.
    QNMetadataBlock* second = QNMetadataTree::BlockOf(Tree()->LimitItem()->child(0));
    EXPECT_EQ(QNMetadataTree::BlockOf(Tree()->LimitItem()->child(1)), first);
    EXPECT_EQ(View()->ShownBlocks(), (std::vector<QNMetadataBlock*>{Limits(), second, first}));
    EXPECT_EQ(Picture(1)->GetLimits().size(), 2u);
}

TEST_F(LimitsTest, AddForThreePicturesStoresOneLimitEachAndMakesNoBlock)
{
    Open({0, 1, 2});
    EXPECT_EQ(Limits()->Summary()->text(), QLabelText("UIBlockLimitMultipleSelection"));

    // Cancel adds nothing.
    QNLimitsBlock::SetDialogRunner([](QNAddLimitDialog&) { return false; });
    // OnAdd is called directly, and the runner's false stands for a cancelled dialog, so no row
    // may appear.
    Limits()->OnAdd();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNLimit;"), "0");

    QNLimitsBlock::SetDialogRunner([](QNAddLimitDialog& d) {
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    Limits()->OnAdd();
    EXPECT_EQ(Sql("SELECT imageId FROM QNLimit ORDER BY imageId;"), "1\n2\n3");
    // Three different ids show that each picture has a record of its own, not one limit shared by
    // three.
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT limitId) FROM QNLimit;"), "3");
    // Items for single limits exist only while one picture is selected, so the tree and the view
    // gain nothing although three rows were stored.
    EXPECT_EQ(Tree()->LimitItem()->childCount(), 0);
    EXPECT_TRUE(ShownOf<QNLimitBlock>().empty());
    EXPECT_EQ(Limits()->Summary()->text(), QLabelText("UIBlockLimitMultipleSelection"));
}

// What is put into the date fields of the dialog, and whether accept() should take it. An empty
// string leaves that field blank.
struct DialogCase {
    const char* name;
    const char* start[3]; // day, month, year
    const char* stop[3];
    bool accepted;
};

// WithParamInterface adds only the parameter. LimitsFixture is already a test fixture, so
// TestWithParam would bring in the base class Test a second time.
class AddLimitDialogTest : public LimitsFixture, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(AddLimitDialogTest, RefusesWhatIsNoDate)
{
    const DialogCase& c = GetParam();
    FillAndConnect();
    QNAddLimitDialog d;
    EXPECT_EQ(d.windowTitle(), QLabelText("UIDialogAddLimit"));
    // The first field is the day, the second the month and the third the year, matching the order
    // in DialogCase. The dialog is never shown and setText moves no focus, so it is accept() that
    // has to find a bad date.
    auto fill = [](QNDateTimeCtrl* control, const char* const parts[3]) {
        control->FirstField()->setText(parts[0]);
        control->SecondField()->setText(parts[1]);
        control->ThirdField()->setText(parts[2]);
    };
    fill(d.StartControl(), c.start);
    fill(d.StopControl(), c.stop);
    d.accept();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
    // A refusal prompts once, and the dialog's result stays other than Accepted.
    EXPECT_EQ(PromptCount(prompts, "UIDialogInvalidDate"), c.accepted ? 0 : 1);
    if (c.accepted) {
        const Limit limit = d.BuildLimit();
        EXPECT_EQ(limit.GetStartDate().GetDateText(), d.StartControl()->GetValue().GetDateText());
        EXPECT_EQ(limit.GetStopDate().GetDateText(), d.StopControl()->GetValue().GetDateText());
    }
}

// A date may be empty or lack its smaller parts: a year alone, or June 2003 without a day, is
// accepted. Day 5 of 2001 without a month is not, nor is month 13. Start and Stop are checked each
// by itself, so a start in 2010 with a stop in 2001 passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddLimitDialogTest,
    ::testing::Values(DialogCase{"BothEmpty", {"", "", ""}, {"", "", ""}, true},
                      DialogCase{"DayWithoutMonth", {"5", "", "2001"}, {"", "", ""}, false},
                      DialogCase{"StopMonth13", {"", "", ""}, {"", "13", "2001"}, false},
                      DialogCase{"StartAfterStop", {"1", "1", "2010"}, {"1", "1", "2001"}, true},
                      DialogCase{"YearAndMonth", {"", "6", "2003"}, {"", "", "2004"}, true}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// Tab walks the year, month and day of Start, then those of Stop, then the type, the other
// type's text and the buttons; what is typed lands in the field it was meant for.
TEST_F(LimitsTest, DialogTabWalksEveryDateFieldInOrder)
{
    FillAndConnect();
    QNAddLimitDialog d;
    d.show();
    d.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the walk
    // cannot begin before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QNDateTimeCtrl* start = d.StartControl();
    QNDateTimeCtrl* stop = d.StopControl();
    const std::vector<QWidget*> expected = {
        start->ThirdField(), start->SecondField(), start->FirstField(), stop->ThirdField(),
        stop->SecondField(), stop->FirstField(),   d.TypeCombo(),       d.OtherTypeEdit()};
    // Gives the widget's place in the expected order, or its class and object name if it is not in
    // the list, so that a failure tells where the focus really went.
    auto name = [&](const QWidget* w) {
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i] == w)
                return std::to_string(i);
        return std::string(w ? w->metaObject()->className() : "nothing") + " " +
               (w ? w->objectName().toStdString() : std::string());
    };
    start->ThirdField()->setFocus(Qt::TabFocusReason);
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), start->ThirdField());
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Pump();
        EXPECT_EQ(name(QApplication::focusWidget()), std::to_string(i));
    }
    // Back again with Shift+Tab.
    for (size_t i = expected.size() - 1; i-- > 0;) {
        // The forward walk ended on index 7, the last of eight widgets. The condition compares
        // before it decrements, so the body runs for 6 down to 0 and the unsigned index is never
        // used after wrapping.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        Pump();
        EXPECT_EQ(name(QApplication::focusWidget()), std::to_string(i));
    }

    // "2026 Tab 01 Tab 01" in Start.
    start->ThirdField()->setFocus(Qt::TabFocusReason);
    // Each key goes to whichever widget has the focus, not to a named field, so a Tab that lands
    // wrongly puts the digits in the wrong place. The empty year of Stop at the end shows that
    // nothing spilled over.
    QTest::keyClicks(QApplication::focusWidget(), "2026");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "01");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "01");
    Pump();
    EXPECT_EQ(start->ThirdField()->text(), "2026");
    EXPECT_EQ(start->SecondField()->text(), "01");
    EXPECT_EQ(start->FirstField()->text(), "01");
    EXPECT_EQ(stop->ThirdField()->text(), "");
}

TEST_F(LimitsTest, DialogOffersTheOtherTypeTextOnlyForTheOtherTypeAndKeepsItAnyway)
{
    FillAndConnect();
    QNAddLimitDialog d;
    ASSERT_GT(d.TypeCombo()->count(), 1);
    // The type with DBCode 0 is the one that takes a free text, and the dialog starts with it.
    EXPECT_EQ(d.GetChosenType()->GetDBCode(), 0);
    EXPECT_TRUE(d.OtherTypeEdit()->isEnabled());
    d.OtherTypeEdit()->setText(QStringLiteral("Only in print"));
    // Here setCurrentIndex is enough: the dialog has to follow a change of the current item,
    // without an activated signal.
    d.TypeCombo()->setCurrentIndex(1);
    EXPECT_FALSE(d.OtherTypeEdit()->isEnabled());
    EXPECT_FALSE(d.OtherTypeLabel()->isEnabled());
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // The text typed earlier is still taken, although its field is now disabled. The limit is only
    // built here, so it is dirty and not yet stored.
    const Limit limit = d.BuildLimit();
    EXPECT_EQ(limit.GetDescription(), "Only in print");
    // The item data holds the option's address as an integer, so equality means the very same
    // option object and not merely one with an equal label.
    EXPECT_EQ(reinterpret_cast<quintptr>(limit.GetTypeLabel()), d.TypeCombo()->itemData(1).value<quintptr>());
    EXPECT_NE(limit.GetTypeLabel()->GetDBCode(), 0);
    EXPECT_FALSE(limit.IsStored());
    EXPECT_TRUE(limit.IsDirty());
}

TEST_F(LimitsTest, BlockShowsTheLimitAndSavesOnlyTheEditedParts)
{
    OpenWithLimits();
    QNLimitBlock* b = Block(0);
    // The height with every row shown. One row takes 25 pixels, so with one field hidden the same
    // block is 126 high.
    EXPECT_EQ(b->GetFullHeight(), 151);
    EXPECT_EQ(b->StartControl()->GetValue().GetDateText(), "2001-05-03");
    EXPECT_EQ(b->DescriptionEdit()->text(), QStringLiteral("old"));
    EXPECT_TRUE(b->DescriptionEdit()->isEnabled());
    EXPECT_FALSE(Block(1)->DescriptionEdit()->isEnabled()); // Embargo names itself
    EXPECT_FALSE(b->SaveButton()->isEnabled());
    EXPECT_TRUE(b->IsUnchanged());

    TypeText(b->DescriptionEdit(), "new text");
    EXPECT_TRUE(b->SaveButton()->isEnabled());
    EXPECT_FALSE(b->IsUnchanged());
    // Only the month of the start date is edited.
    ASSERT_TRUE(Enter(b->StartControl()->SecondField(), "7", b->DescriptionEdit()));
    // Enter has already moved the focus to the description, so the month was checked on leaving.
    // Only the 5 becomes 7; day 3 and year 2001 come from the stored date, which gives 2001-07-03.
    b->SaveButton()->click();
    Pump();
    Limit* limit = b->GetLimit();
    EXPECT_EQ(limit->GetStartDate().GetDateText(), "2001-07-03");
    EXPECT_EQ(limit->GetStopDate().GetDateText(), "2001-12-31");
    EXPECT_EQ(limit->GetDescription(), "new text");
    EXPECT_EQ(limit->GetTypeLabel()->GetDBCode(), 0);
    EXPECT_TRUE(b->IsUnchanged());
    EXPECT_FALSE(b->SaveButton()->isEnabled());
    // In the catalogue once Save has gone grey.
    EXPECT_EQ(Sql("SELECT startDate, description FROM QNLimit WHERE limitId = 1;"), "20010703|new text");
    // Save writes the row as well as the object, so the picture has nothing left to store.
    EXPECT_FALSE(Picture(1)->IsDirty());

    // Another type disables the description; Save stores the type.
    ChooseType(b, 3);
    EXPECT_FALSE(b->DescriptionEdit()->isEnabled());
    b->SaveChanges();
    EXPECT_EQ(limit->GetTypeLabel()->GetDBCode(), 3);
}

TEST_F(LimitsTest, DateThatIsNoDateAtSaveIsRefusedAndTheOtherFieldsAreSaved)
{
    OpenWithLimits();
    QNLimitBlock* b = Block(0);
    // Typed but never left, so only Save can check them: month 13, and April for day 31.
    Type(b->StartControl()->SecondField(), "13");
    Type(b->StopControl()->SecondField(), "4");
    TypeText(b->DescriptionEdit(), "kept");
    // The focus went from one field to the next without the result being looked at, so this call
    // decides what is kept. It must judge Start, Stop and the description separately.
    b->SaveChanges();
    Pump();
    EXPECT_EQ(PromptCount(prompts, "UIBlockFieldInvalidStartDate"), 1);
    EXPECT_EQ(PromptCount(prompts, "UIBlockFieldInvalidStopDate"), 1);
    EXPECT_EQ(b->GetLimit()->GetStartDate().GetDateText(), "2001-05-03");
    EXPECT_EQ(b->GetLimit()->GetStopDate().GetDateText(), "2001-12-31");
    // The controls go back to the stored months 5 and 12 as well. That is why the block counts as
    // unchanged below, although two entries were refused.
    EXPECT_EQ(b->StartControl()->GetMonthOrMinute(), 5);
    EXPECT_EQ(b->StopControl()->GetMonthOrMinute(), 12);
    EXPECT_EQ(b->GetLimit()->GetDescription(), "kept");
    EXPECT_TRUE(b->IsUnchanged());
}

TEST_F(LimitsTest, RevertShowsTheStoredValuesAgain)
{
    OpenWithLimits();
    QNLimitBlock* b = Block(0);
    TypeText(b->DescriptionEdit(), "changed");
    // Type 4 also disables the description, so Revert has to bring back the type, the text and the
    // enabled state together.
    ChooseType(b, 4);
    b->RevertButton()->click();
    Pump();
    EXPECT_EQ(b->DescriptionEdit()->text(), QStringLiteral("old"));
    EXPECT_EQ(b->TypeCombo()->currentText(), QString::fromStdString(Option("MetadataLimitType", 0)->GetLabelText()));
    EXPECT_TRUE(b->DescriptionEdit()->isEnabled());
    EXPECT_TRUE(b->IsUnchanged());
    EXPECT_FALSE(b->SaveButton()->isEnabled());
    EXPECT_EQ(b->GetLimit()->GetDescription(), "old");
}

TEST_F(LimitsTest, DeleteAsksThenRemovesTheRowTheBlockAndItsItem)
{
    OpenWithLimits();
    answer = QMessageBox::No;
    Block(0)->OnDelete();
    Pump();
    EXPECT_EQ(PromptCount(prompts, "UIBlockLimitConfirmDelete"), 1);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNLimit;"), "2");
    EXPECT_EQ(ShownOf<QNLimitBlock>().size(), 2u);

    answer = QMessageBox::Yes;
    // Taken before the deletion, after which the same block is found at index 0.
    QNLimitBlock* remaining = Block(1);
    Block(0)->DeleteButton()->click();
    Pump();
    // Delivers the pending deferred deletes now, so the checks below run after objects given to
    // deleteLater are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Sql("SELECT limitId FROM QNLimit;"), "2");
    EXPECT_EQ(ShownOf<QNLimitBlock>(), std::vector<QNLimitBlock*>{remaining});
    // The remaining item was Limit 2 and is renumbered.
    ASSERT_EQ(ChildTexts(Tree()->LimitItem()), (std::vector<QString>{"Limit 1"}));
    EXPECT_EQ(QNMetadataTree::BlockOf(Tree()->LimitItem()->child(0)), remaining);
    EXPECT_EQ(Limits()->Summary()->text(), QLabelText("UIBlockImageHasLimits"));
    EXPECT_EQ(Picture(1)->GetLimits().size(), 1u);

    // The last one, from its own tree item: the tree's selection moves on.
    Show(Tree()->LimitItem()->child(0));
    // Show adds items only when the limit and usage items have no children, so choosing this child
    // does not make a second block for the same limit.
    ASSERT_EQ(View()->ShownBlocks(), std::vector<QNMetadataBlock*>{remaining});
    remaining->OnDelete();
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNLimit;"), "0");
    EXPECT_TRUE(ShownOf<QNLimitBlock>().empty());
    // The item being deleted was the current one, so the tree has to end on another item and not
    // on none.
    EXPECT_NE(Tree()->currentItem(), nullptr);
    EXPECT_EQ(Tree()->LimitItem()->childCount(), 0);
    EXPECT_EQ(Limits()->Summary()->text(), QLabelText("UIBlockImageDoesNotHaveLimits"));
}

TEST_F(LimitsTest, ReadOnlyShowsTextsAndNoDelete)
{
    OpenWithLimits(false);
    QNLimitBlock* b = Block(0);
    // The edit control exists in a read-only block too but is hidden, and a plain text stands in
    // its row.
    EXPECT_FALSE(b->StartControl()->isVisible());
    EXPECT_TRUE(b->RowText(QNLimitBlock::RowStart)->isVisible());
    EXPECT_EQ(b->RowText(QNLimitBlock::RowStart)->text(), QStringLiteral("2001-05-03"));
    EXPECT_EQ(b->RowText(QNLimitBlock::RowType)->text(),
              QString::fromStdString(Option("MetadataLimitType", 0)->GetLabelText()));
    EXPECT_EQ(b->RowText(QNLimitBlock::RowDescription)->text(), QStringLiteral("old"));
    EXPECT_FALSE(b->DeleteButton()->isVisible());
    EXPECT_FALSE(Limits()->AddButton()->isVisible());
}

TEST_F(LimitsTest, LayoutStretchesWithTheView)
{
    OpenWithLimits();
    explorer->resize(1000, 700);
    Pump();
    View()->LayoutBlocks();
    // Makes sure the view really became wide before the distances from its right edge are checked.
    ASSERT_GT(View()->width(), 420);
    QNLimitBlock* b = Block(0);
    const int width = View()->ClientWidget()->width();
    EXPECT_EQ(b->GetWidth(), width);
    // Delete 5 pixels left of Save, Add 10 from the edge of its block.
    EXPECT_EQ(b->DeleteButton()->geometry().right() + 1, width - 64);
    // QRect::right() is the last pixel inside, so adding 1 gives the edge itself: in a block 600
    // wide the combo ends at 580.
    EXPECT_EQ(b->TypeCombo()->geometry().right() + 1, width - 20);
    EXPECT_EQ(Limits()->AddButton()->geometry().right() + 1, width - 10);
    EXPECT_EQ(Limits()->Summary()->width(), width - 20);
}

TEST_F(LimitsTest, HiddenFieldsLeaveNoGapAndAllHiddenLeavesTheNotice)
{
    // Switched off before the explorer exists, because a block leaves out the control of an
    // inactive field when it is built.
    XercesDataElementManager::Instance().FieldByKey("Limit", "MetadataLimitStopDate")->SetActive(false);
    OpenWithLimits();
    QNLimitBlock* b = Block(0);
    EXPECT_EQ(b->StopControl(), nullptr);
    // The rows start at 41 and are 25 apart. Without the stop date, the type moves up to the
    // second row, at 66.
    EXPECT_EQ(b->RowLabel(QNLimitBlock::RowType)->y(), 41 + 25);
    EXPECT_EQ(b->GetFullHeight(), 126);
    // This destroys the explorer and its blocks, so b must not be used again until it is set from
    // the new one.
    explorer.reset();

    for (const char* key : {"MetadataLimitStartDate", "MetadataLimitType", "MetadataLimitDescription",
                            "MetadataLimitAmount"})
        XercesDataElementManager::Instance().FieldByKey("Limit", key)->SetActive(false);
    MakeExplorer();
    Show(Tree()->LimitItem());
    ASSERT_EQ(ShownOf<QNLimitBlock>().size(), 2u);
    b = Block(0);
    ASSERT_NE(b->Notice(), nullptr);
    EXPECT_EQ(b->Notice()->text(), QLabelText("UIBlockFieldAllHidden"));
    // The notice wraps at the block's width; the block ends 5 pixels below it.
    EXPECT_EQ(b->Notice()->y(), 41);
    EXPECT_GE(b->Notice()->height(), b->Notice()->heightForWidth(b->Notice()->width()));
    // QRect::bottom() is the last pixel inside, hence the 1 before the margin of 5. A notice 30
    // high at y 41 has its bottom at 70 and gives a block of 76.
    EXPECT_EQ(b->GetFullHeight(), b->Notice()->geometry().bottom() + 1 + 5);
    EXPECT_EQ(b->DeleteButton(), nullptr);
    EXPECT_EQ(b->SaveButton(), nullptr);
    // With no controls to read from or write to, both calls have to do nothing and leave the
    // picture clean.
    b->SaveChanges();
    b->RevertChanges();
    EXPECT_FALSE(Picture(1)->IsDirty());
}

} // namespace

namespace {

class StoredLimitsTest : public QNLimitsTest::LimitsFixture {};

// The limits and usages a picture already has show as items of their own as soon as it is the
// one selected picture; with two selected there are none.
TEST_F(StoredLimitsTest, TheStoredLimitsAndUsagesOfTheOneSelectedPictureGetTheirItems)
{
    // Picture 2 has a limit too. It must not appear under picture 1, and it ensures that the empty
    // tree for two selected pictures is not due to a lack of limits.
    Sql("INSERT INTO QNLimit (imageId, typeLabel, startDate) VALUES (1, 2, 20050102), (1, 1, 20060101), "
        "(2, 1, 20070101);"
        "INSERT INTO QNUsage (imageId, username) VALUES (1, 'ann');");
    // Only Open is called here. Show would append missing items itself and so hide a refresh that
    // did not make them.
    Open({0});
    EXPECT_EQ(ChildTexts(Tree()->LimitItem()), (std::vector<QString>{"Limit 1", "Limit 2"}));
    EXPECT_EQ(ChildTexts(Tree()->UsageItem()).size(), 1u);

    // Another refresh makes them afresh, not twice.
    explorer->Refresh();
    Pump();
    // Still two: the refresh has to drop the old items before appending, or there would be four.
    EXPECT_EQ(ChildTexts(Tree()->LimitItem()).size(), 2u);

    Select({0, 1});
    explorer->Refresh();
    Pump();
    EXPECT_EQ(Tree()->LimitItem()->childCount(), 0);
    EXPECT_EQ(Tree()->UsageItem()->childCount(), 0);
}

} // namespace
