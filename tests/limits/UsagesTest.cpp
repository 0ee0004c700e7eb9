// The usages list block, the usage block and the add-usage dialog over the metadata explorer.

#include "limits/LimitsFixture.h"
#include "files/ImageFileHelpers.h"
#include "limits/QNAddUsageDialog.h"
#include "controls/QNHistoryCombo.h"
#include "controls/QNIconButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

namespace {

using namespace QNLimitsTest;

// Drives usage blocks the way a user would. A test inserts QNUsage rows by SQL, opens pictures and
// selects the usage item, which builds the blocks; it then types into their controls, saves or
// deletes, and compares the record, the table, the tree and the collected prompts. The rows go in
// before Open, as the test relies on the opened pictures knowing them. User names also persist in
// QSettings, state shared across tests, so SetUp wipes it.
class UsagesTest : public LimitsFixture {
protected:
    void SetUp() override
    {
        LimitsFixture::SetUp();
        QSettings().clear();
    }

    // Picture 1 has two usages: 1 (Ann, 2003-04-05 06:07:08, Print, "poster") and 2 (Bob, no
    // date or time, Web).
    void OpenWithUsages(bool editable = true)
    {
        // Dates are packed as yyyymmdd and times as hhmmss without leading zeros, so 60708 reads
        // back as 06:07:08. The all-nines values mark an unknown date and time.
        Sql("INSERT INTO QNUsage (usageId, imageId, username, usageDate, usageTime, mediaLabel, method) VALUES "
            "(1, 1, 'Ann', 20030405, 60708, 1, 'poster'), (2, 1, 'Bob', 99999999, 999999, 2, '');");
        // Open takes list positions, not ids: position 0 is the picture with imageId 1.
        Open({0}, editable);
        Show(Tree()->UsageItem());
        // A failed ASSERT leaves only this helper and not the calling test; Block's at() then
        // throws instead of reading past the end.
        ASSERT_EQ(ShownOf<QNUsageBlock>().size(), 2u);
    }

    // Looks the block up afresh on each call, so an index means the current position. After a
    // deletion the same index can name another block; keep the pointer if identity matters.
    QNUsageBlock* Block(size_t i) { return ShownOf<QNUsageBlock>().at(i); }

    // Replaces the whole user name by key events. QLineEdit::setText would not emit textEdited, so
    // typing is closer to a real edit.
    static void TypeUser(QNUsageBlock* b, const char* text)
    {
        QLineEdit* edit = b->UserCombo()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Pump();
    }

    // Reads the stored names in order and stops at the first empty one, so a gap would hide
    // whatever follows.
    static QStringList History()
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        QStringList out;
        // Reads one slot more than the five names the history test expects, so a list that had
        // grown to six would show up.
        for (int i = 0; i < 6; ++i) {
            const QString v = settings.value(QStringLiteral("UsageUser%1").arg(i)).toString();
            if (v.isEmpty())
                break;
            out << v;
        }
        return out;
    }
};

// One row of the parameter table. The parts are text because an empty field and "0" mean different
// things.
struct UsageDialogCase {
    const char* name;
    const char* parts[6]; // year, month, day, hour, minute, second
    const char* refusal;  // label key, or null when accepted
};

// LimitsFixture already derives from the test base, so only the parameter interface is mixed in;
// TestWithParam would bring in a second base.
class AddUsageDialogTest : public LimitsFixture, public ::testing::WithParamInterface<UsageDialogCase> {};

TEST_P(AddUsageDialogTest, RefusesWhatIsNoDateOrTime)
{
    const UsageDialogCase& c = GetParam();
    FillAndConnect();
    QNAddUsageDialog d;
    EXPECT_EQ(d.windowTitle(), QLabelText("UIDialogAddUsage"));
    // The same index selects the edit and the case text, so the order of parts must match the
    // dialog's part constants. Each edit must start empty, or the empty cases would not test an
    // untouched field.
    for (int part = 0; part < QNAddUsageDialog::PartCount; ++part) {
        ASSERT_TRUE(d.PartEdit(part)->text().isEmpty());
        d.PartEdit(part)->setText(c.parts[part]);
    }
    // accept() is called without running the dialog. The result stays at Rejected until accept()
    // really closes it, so a refusal can be read from result().
    d.accept();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.refusal == nullptr);
    if (c.refusal) {
        // Comparing the whole list also proves that a refusal prompts exactly once.
        EXPECT_EQ(prompts, std::vector<std::string>{Label(c.refusal)});
    } else {
        EXPECT_TRUE(prompts.empty());
        const DateTime& v = d.GetUsageDateTime();
        const int got[6] = {v.GetYear(), v.GetMonth(), v.GetDay(), v.GetHour(), v.GetMinute(), v.GetSecond()};
        // An empty part must come back as Unknown, while "0" must come back as 0: in the Full case
        // the second is a real zero.
        for (int part = 0; part < 6; ++part)
            EXPECT_EQ(got[part], *c.parts[part] ? std::atoi(c.parts[part]) : DateTime::Unknown) << part;
    }
}

// A finer part needs the coarser ones before it: a day needs a month, a minute needs an hour. 2004
// is a leap year and 2001 is not, so February 29 passes only in the first; hour 24 is just past
// the last valid hour, 23. The names become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddUsageDialogTest,
    ::testing::Values(
        UsageDialogCase{"AllEmpty", {"", "", "", "", "", ""}, nullptr},
        UsageDialogCase{"Full", {"2004", "2", "29", "23", "59", "0"}, nullptr},
        UsageDialogCase{"YearAndDayWithoutMonth", {"2004", "", "3", "", "", ""}, "UIDialogInvalidDate"},
        UsageDialogCase{"February29OfACommonYear", {"2001", "2", "29", "", "", ""}, "UIDialogInvalidDate"},
        UsageDialogCase{"HourAndSecondWithoutMinute", {"", "", "", "10", "", "5"}, "UIDialogInvalidTime"},
        UsageDialogCase{"MinuteWithoutHour", {"", "", "", "", "30", ""}, "UIDialogInvalidTime"},
        UsageDialogCase{"Hour24", {"2004", "1", "1", "24", "0", "0"}, "UIDialogInvalidTime"}),
    [](const ::testing::TestParamInfo<UsageDialogCase>& info) { return std::string(info.param.name); });

TEST_F(UsagesTest, DialogTextsCannotGrowBeyondTheirLimits)
{
    FillAndConnect();
    QNAddUsageDialog d;
    d.show();
    QTest::keyClicks(d.UserEdit(), QString(60, QChar('u')));
    EXPECT_EQ(d.UserEdit()->text().size(), 50);
    d.MethodEdit()->setFocus();
    // 495 typed characters leave room for five of the ten inserted next, giving 500. The insertion
    // bypasses key events, so the limit has to hold for text that arrives in one piece as well.
    QTest::keyClicks(d.MethodEdit(), QString(495, QChar('m')));
    d.MethodEdit()->insertPlainText(QStringLiteral("0123456789"));
    EXPECT_EQ(d.MethodEdit()->toPlainText(), QString(495, QChar('m')) + QStringLiteral("01234"));
    // The up-downs stay in their ranges.
    d.PartEdit(QNAddUsageDialog::PartMonth)->setText(QStringLiteral("12"));
    // Stepping up from 12 stays at 12 and does not wrap to 1.
    d.StepPart(QNAddUsageDialog::PartMonth, 1);
    EXPECT_EQ(d.PartEdit(QNAddUsageDialog::PartMonth)->text(), QStringLiteral("12"));
    // The hour is still empty here; stepping it must produce some value.
    d.StepPart(QNAddUsageDialog::PartHour, -1);
    EXPECT_FALSE(d.PartEdit(QNAddUsageDialog::PartHour)->text().isEmpty());
}

TEST_F(UsagesTest, AddForOnePictureStoresTheRecordAndPutsItsBlockFirst)
{
    Open({0});
    Show(Tree()->UsageItem());
    EXPECT_EQ(Usages()->Summary()->text(), QLabelText("UIBlockImageDoesNotHaveUsages"));
    // The runner stands in for showing the dialog and stays installed, so the tree's Add further
    // down uses it too and stores a second record.
    QNUsagesBlock::SetDialogRunner([](QNAddUsageDialog& d) {
        d.UserEdit()->setText(QStringLiteral("Zoë"));
        d.MethodEdit()->setPlainText(QStringLiteral("cover\nback page"));
        // The entry is found by its item data, so the test does not depend on the order or wording
        // of the list.
        d.MediaCombo()->setCurrentIndex(d.MediaCombo()->findData(ItemPointerData(Option("MetadataUsageMedia", 3))));
        // A year without a month and an hour without a minute are both accepted. The missing parts
        // stay unknown: the date reads "2006" and the time "09:**:**".
        d.PartEdit(QNAddUsageDialog::PartYear)->setText(QStringLiteral("2006"));
        d.PartEdit(QNAddUsageDialog::PartHour)->setText(QStringLiteral("9"));
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    Usages()->AddButton()->click();
    Pump();
    // Sql separates columns with a bar and rows with a newline; the newline here belongs to the
    // method text of a single row.
    EXPECT_EQ(Sql("SELECT imageId, username, mediaLabel, method FROM QNUsage;"), "1|Zoë|3|cover\nback page");
    ASSERT_EQ(Picture(1)->GetUsages().size(), 1u);
    const Usage* stored = Picture(1)->GetUsages().front();
    EXPECT_EQ(stored->GetUsageDateTime().GetDateText(), "2006");
    EXPECT_EQ(stored->GetUsageDateTime().GetTimeText(), "09:**:**");
    EXPECT_EQ(Usages()->Summary()->text(), QLabelText("UIBlockImageHasUsages"));
    ASSERT_EQ(ChildTexts(Tree()->UsageItem()), (std::vector<QString>{"Usage 1"}));
    // One block stands above the usages, so index 1 is the first usage block.
    ASSERT_EQ(View()->ShownBlocks().size(), 2u);
    EXPECT_EQ(View()->ShownBlocks()[1], QNMetadataTree::BlockOf(Tree()->UsageItem()->child(0)));

    // The tree's menu runs the same Add.
    Tree()->RunMenuCommand(QNMetadataTree::AddUsageCommand);
    Pump();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNUsage;"), "2");
    EXPECT_EQ(ChildTexts(Tree()->UsageItem()), (std::vector<QString>{"Usage 1", "Usage 2"}));
}

TEST_F(UsagesTest, AddForTwoPicturesStoresOneRecordEach)
{
    Open({0, 2});
    EXPECT_EQ(Usages()->Summary()->text(), QLabelText("UIBlockUsageMultipleSelection"));
    QNUsagesBlock::SetDialogRunner([](QNAddUsageDialog& d) {
        d.UserEdit()->setText(QStringLiteral("Ann"));
        d.accept();
        return d.result() == QDialog::Accepted;
    });
    // The dialog is filled in once, and its values are stored for each selected picture. Positions
    // 0 and 2 are the pictures with ids 1 and 3.
    Usages()->OnAdd();
    EXPECT_EQ(Sql("SELECT imageId, username FROM QNUsage ORDER BY imageId;"), "1|Ann\n3|Ann");
    EXPECT_TRUE(ShownOf<QNUsageBlock>().empty());
    EXPECT_EQ(Usages()->Summary()->text(), QLabelText("UIBlockUsageMultipleSelection"));
}

TEST_F(UsagesTest, BlockSavesATimeWithoutTouchingTheDate)
{
    OpenWithUsages();
    QNUsageBlock* b = Block(0);
    EXPECT_EQ(b->GetFullHeight(), 211);
    EXPECT_EQ(b->UserCombo()->currentText(), QStringLiteral("Ann"));
    EXPECT_EQ(b->MethodEdit()->toPlainText(), QStringLiteral("poster"));
    EXPECT_EQ(b->DateControl()->GetValue().GetDateText(), "2003-04-05");
    EXPECT_EQ(b->TimeControl()->GetValue().GetTimeText(), "06:07:08");
    EXPECT_TRUE(b->IsUnchanged());

    QNDateTimeCtrl* time = b->TimeControl();
    // Enter types the value and moves the focus to the method edit, since the field is checked
    // when it is left. It returns whether the value was accepted.
    ASSERT_TRUE(Enter(time->FirstField(), "14", b->MethodEdit()));
    ASSERT_TRUE(Enter(time->SecondField(), "30", b->MethodEdit()));
    ASSERT_TRUE(Enter(time->ThirdField(), "0", b->MethodEdit()));
    EXPECT_FALSE(b->IsUnchanged());
    b->SaveButton()->click();
    Pump();
    const DateTime& when = b->GetUsage()->GetUsageDateTime();
    EXPECT_EQ(when.GetTimeText(), "14:30:00");
    // Date and time share one DateTime, so saving the time has to carry the old date over.
    EXPECT_EQ(when.GetDateText(), "2003-04-05");
    EXPECT_TRUE(b->IsUnchanged());
    EXPECT_TRUE(prompts.empty());

    // Minute 75 is marked when the field is left; Save refuses it and shows the stored time.
    EXPECT_FALSE(Enter(time->SecondField(), "75", b->MethodEdit()));
    EXPECT_TRUE(time->HasInvalidField());
    b->SaveChanges();
    EXPECT_EQ(PromptCount(prompts, "UIBlockFieldInvalidCreationTime"), 1);
    EXPECT_EQ(b->GetUsage()->GetUsageDateTime().GetTimeText(), "14:30:00");
    // The middle field serves as month or minute; in a time control it is the minute, back at 30
    // from the record.
    EXPECT_EQ(time->GetMonthOrMinute(), 30);
    EXPECT_FALSE(time->HasInvalidField());
}

TEST_F(UsagesTest, FieldsEditedTogetherAreSavedAndADateNeverLeftIsChecked)
{
    OpenWithUsages();
    QNUsageBlock* b = Block(1);
    // Bob's record has neither date nor time: a day typed alone is no date.
    Type(b->DateControl()->FirstField(), "5");
    QComboBox* media = b->MediaCombo();
    const int index = media->findData(ItemPointerData(Option("MetadataUsageMedia", 4)));
    media->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // test emits it itself.
    emit media->activated(index);
    b->MethodEdit()->setFocus();
    QTest::keyClicks(b->MethodEdit(), "slides");
    Pump();
    // One save handles all three edits: the lone day is refused with a prompt, yet the media and
    // method are still stored.
    b->SaveChanges();
    EXPECT_EQ(PromptCount(prompts, "UIBlockFieldInvalidCreationDate"), 1);
    EXPECT_TRUE(b->GetUsage()->GetUsageDateTime().IsUnknown());
    EXPECT_EQ(b->GetUsage()->GetMediaLabel()->GetDBCode(), 4);
    EXPECT_EQ(b->GetUsage()->GetMethod(), "slides");
    EXPECT_EQ(b->RowText(QNUsageBlock::RowMedia)->text(),
              QString::fromStdString(Option("MetadataUsageMedia", 4)->GetLabelText()));
    // The refused day does not stay pending, so the block counts as unchanged again.
    EXPECT_TRUE(b->IsUnchanged());
}

TEST_F(UsagesTest, SavedUserComesFirstInTheHistoryOfLaterBlocks)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Settings"));
    // QSettings objects for the same store share values within a process, so the block sees these
    // without a sync.
    for (int i = 0; i < 5; ++i)
        settings.setValue(QStringLiteral("UsageUser%1").arg(i), QStringLiteral("u%1").arg(i));
    settings.endGroup();
    OpenWithUsages();
    QNUsageBlock* b = Block(0);
    // Ann is the current text but not in the list: merely showing a user does not add the name to
    // the history.
    EXPECT_EQ(b->UserCombo()->Items(), (QStringList{"u0", "u1", "u2", "u3", "u4"}));
    TypeUser(b, "Carla");
    b->SaveChanges();
    EXPECT_EQ(b->GetUsage()->GetUsername(), "Carla");
    // Carla goes to the front and u4 drops off the end, keeping five names.
    EXPECT_EQ(History(), (QStringList{"Carla", "u0", "u1", "u2", "u3"}));

    // The blocks made next read it.
    Tree()->setCurrentItem(Tree()->RootItem());
    Show(Tree()->UsageItem());
    EXPECT_EQ(Block(1)->UserCombo()->Items().front(), QStringLiteral("Carla"));
    EXPECT_EQ(Block(1)->UserCombo()->currentText(), QStringLiteral("Bob"));
}

TEST_F(UsagesTest, ReadOnlyKeepsTheMethodVisibleButFixed)
{
    OpenWithUsages(false);
    QNUsageBlock* b = Block(0);
    EXPECT_TRUE(b->MethodEdit()->isVisible());
    EXPECT_TRUE(b->MethodEdit()->isReadOnly());
    EXPECT_FALSE(b->UserCombo()->isVisible());
    EXPECT_EQ(b->RowText(QNUsageBlock::RowUser)->text(), QStringLiteral("Ann"));
    EXPECT_EQ(b->RowText(QNUsageBlock::RowDate)->text(), QStringLiteral("2003-04-05"));
    EXPECT_EQ(b->RowText(QNUsageBlock::RowTime)->text(), QStringLiteral("06:07:08"));
    // A wholly unknown time shows as empty text, not as asterisks.
    EXPECT_EQ(Block(1)->RowText(QNUsageBlock::RowTime)->text(), QString());
    EXPECT_FALSE(b->DeleteButton()->isVisible());
    EXPECT_EQ(b->MethodEdit()->x(), 10);
}

TEST_F(UsagesTest, DeleteRemovesTheRowAndRenumbersTheRest)
{
    OpenWithUsages();
    // The reply to the confirmation must be set before the click that asks for it.
    answer = QMessageBox::Yes;
    // Taken before the deletion, because afterwards this block moves to index 0.
    QNUsageBlock* remaining = Block(1);
    Block(0)->DeleteButton()->click();
    Pump();
    // Ordinary event processing may leave deferred deletions waiting, so they are delivered here
    // before the remaining widgets are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PromptCount(prompts, "UIBlockUsageConfirmDelete"), 1);
    EXPECT_EQ(Sql("SELECT usageId FROM QNUsage;"), "2");
    EXPECT_EQ(ShownOf<QNUsageBlock>(), std::vector<QNUsageBlock*>{remaining});
    ASSERT_EQ(ChildTexts(Tree()->UsageItem()), (std::vector<QString>{"Usage 1"}));
    // Bob's item changes from "Usage 2" to "Usage 1" but keeps the same block object.
    EXPECT_EQ(QNMetadataTree::BlockOf(Tree()->UsageItem()->child(0)), remaining);
    EXPECT_EQ(Usages()->Summary()->text(), QLabelText("UIBlockImageHasUsages"));
}

TEST_F(UsagesTest, AllFieldsHiddenLeavesOnlyTheNotice)
{
    // The fields are switched off before the blocks are built, so that no rows are made for them.
    for (const char* key : {"MetadataUsageUser", "MetadataUsageUsageDate", "MetadataUsageUsageTime",
                            "MetadataUsageMedia", "MetadataUsageMethod", "MetadataUsageAmount"})
        XercesDataElementManager::Instance().FieldByKey("Usage", key)->SetActive(false);
    OpenWithUsages();
    QNUsageBlock* b = Block(0);
    ASSERT_NE(b->Notice(), nullptr);
    // The notice wraps at the block's width; the block ends 5 pixels below it.
    EXPECT_EQ(b->Notice()->y(), 41);
    EXPECT_GE(b->Notice()->height(), b->Notice()->heightForWidth(b->Notice()->width()));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A notice 20 pixels
    // high at y 41 has bottom 60 and gives a height of 66.
    EXPECT_EQ(b->GetFullHeight(), b->Notice()->geometry().bottom() + 1 + 5);
    EXPECT_EQ(b->DeleteButton(), nullptr);
    EXPECT_EQ(b->MethodEdit(), nullptr);
    // With no edits to read, saving must cope with null controls and leave the picture clean.
    b->SaveChanges();
    EXPECT_FALSE(Picture(1)->IsDirty());
}

} // namespace
