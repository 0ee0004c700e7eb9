// The date-time entry control: validation, several values, typing, refusal marks, spins.

#include "ControlsFixture.h"

#include "model/exceptions/QNException.h"
#include "controls/ControlId.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNDigitEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using QNControlsTest::ControlsFixture;

namespace {

// The tests place a date-time control in a live window and work it through its three digit fields,
// by setting texts, by key clicks and by spin steps. Left and Right hide that the field order
// flips with the mode: the first field is the day or the hour, the third the year or the second.
// Entries are checked when the focus leaves a field, so tests move it to a neighbouring line edit.
// Change signals are posted, so pending events have to be processed before they are counted.
constexpr int U = DateTime::Unknown;

// A window holding a date-time control and a line edit to move the focus to.
struct Host {
    // Each host has its own window, so a test can hold a date control and a time control side by
    // side.
    explicit Host(bool timeMode)
    {
        window.resize(300, 80);
        control = new QNDateTimeCtrl;
        control->Create(&window, QRect(5, 5, 400, 400), 20110, timeMode);
        other = new QLineEdit(&window);
        other->setGeometry(5, 40, 100, 20);
        window.show();
        // A widget has the keyboard focus only in an active window, and the refusal tests depend
        // on real focus changes.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
    // Fields as the user sees them, left to right.
    QNDigitEdit* Left() const { return control->IsTimeMode() ? control->FirstField() : control->ThirdField(); }
    QNDigitEdit* Middle() const { return control->SecondField(); }
    QNDigitEdit* Right() const { return control->IsTimeMode() ? control->ThirdField() : control->FirstField(); }
    // Sets the texts directly, without keys or focus changes, so no entry check runs and the
    // tables can hold impossible values such as month 13.
    void Enter(const char* left, const char* middle, const char* right)
    {
        Left()->setText(left);
        Middle()->setText(middle);
        Right()->setText(right);
    }

    QWidget window;
    QNDateTimeCtrl* control = nullptr;
    QLineEdit* other = nullptr;
};

// The fixture's fixed clock gives empty fields their starting values in the spin test, and its
// prompt handler records the message of the failing validator.
class DateTimeCtrlTest : public ControlsFixture {};

} // namespace

TEST_F(DateTimeCtrlTest, LayoutIdsAndSizes)
{
    Host date(false);
    EXPECT_EQ(date.control->size(), QSize(162, 20));  // the rectangle's size is not used
    EXPECT_EQ(date.control->pos(), QPoint(5, 5));
    EXPECT_EQ(date.control->objectName(), "id20110");
    // Ids count from the first field at 50000, so the year, leftmost but third, has 50002.
    EXPECT_EQ(date.Left(), ControlId::Find<QNDigitEdit>(date.control, 50002));  // year
    EXPECT_EQ(date.Left()->maxLength(), 4);
    // Each field is followed by 22 pixels: the year ends at 40 and the month starts at 62, the
    // month ends at 90 and the day starts at 112, and 140 plus 22 gives the control's width of
    // 162.
    EXPECT_EQ(date.Left()->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(date.Middle()->geometry(), QRect(62, 0, 28, 20));
    EXPECT_EQ(date.Right()->geometry(), QRect(112, 0, 28, 20));
    EXPECT_EQ(date.Right()->FieldIndexOf(), QNDigitEdit::Day);
    // Tab walks the fields left to right.
    EXPECT_EQ(date.Left()->nextInFocusChain(), date.Middle());

    Host time(true);
    EXPECT_EQ(time.control->size(), QSize(150, 20));
    EXPECT_EQ(time.Left()->FieldIndexOf(), QNDigitEdit::Hour);
    EXPECT_EQ(time.Left()->maxLength(), 2);
    // Here the last field ends at 128, and the same 22 pixels make the width 150.
    EXPECT_EQ(time.Right()->geometry(), QRect(100, 0, 28, 20));
    EXPECT_FALSE(time.control->Create(&time.window, QRect(), 1, false));  // once only
}

// A part may be filled only when the larger part to its left is filled, and the filled parts must
// form a real date.
TEST_F(DateTimeCtrlTest, DateValidationTable)
{
    Host h(false);
    const struct {
        const char *year, *month, *day;
        bool valid;
    } cases[] = {
        {"2004", "2", "", true},    // day unknown
        {"", "2", "", false},       // month without a year
        {"", "", "", true},         // all unknown
        {"2004", "", "5", false},   // day without a month
        {"2004", "2", "29", true},  // leap year
        {"2003", "2", "29", false},
        {"2004", "13", "", false},
        {"2004", "0", "", false},
        {"2004", "12", "31", true},
        {"1650", "1", "1", true},   // the spin range does not limit typed years
        {"0", "", "", true},
    };
    for (const auto& c : cases) {
        // All three fields are written in each round, so no row depends on the one before it.
        h.Enter(c.year, c.month, c.day);
        EXPECT_EQ(h.control->IsValueValid(), c.valid) << c.year << "-" << c.month << "-" << c.day;
        // An invalid entry comes back wholly unknown, just as an empty one does, so only
        // IsValueValid tells the two apart.
        const DateTime v = h.control->GetValue();
        if (c.valid) {
            // The first character decides whether there is a number, because std::stoi throws on
            // an empty string.
            EXPECT_EQ(v.GetYear(), *c.year ? std::stoi(c.year) : U);
            EXPECT_EQ(v.GetMonth(), *c.month ? std::stoi(c.month) : U);
            EXPECT_EQ(v.GetDay(), *c.day ? std::stoi(c.day) : U);
        } else {
            EXPECT_TRUE(v.IsUnknown()) << c.year << "-" << c.month << "-" << c.day;
        }
        EXPECT_EQ(v.GetHour(), U);  // the other half stays unknown
    }
}

// The nesting is that of dates: a minute needs an hour and a second needs a minute. Zero is a real
// value here, so 0:0:0 is valid while month 0 is refused; 24 hours and 60 minutes are just past
// the ends.
TEST_F(DateTimeCtrlTest, TimeValidationTable)
{
    Host h(true);
    const struct {
        const char *hour, *minute, *second;
        bool valid;
    } cases[] = {
        {"", "30", "", false}, {"7", "", "", true},    {"23", "59", "59", true},
        {"24", "", "", false}, {"7", "", "5", false},  {"0", "0", "0", true},
        {"12", "60", "", false}, {"", "", "", true},
    };
    for (const auto& c : cases) {
        h.Enter(c.hour, c.minute, c.second);
        EXPECT_EQ(h.control->IsValueValid(), c.valid) << c.hour << ":" << c.minute << ":" << c.second;
        const DateTime v = h.control->GetValue();
        if (c.valid) {
            EXPECT_EQ(v.GetHour(), *c.hour ? std::stoi(c.hour) : U);
            EXPECT_EQ(v.GetMinute(), *c.minute ? std::stoi(c.minute) : U);
            EXPECT_EQ(v.GetSecond(), *c.second ? std::stoi(c.second) : U);
        } else {
            EXPECT_TRUE(v.IsUnknown());
        }
        EXPECT_EQ(v.GetYear(), U);
    }
}

// The number is an upper limit, not an exact length, and the empty text matches because an empty
// field means an unknown part.
TEST_F(DateTimeCtrlTest, DigitPatterns)
{
    EXPECT_TRUE(QNDateTimeCtrl::MatchesDigits("", 2));
    EXPECT_TRUE(QNDateTimeCtrl::MatchesDigits("2004", 4));
    EXPECT_FALSE(QNDateTimeCtrl::MatchesDigits("12345", 4));
    EXPECT_FALSE(QNDateTimeCtrl::MatchesDigits("123", 2));
    EXPECT_FALSE(QNDateTimeCtrl::MatchesDigits("1a", 2));
    // The two bytes decode to a single character, so the length fits and the refusal comes from
    // accepting only the digits 0 to 9.
    EXPECT_FALSE(QNDateTimeCtrl::MatchesDigits(QString::fromUtf8("\xd9\xa3"), 2));  // Arabic three
}

TEST_F(DateTimeCtrlTest, ShowsOneOrSeveralValues)
{
    Host h(false);
    // The time half of the value is not shown, and the unknown day leaves its field empty.
    h.control->SetValue(DateTime(2004, 5, U, 10, 0, 0));
    EXPECT_EQ(h.Left()->text(), "2004");
    EXPECT_EQ(h.Middle()->text(), "5");
    EXPECT_EQ(h.Right()->text(), "");
    EXPECT_FALSE(h.control->HasMixedValues());

    // A field shows a part only if all values agree on it: year 2004 and day 6 are shared, but
    // months 5 and 7 differ and leave the field empty. Since an unknown part looks the same,
    // HasMixedValues is needed to tell them apart.
    h.control->SetValues({DateTime(2004, 5, 6, 0, 0, 0), DateTime(2004, 7, 6, 0, 0, 0)});
    EXPECT_EQ(h.Left()->text(), "2004");
    EXPECT_EQ(h.Middle()->text(), "");
    EXPECT_EQ(h.Right()->text(), "6");
    EXPECT_TRUE(h.control->HasMixedValues());

    h.control->SetValues({DateTime(2004, 5, 6, 0, 0, 0)});
    EXPECT_EQ(h.Middle()->text(), "5");
    EXPECT_FALSE(h.control->HasMixedValues());

    // An empty list clears the fields and does not count as mixed.
    h.control->SetValues({});
    EXPECT_EQ(h.Left()->text() + h.Middle()->text() + h.Right()->text(), "");
    EXPECT_FALSE(h.control->HasMixedValues());

    // Setting a value is an update of the fields: the modified flags follow it.
    EXPECT_TRUE(h.control->IsYearOrSecondModified());
    h.control->ClearModified();
    EXPECT_FALSE(h.control->IsYearOrSecondModified() || h.control->IsMonthOrMinuteModified() ||
                 h.control->IsDayOrHourModified());

    Host t(true);
    // The hours 7 and 8 differ, so the getter gives unknown for the hour, while the shared minute
    // 30 is still returned.
    t.control->SetValues({DateTime(U, U, U, 7, 30, 0), DateTime(U, U, U, 8, 30, 0)});
    EXPECT_EQ(t.Left()->text(), "");
    EXPECT_EQ(t.Middle()->text(), "30");
    EXPECT_EQ(t.control->GetDayOrHour(), U);
    EXPECT_EQ(t.control->GetMonthOrMinute(), 30);
    EXPECT_TRUE(t.control->HasMixedValues());
}

// The field compares its text with the one it had on getting the focus, so the focus is set before
// any key is sent.
TEST_F(DateTimeCtrlTest, TypingPostsChangesAndTakesDigitsOnly)
{
    Host h(false);
    QSignalSpy changed(h.control, &QNDateTimeCtrl::Changed);
    QNDigitEdit* month = h.Middle();
    month->setFocus();
    ASSERT_TRUE(month->hasFocus());

    QTest::keyClick(month, Qt::Key_A, Qt::NoModifier);
    QTest::keyClick(month, Qt::Key_Minus, Qt::NoModifier);
    // Pending events are processed first, or a posted signal would be missed and the zero count
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(month->text(), "");
    EXPECT_EQ(changed.count(), 0);

    QTest::keyClick(month, Qt::Key_1);
    EXPECT_EQ(changed.count(), 0);  // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(month->text(), "1");
    // Stops the test here if nothing arrived, since the next line reads the first signal's
    // argument, the control's id.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 20110);

    // Back to the text the field had when it got the focus: nothing more.
    QTest::keyClick(month, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(month->text(), "");
    EXPECT_EQ(changed.count(), 1);

    // No paste, no cut.
    QApplication::clipboard()->setText("12");
    // Both usual paste shortcuts are tried, with a clipboard text of digits that would fit the
    // field.
    QTest::keyClick(month, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(month, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(month->text(), "");
    month->setText("7");
    // The text is selected so that a working cut would empty the field.
    month->selectAll();
    QTest::keyClick(month, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(month->text(), "7");
    EXPECT_EQ(month->contextMenuPolicy(), Qt::NoContextMenu);

    // The text limit: no third digit in the month.
    month->setText("");
    QTest::keyClicks(month, "123");
    EXPECT_EQ(month->text(), "12");
}

TEST_F(DateTimeCtrlTest, RefusedFieldIsMarkedAndAcceptedEntryClearsTheMarks)
{
    Host h(false);
    std::vector<int> asked;
    bool accept = false;
    // The validator gets the field index, not the widget id, and its answer is switched through
    // the captured flag.
    h.control->SetValidator([&](int field, QNDateTimeCtrl& c) {
        asked.push_back(field);
        EXPECT_EQ(&c, h.control);
        return accept;
    });
    h.control->SetValue(DateTime(2004, 5, 6, 0, 0, 0));
    // SetValue marks the fields as modified, so the flags are cleared to leave the day as the only
    // edited field.
    h.control->ClearModified();

    QNDigitEdit* day = h.Right();
    day->setFocus();
    day->setText("7");
    // Losing the focus starts the check: 2004-5-7 is a real date, so the validator is asked and
    // its refusal marks the day.
    h.other->setFocus();
    ASSERT_EQ(asked, std::vector<int>{QNDigitEdit::Day});
    EXPECT_TRUE(day->IsInvalid());
    EXPECT_TRUE(h.control->HasInvalidField());
    EXPECT_EQ(day->palette().color(QPalette::Base), QColor(255, 128, 128));
    EXPECT_EQ(h.control->InvalidEntryText().toStdString(), Label("UIDateTimeInvalidDate"));
    EXPECT_NE(h.control->InvalidEntryText(), "UIDateTimeInvalidDate");  // the label has a text

    // A pattern or calendar failure is refused before the validator is asked.
    QNDigitEdit* month = h.Middle();
    month->setFocus();
    month->setText("13");
    h.other->setFocus();
    EXPECT_TRUE(month->IsInvalid());
    // Still the one call from the day: 2004-13-7 fails the control's own check first.
    EXPECT_EQ(asked.size(), 1u);

    // An accepted entry clears the marks of all three fields.
    accept = true;
    month->setFocus();
    month->setText("2");
    // The date is now 2004-2-7 and the validator accepts it, so the day's older mark goes together
    // with the month's.
    h.other->setFocus();
    EXPECT_FALSE(h.control->HasInvalidField());
    EXPECT_NE(day->palette().color(QPalette::Base), QColor(255, 128, 128));
    EXPECT_TRUE(h.control->InvalidEntryText().isEmpty());

    // Leaving a field that was not edited clears its mark without asking.
    accept = false;
    day->SetValid(false);
    // Without this the day could still count as edited, and leaving it would ask the validator,
    // which refuses again.
    h.control->ClearModified();
    const std::size_t before = asked.size();
    day->setFocus();
    h.other->setFocus();
    EXPECT_FALSE(day->IsInvalid());
    EXPECT_EQ(asked.size(), before);
}

TEST_F(DateTimeCtrlTest, TimeModeTooltipAndValidatorFailure)
{
    Host h(true);
    // The return type is spelled out because a body that only throws would be deduced as void.
    h.control->SetValidator([](int, QNDateTimeCtrl&) -> bool {
        throw QNException(99, "Test.cpp", 1, "validator failed");
    });
    QNDigitEdit* hour = h.Left();
    hour->setFocus();
    hour->setText("7");
    h.other->setFocus();
    EXPECT_TRUE(hour->IsInvalid());  // a failing validator refuses
    // The exception stays inside the control and is reported in one message.
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(h.control->InvalidEntryText().toStdString(), Label("UIDateTimeInvalidTime"));
}

TEST_F(DateTimeCtrlTest, SpinsStepWithinTheirRanges)
{
    Host h(false);
    QSignalSpy changed(h.control, &QNDateTimeCtrl::Changed);
    // An empty field starts at today's part (the test clock says 15 June 2025).
    h.control->StepField(QNDateTimeCtrl::ThirdFieldId, 1);
    // The first step only fills in the clock's year, without adding 1; the second step moves on to
    // 2026.
    EXPECT_EQ(h.Left()->text(), "2025");
    h.control->StepField(QNDateTimeCtrl::ThirdFieldId, 1);
    EXPECT_EQ(h.Left()->text(), "2026");
    QCoreApplication::processEvents();
    // Each step posts its own signal; the two are not merged.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(h.control->IsYearOrSecondModified());

    // No wrap at the ends; a typed value outside the range comes back into it.
    h.Middle()->setText("12");
    h.control->StepField(QNDateTimeCtrl::SecondFieldId, 1);
    EXPECT_EQ(h.Middle()->text(), "12");
    h.Right()->setText("1");
    h.control->StepField(QNDateTimeCtrl::FirstFieldId, -1);
    EXPECT_EQ(h.Right()->text(), "1");
    h.Left()->setText("2500");
    h.control->StepField(QNDateTimeCtrl::ThirdFieldId, -1);
    // The result is the upper end of the range, neither 2499 nor 2199: the value is brought back
    // to 2200 and not stepped down from there.
    EXPECT_EQ(h.Left()->text(), "2200");

    // The spin's own buttons.
    QWidget* daySpin = nullptr;
    // The day field and its spin share the id 50000 and so the object name; the cast leaves out
    // the digit field.
    for (QWidget* w : h.control->findChildren<QWidget*>(ControlId::Name(50000), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QNDigitEdit*>(w))
            daySpin = w;
    ASSERT_NE(daySpin, nullptr);
    auto* up = daySpin->findChild<QToolButton*>("up");
    ASSERT_NE(up, nullptr);
    // The day still holds 1 from the step that stopped at the lower end, so one click gives 2.
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(h.Right()->text(), "2");

    Host t(true);
    t.control->StepField(QNDateTimeCtrl::FirstFieldId, 1);
    EXPECT_EQ(t.Left()->text(), "9");  // the clock's hour
    t.Right()->setText("59");
    t.control->StepField(QNDateTimeCtrl::ThirdFieldId, 1);
    // The seconds stop at 59 and do not wrap to 0.
    EXPECT_EQ(t.Right()->text(), "59");
}
