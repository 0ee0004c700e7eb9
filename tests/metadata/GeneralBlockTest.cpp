// The general block over one or several records: rows of the active fields, values shared or
// conflicting, what Save writes (only edited fields; dates and times part by part), the
// refused date and time entries, numbers as typed.

#include "MetadataFixture.h"

#include "core/ParallelSlices.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"
#include "controls/QNCountryList.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNDigitEdit.h"
#include "metadata/QNGeneralBlock.h"
#include "controls/QNIconButton.h"
#include "metadata/QNMetadataView.h"
#include "xml/XercesDataElementManager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace QNMetadataTest {
namespace {

// The mark for a date or time part that is not set. The control getters also answer it when the
// records disagree on that part, so a comparison with U can mean either "unset" or "mixed".
constexpr int U = DateTime::Unknown;

class GeneralBlockTest : public MetadataFixture {
protected:
    // The pictures and their records exist once the base fixture is filled and connected. A test
    // that alters records, field definitions or recent countries does so after this and before
    // Show, so that the block is built from the altered state.
    void SetUp() override
    {
        MetadataFixture::SetUp();
        FillAndConnect();
    }
    void TearDown() override
    {
        // The order matters: the view was given a raw pointer to the block, so it lets go of it
        // before the block is destroyed. The view itself is deleted by its parent, the host. It is
        // still null if a test ends before showing anything.
        if (view)
            view->ClearBlocks();
        block.reset();
        host.reset();
        MetadataFixture::TearDown();
    }

    // The block shown in a view for the records of these pictures.
    void Show(const std::vector<long>& ids, bool editable = true)
    {
        std::vector<ImageRecord*> records;
        for (long id : ids)
            records.push_back(Picture(id)->GetRecord());
        ShowRecords(records, editable);
    }

    // Each call builds a new window, view and block, so a second call in a test displays what the
    // records hold by then, with no edits carried over from the first block. The records stay
    // owned by the caller and must outlive the block.
    void ShowRecords(const std::vector<ImageRecord*>& records, bool editable = true)
    {
        host = std::make_unique<QWidget>();
        host->resize(420, 600);
        view = new QNMetadataView(host.get());
        view->setGeometry(0, 0, 420, 600);
        host->show();
        // The tests move the keyboard focus between fields, which needs an active window. The
        // result of the wait below is dropped, so a window that does not become active shows up
        // later, as a failed focus or entry check.
        host->activateWindow();
        (void)QTest::qWaitForWindowActive(host.get());
        block = std::make_unique<QNGeneralBlock>();
        block->SetRecords(records);
        view->SetEditable(editable);
        // The view gets a bare pointer; the fixture keeps the ownership through its unique_ptr.
        view->ShowBlocks({block.get()});
        Pump();
    }

    ImageRecord* Record(long id) { return Picture(id)->GetRecord(); }

    // Plays a user's choice in a combo box. Qt sends activated only for a choice made by the user,
    // not for setCurrentIndex, so the signal is emitted by hand. A failed ASSERT leaves this
    // helper but not the calling test.
    void Choose(int row, int index)
    {
        QComboBox* combo = block->RowCombo(row);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        Pump();
    }

    // Replaces the text through real key events, since the selected old text gives way to the
    // first key. An empty text sends no key at all and leaves the field as it was; to empty a
    // field, select its text and press Delete.
    void Type(int row, const QString& text)
    {
        QLineEdit* edit = block->RowEdit(row);
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Pump();
    }

    // Types into a field of the date or time control and leaves it (the check of a field
    // being left runs); answers whether the field was accepted.
    bool Enter(QNDigitEdit* field, const char* text)
    {
        field->setFocus();
        field->selectAll();
        // The old digits are removed first, so that the new ones start in an empty field.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        Pump();
        // Moving the focus to the latitude edit is what makes the date or time field run its
        // check. The latitude row must therefore be active in a test that calls Enter.
        block->RowEdit(QNGeneralBlock::RowLatitude)->setFocus();
        Pump();
        return !field->IsInvalid();
    }

    // These two read the record, not the control, so they tell what a save has really written.
    std::string DateOf(long id) { return Record(id)->GetCreationDateTime().GetDateText(); }
    std::string TimeOf(long id) { return Record(id)->GetCreationDateTime().GetTimeText(); }

    std::unique_ptr<QWidget> host;
    QNMetadataView* view = nullptr;
    std::unique_ptr<QNGeneralBlock> block;
};

TEST_F(GeneralBlockTest, OneRecordShowsItsValues)
{
    Show({1});
    EXPECT_EQ(block->RowCombo(QNGeneralBlock::RowLight)->currentText(), QLabelText("MetadataGeneralLightDay"));
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("48.5"));
    EXPECT_EQ(block->DateControl()->GetValue().GetDateText(), "2001-05-03");
    EXPECT_EQ(block->TimeControl()->GetValue().GetTimeText(), "10:20:30");
    // The rows start 36 pixels down and take 25 each: with all twelve fields active that is 36 +
    // 300 = 336.
    EXPECT_EQ(block->GetFullHeight(), 36 + 12 * 25);
    EXPECT_TRUE(block->IsUnchanged());
    EXPECT_FALSE(block->SaveButton()->isEnabled());
    for (int row = 0; row < QNGeneralBlock::RowCount; ++row)
        EXPECT_TRUE(block->ConflictIcon(QNGeneralBlock::RowId(row))->isHidden()) << row;
}

TEST_F(GeneralBlockTest, ConflictingOptionChosenForAllKeepsUntouchedFields)
{
    // The three latitudes are now 48.5, 30 and 12, so the row conflicts and shows an empty edit.
    // If a save took that empty text for an entry, it would write 0 to all three; the checks after
    // the save rule that out.
    Record(2)->SetLatitude(30);
    Show({1, 2, 3});
    QComboBox* light = block->RowCombo(QNGeneralBlock::RowLight);
    // Index -1 is a combo box without a current item, the way a conflicting option is shown in an
    // editable block.
    EXPECT_EQ(light->currentIndex(), -1);
    EXPECT_FALSE(block->ConflictIcon(QNGeneralBlock::LightId)->isHidden());
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLatitude)->text(), QString());

    Choose(QNGeneralBlock::RowLight, light->findText(QLabelText("MetadataGeneralLightDay")));
    block->OnSaveButton();
    for (long id : {1, 2, 3})
        EXPECT_EQ(Record(id)->GetLightLabel()->GetDBCode(), 1) << id;
    EXPECT_DOUBLE_EQ(Record(1)->GetLatitude(), 48.5);
    EXPECT_DOUBLE_EQ(Record(2)->GetLatitude(), 30);
    EXPECT_DOUBLE_EQ(Record(3)->GetLatitude(), 12);
    EXPECT_EQ(DateOf(3), "2001-04-10");
    EXPECT_TRUE(block->IsUnchanged());
}

TEST_F(GeneralBlockTest, NumbersAreComparedExactlyAndShownWithSixDigits)
{
    // With six significant digits 48.50000001 and 48.5 both read 48.5. The conflict expected below
    // therefore shows that the stored doubles are compared, not their displayed texts.
    Record(2)->SetLatitude(48.50000001);
    Record(1)->SetLongitude(48.123456789);
    Show({1, 2});
    EXPECT_FALSE(block->ConflictIcon(QNGeneralBlock::LatitudeId)->isHidden());
    EXPECT_EQ(block->RowText(QNGeneralBlock::RowLatitude)->text(), QLabelText("UIBlockElementMultipleValues"));
    // The same block is used again for one record: it is taken out of the view, given the new
    // record and shown afresh.
    view->ClearBlocks();
    block->SetRecords({Record(1)});
    view->ShowBlocks({block.get()});
    // Six significant digits, not six decimals: 48.123456789 becomes 48.1235.
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLongitude)->text(), QStringLiteral("48.1235"));
    // Shown rounded, stored unchanged until that very field is edited and saved.
    Type(QNGeneralBlock::RowAltitude, QStringLiteral("5"));
    block->OnSaveButton();
    EXPECT_DOUBLE_EQ(Record(1)->GetLongitude(), 48.123456789);
    EXPECT_DOUBLE_EQ(Record(1)->GetAltitude(), 5);
}

TEST_F(GeneralBlockTest, TypedNumbersAsStored)
{
    // Comma and point both count as the decimal mark. Leading blanks are skipped and reading stops
    // at the first character that no longer fits: "  -2.5e2xyz" gives -250, "1e" gives 1 and
    // "0x10" gives the 0 before the x. Text without a number gives 0, and so do "inf" and the
    // overflowing "1e999", so no infinity reaches a record.
    const std::pair<const char*, double> cases[] = {
        {"48,5", 48.5}, {"48.5", 48.5},  {"abc", 0},         {"", 0},       {"1000", 1000},
        {"  -2.5e2xyz", -250}, {"+.5", 0.5}, {"1e", 1}, {"inf", 0}, {"0x10", 0}, {"1e999", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(QNGeneralBlock::ParseNumber(QString::fromUtf8(text)), value) << text;

    Show({1});
    Type(QNGeneralBlock::RowLatitude, QStringLiteral("12,25"));
    Type(QNGeneralBlock::RowIncline, QString());
    block->OnSaveButton();
    EXPECT_DOUBLE_EQ(Record(1)->GetLatitude(), 12.25);
    Show({1});
    block->RowEdit(QNGeneralBlock::RowIncline)->selectAll();
    QTest::keyClick(block->RowEdit(QNGeneralBlock::RowIncline), Qt::Key_Delete);
    // The record is changed behind the block's back after the field was emptied. Finding 0 after
    // the save proves that the emptied field was written as 0; without the 7, an untouched 0 could
    // pass for a write.
    Record(1)->SetIncline(7);
    block->OnSaveButton();
    EXPECT_DOUBLE_EQ(Record(1)->GetIncline(), 0);
}

// The catalogue stores east longitudes negative: the field says so where it is typed.
TEST_F(GeneralBlockTest, TheLongitudeFieldTellsItsSignConvention)
{
    Show({1});
    QLineEdit* longitude = block->RowEdit(QNGeneralBlock::RowLongitude);
    ASSERT_NE(longitude, nullptr);
    const QString tip = longitude->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("east negative"), Qt::CaseInsensitive)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("west"), Qt::CaseInsensitive)) << tip.toStdString();
}

TEST_F(GeneralBlockTest, MixedMonthsShowEmptyAndAnEnteredMonthReachesBoth)
{
    Show({1, 2});
    QNDateTimeCtrl* date = block->DateControl();
    // The records hold 2001-05-03 and 2001-06-03. Each part is compared by itself, so the shared
    // day and year are shown and the month alone stays empty.
    EXPECT_EQ(date->GetDayOrHour(), 3);
    EXPECT_EQ(date->GetMonthOrMinute(), U);
    EXPECT_EQ(date->GetYearOrSecond(), 2001);
    EXPECT_FALSE(block->ConflictIcon(QNGeneralBlock::DateId)->isHidden());
    // In the date control the second field is the month, in the time control the minute. Only the
    // month is edited here, so 7 is joined with each record's own day and year, and the times stay
    // as they were.
    ASSERT_TRUE(Enter(date->SecondField(), "7"));
    block->OnSaveButton();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(DateOf(1), "2001-07-03");
    EXPECT_EQ(DateOf(2), "2001-07-03");
    EXPECT_EQ(TimeOf(1), "10:20:30");
    EXPECT_EQ(TimeOf(2), "11:20:30");
}

TEST_F(GeneralBlockTest, DayEditedAcrossDifferentMonthsKeepsEachMonth)
{
    Show({1, 2});
    // The month is mixed and untouched, so the 5 is combined with each record's own month: 5 May
    // for the first, 5 June for the second.
    ASSERT_TRUE(Enter(block->DateControl()->FirstField(), "5"));
    block->OnSaveButton();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(DateOf(1), "2001-05-05");
    EXPECT_EQ(DateOf(2), "2001-06-05");
}

TEST_F(GeneralBlockTest, DayEditedAndSavedWithoutLeavingTheFieldIsChecked)
{
    // A click on Save takes no focus: the entry is checked at Save as well.
    Show({1, 3});
    QNDigitEdit* day = block->DateControl()->FirstField();
    day->setFocus();
    day->selectAll();
    QTest::keyClicks(day, "31");
    Pump();
    block->OnSaveButton();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIBlockFieldInvalidCreationDate"));
    // The 31st would fit the May record, but the April record cannot take it. A refused date is
    // written to none of the records, not even to those it would suit.
    EXPECT_EQ(DateOf(1), "2001-05-03");
    EXPECT_EQ(DateOf(3), "2001-04-10");
}

TEST_F(GeneralBlockTest, Day31IsRefusedForAnAprilRecord)
{
    Show({1, 3});
    QNDateTimeCtrl* date = block->DateControl();
    EXPECT_FALSE(Enter(date->FirstField(), "31"));
    EXPECT_TRUE(date->HasInvalidField());
    block->OnSaveButton();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIBlockFieldInvalidCreationDate"));
    EXPECT_EQ(DateOf(1), "2001-05-03");
    EXPECT_EQ(DateOf(3), "2001-04-10");
    // The stored dates are shown again, the block counts as saved.
    EXPECT_EQ(date->GetDayOrHour(), U);
    EXPECT_FALSE(date->IsDayOrHourModified());
    EXPECT_TRUE(block->IsUnchanged());
    // A day that fits both months is accepted.
    EXPECT_TRUE(Enter(date->FirstField(), "30"));
}

TEST_F(GeneralBlockTest, RefusedTimeLeavesNoEditFlagsForTheNextSave)
{
    Show({3});
    QNDateTimeCtrl* time = block->TimeControl();
    // A minute without an hour is no time.
    EXPECT_FALSE(Enter(time->SecondField(), "15"));
    block->OnSaveButton();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIBlockFieldInvalidCreationTime"));
    // If the flag outlived the refusal, the next save would still count the minute as edited,
    // although the entry was thrown away.
    EXPECT_FALSE(time->IsMonthOrMinuteModified());
    EXPECT_EQ(TimeOf(3), "");

    // An hour without a minute is accepted, unlike the reverse. The prompt count stays at 1, and
    // the minute remains unknown instead of becoming 0 or the refused 15.
    ASSERT_TRUE(Enter(time->FirstField(), "9"));
    block->OnSaveButton();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Record(3)->GetCreationDateTime().GetHour(), 9);
    EXPECT_EQ(Record(3)->GetCreationDateTime().GetMinute(), U);
    EXPECT_EQ(DateOf(3), "2001-04-10");
}

TEST_F(GeneralBlockTest, AllFieldsHiddenShowsTheNoticeOnly)
{
    // The fields are switched off before Show, as the block builds its rows from the definitions
    // that are active then.
    for (FieldDefinition* f : *XercesDataElementManager::Instance().FieldsOfCategoryName("General"))
        f->SetActive(false);
    Show({1});
    ASSERT_NE(block->Notice(), nullptr);
    EXPECT_EQ(block->Notice()->text(), QLabelText("UIBlockFieldAllHidden"));
    // The notice wraps at the block's width; the block ends 5 pixels below it.
    const QLabel* notice = block->Notice();
    EXPECT_EQ(notice->y(), 36);
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    // QRect::bottom() is the last row of pixels inside the rectangle, y + height - 1, hence the +
    // 1 before the margin of 5.
    EXPECT_EQ(block->GetFullHeight(), notice->geometry().bottom() + 1 + 5);
    EXPECT_EQ(block->SaveButton(), nullptr);
    // Without rows there is no Save button either, but both handlers can still be called. They
    // must cope with the missing controls and leave the record clean.
    block->OnSaveButton();
    block->OnRevertButton();
    EXPECT_TRUE(block->IsUnchanged());
    EXPECT_FALSE(Record(1)->IsDirty());
}

TEST_F(GeneralBlockTest, InactiveFieldLeavesNoGap)
{
    XercesDataElementManager::Instance().FieldByKey("General", "MetadataGeneralSeason")->SetActive(false);
    Show({1});
    // A row keeps its number when its field is inactive; its accessors answer null. Code that
    // loops over all rows must allow for that.
    EXPECT_EQ(block->RowControl(QNGeneralBlock::RowSeason), nullptr);
    EXPECT_EQ(block->ConflictIcon(QNGeneralBlock::SeasonId), nullptr);
    EXPECT_EQ(block->RowLabel(QNGeneralBlock::RowLight)->y(), 36);
    // Colour moves up into the place of the season, one row below light: 36 + 25 = 61. The block
    // shrinks by one row to 36 + 275 = 311.
    EXPECT_EQ(block->RowLabel(QNGeneralBlock::RowColor)->y(), 36 + 25);
    EXPECT_EQ(block->GetFullHeight(), 36 + 11 * 25);
}

TEST_F(GeneralBlockTest, RevertShowsTheStoredValues)
{
    Show({1});
    Type(QNGeneralBlock::RowLatitude, QStringLiteral("1"));
    EXPECT_FALSE(block->IsUnchanged());
    block->OnRevertButton();
    EXPECT_TRUE(block->IsUnchanged());
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("48.5"));
    EXPECT_DOUBLE_EQ(Record(1)->GetLatitude(), 48.5);
}

TEST_F(GeneralBlockTest, ReadOnlyShowsTextsAndHidesConflicts)
{
    // The lights and dates of records 1 and 3 differ. In a read-only block the text says so in
    // place of the control, and the conflict icon and its tool stay away, since there is nothing
    // to resolve.
    Show({1, 3}, false);
    EXPECT_TRUE(block->RowControl(QNGeneralBlock::RowLight)->isHidden());
    EXPECT_EQ(block->RowText(QNGeneralBlock::RowLight)->text(), QLabelText("UIBlockElementMultipleValues"));
    EXPECT_TRUE(block->ConflictIcon(QNGeneralBlock::LightId)->isHidden());
    EXPECT_FALSE(block->HasTool(QNGeneralBlock::LightId));
    EXPECT_EQ(block->RowText(QNGeneralBlock::RowDate)->text(), QLabelText("UIBlockElementMultipleValues"));
    EXPECT_TRUE(block->SaveButton()->isHidden());
}

TEST_F(GeneralBlockTest, CountryChoiceListsTheRecentCountries)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    config.SetString("RecentCountry1", "DE");
    config.SetString("RecentCountry2", "FR");
    Show({1, 2});
    QComboBox* country = block->RowCombo(QNGeneralBlock::RowCountry);
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    const int total = static_cast<int>(elements.Countries().size());
    // The list has three entries more than there are countries. The recent ones stand at 1 and 2
    // in their stored order, followed by the empty item at 3.
    ASSERT_EQ(country->count(), total + 3);
    EXPECT_EQ(country->itemText(1), QString::fromStdString(elements.CountryByIso("DE")->GetLabelText()));
    EXPECT_EQ(country->itemText(2), QString::fromStdString(elements.CountryByIso("FR")->GetLabelText()));
    EXPECT_EQ(country->itemText(3), QString());

    Choose(QNGeneralBlock::RowCountry, 2);
    block->OnSaveButton();
    EXPECT_EQ(Record(1)->GetCreationCountryLabel()->GetISO(), "FR");
    EXPECT_EQ(Record(2)->GetCreationCountryLabel()->GetISO(), "FR");
    // Saving FR moves it to the front and pushes DE to second place. FR is not listed twice,
    // although it was in the list already.
    EXPECT_EQ(config.GetString("RecentCountry1"), "FR");
    EXPECT_EQ(config.GetString("RecentCountry2"), "DE");

    // The empty item stands for the not-set country and leaves the list alone.
    Show({1});
    Choose(QNGeneralBlock::RowCountry, 3);
    block->OnSaveButton();
    EXPECT_EQ(Record(1)->GetCreationCountryLabel()->GetDBCode(), 0);
    EXPECT_EQ(config.GetString("RecentCountry1"), "FR");
    EXPECT_EQ(config.GetString("RecentCountry2"), "DE");
    EXPECT_EQ(config.GetString("RecentCountry3"), "");
}

TEST_F(GeneralBlockTest, OneDifferingFieldShowsMixedInItsRowOnly)
{
    // Another option of the field than the one given.
    auto otherOption = [](const char* key, const EnumerationOption* current) {
        const auto* options = XercesDataElementManager::Instance().OptionsOfFieldKey(key);
        if (options)
            for (EnumerationOption* option : *options)
                if (option && option != current)
                    return option;
        // The cast is needed because a lambda without a declared return type must return the same
        // type everywhere; a bare nullptr would not match the option pointer above. The country
        // lambda does the same.
        return static_cast<EnumerationOption*>(nullptr);
    };
    auto otherCountry = [](const CountryDefinition* current) {
        for (CountryDefinition* country : QNCountryList::ByName())
            if (country && country != current)
                return country;
        return static_cast<CountryDefinition*>(nullptr);
    };
    // Changes the date parts on a copy of the record's value and sets it back, which leaves the
    // time parts alone.
    auto dateParts = [](ImageRecord& r, int year, int month, int day) {
        DateTime v = r.GetCreationDateTime();
        v.SetYear(year);
        v.SetMonth(month);
        v.SetDay(day);
        r.SetCreationDateTime(v);
    };
    struct Case {
        const char* name;
        // Changes a record; `last` is the last of the three, the others are its equals.
        std::function<void(ImageRecord&, bool last)> change;
        int mixedRow; // -1: no row shows the multiple-values text
        // Kept apart from mixedRow because the two can disagree: the row compares the date texts,
        // the control compares day, month and year one by one. The last case has no mixed row but
        // a mixed control.
        bool dateControlMixed;
    };
    const std::vector<Case> cases = {
        {"light", [&](ImageRecord& r, bool last) {
             if (last) r.SetLightLabel(otherOption("MetadataGeneralLight", r.GetLightLabel()));
         }, QNGeneralBlock::RowLight, false},
        {"season", [&](ImageRecord& r, bool last) {
             if (last) r.SetSeasonLabel(otherOption("MetadataGeneralSeason", r.GetSeasonLabel()));
         }, QNGeneralBlock::RowSeason, false},
        {"colour", [&](ImageRecord& r, bool last) {
             if (last) r.SetColorLabel(otherOption("MetadataGeneralColor", r.GetColorLabel()));
         }, QNGeneralBlock::RowColor, false},
        {"texture", [&](ImageRecord& r, bool last) {
             if (last) r.SetTextureLabel(otherOption("MetadataGeneralTexture", r.GetTextureLabel()));
         }, QNGeneralBlock::RowTexture, false},
        {"country", [&](ImageRecord& r, bool last) {
             if (last) r.SetCreationCountryLabel(otherCountry(r.GetCreationCountryLabel()));
         }, QNGeneralBlock::RowCountry, false},
        {"latitude", [](ImageRecord& r, bool last) { if (last) r.SetLatitude(r.GetLatitude() + 1); },
         QNGeneralBlock::RowLatitude, false},
        {"longitude", [](ImageRecord& r, bool last) { if (last) r.SetLongitude(r.GetLongitude() + 1); },
         QNGeneralBlock::RowLongitude, false},
        {"altitude", [](ImageRecord& r, bool last) { if (last) r.SetAltitude(r.GetAltitude() + 1); },
         QNGeneralBlock::RowAltitude, false},
        {"direction", [](ImageRecord& r, bool last) { if (last) r.SetDirection(r.GetDirection() + 1); },
         QNGeneralBlock::RowDirection, false},
        {"incline", [](ImageRecord& r, bool last) { if (last) r.SetIncline(r.GetIncline() + 1); },
         QNGeneralBlock::RowIncline, false},
        {"day", [&](ImageRecord& r, bool last) { if (last) dateParts(r, 2001, 5, 4); },
         QNGeneralBlock::RowDate, true},
        {"minute", [](ImageRecord& r, bool last) {
             if (!last) return;
             DateTime v = r.GetCreationDateTime();
             v.SetMinute(v.GetMinute() + 1);
             r.SetCreationDateTime(v);
         }, QNGeneralBlock::RowTime, false},
        // Without a month the date text is the year alone: days that differ leave the text
        // shared, while the control still leaves the day empty.
        {"day without a month", [&](ImageRecord& r, bool last) { dateParts(r, 2001, U, last ? 9 : 3); },
         -1, true},
    };
    const QString multiple = QLabelText("UIBlockElementMultipleValues");
    // As one pass, and cut into slices of one record each (the way a large selection is
    // compared on several threads).
    for (const std::size_t perSlice : {ParallelSlices::MinimumPerSlice(), std::size_t(1)})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(perSlice);
        const std::size_t previous = ParallelSlices::SetMinimumPerSlice(perSlice);
        // Three copies of one record agree in every field, so any mixed row comes from the change
        // alone. The difference sits in the last copy, so a comparison that stops early misses it.
        // With one record per slice, it can be found only by comparing across slices.
        std::vector<ImageRecord> copies(3, *Record(1));
        for (std::size_t i = 0; i < copies.size(); ++i)
            c.change(copies[i], i + 1 == copies.size());
        ShowRecords({&copies[0], &copies[1], &copies[2]}, false);
        for (int row = 0; row < QNGeneralBlock::RowCount; ++row) {
            ASSERT_NE(block->RowText(row), nullptr) << row;
            // Checks both directions: the row of the case must show the text and the other rows
            // must not. With mixedRow at -1 no row may show it.
            EXPECT_EQ(block->RowText(row)->text() == multiple, row == c.mixedRow) << row;
        }
        EXPECT_EQ(block->DateControl()->HasMixedValues(), c.dateControlMixed);
        EXPECT_EQ(block->TimeControl()->HasMixedValues(), c.mixedRow == QNGeneralBlock::RowTime);
        // The block points into the copies, which end with this pass of the loop, so it is taken
        // down before they go.
        view->ClearBlocks();
        block.reset();
        ParallelSlices::SetMinimumPerSlice(previous);
    }
}

TEST_F(GeneralBlockTest, NullRecordsAreLeftOut)
{
    // A picture whose delete failed half way may have no record: it shows nothing, the
    // others are shown and saved as usual.
    ShowRecords({nullptr, Record(1), nullptr});
    // Nulls are dropped when the records are set, so the list holds just the one real record and
    // the null at the front does not make its values look mixed.
    ASSERT_EQ(block->GetRecords(), std::vector<ImageRecord*>{Record(1)});
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLatitude)->text(), QStringLiteral("48.5"));
    Type(QNGeneralBlock::RowLatitude, QStringLiteral("3"));
    block->OnSaveButton();
    EXPECT_DOUBLE_EQ(Record(1)->GetLatitude(), 3.0);

    // With nothing but nulls the block ends up with an empty list and behaves as in
    // NoRecordsChangeNothing: the rows are there, their edits are empty and a save does nothing.
    ShowRecords({nullptr});
    EXPECT_TRUE(block->GetRecords().empty());
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLatitude)->text(), QString());
    block->OnSaveButton();
    EXPECT_TRUE(block->IsUnchanged());
}

TEST_F(GeneralBlockTest, NoRecordsChangeNothing)
{
    Show({});
    EXPECT_EQ(block->RowEdit(QNGeneralBlock::RowLatitude)->text(), QString());
    block->OnSaveButton();
    EXPECT_TRUE(block->IsUnchanged());
}

} // namespace
} // namespace QNMetadataTest
