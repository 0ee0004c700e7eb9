/*
 * Builds one control from three digit fields and three spins, with a mode flag that decides
 * whether they mean day, month, year or hour, minute, second. The field texts are the only store
 * of the value: the setters write them and the getters parse them afresh, with DateTime::Unknown
 * standing for an empty field both ways. The constructor makes the fields, but Create has to run,
 * once, to lay them out and add the spins. Typing and spin steps both end in the Changed signal,
 * while checking a field that is left goes through ValidateField.
 */
#include "controls/QNDateTimeCtrl.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "text/NumberConversion.h"
#include "controls/QNAppFonts.h"
#include "controls/QNDigitEdit.h"
#include "system/QNPrompt.h"

#include <QFontMetrics>
#include <QToolButton>

#include <algorithm>
#include <regex>
#include <typeinfo>

namespace {

constexpr int SpinWidth = 22;

// Spin range of each field index (day, month, year, second, minute, hour).
struct Range {
    int minimum;
    int maximum;
};
// Create looks a row up by the field's index, so the rows must keep the order of that enumeration.
// These limits bound the spins alone; typed text is judged by IsValueValid.
constexpr Range Ranges[6] = {{1, 31}, {1, 12}, {1700, 2200}, {0, 59}, {0, 59}, {0, 23}};

// The local clock's part for a field index: where a spin starts on an empty field.
int ClockPart(int fieldIndex)
{
    const DateTime now(DateTime::Now);
    switch (fieldIndex) {
    case QNDigitEdit::Day: return now.GetDay();
    case QNDigitEdit::Month: return now.GetMonth();
    case QNDigitEdit::Year: return now.GetYear();
    case QNDigitEdit::Second: return now.GetSecond();
    case QNDigitEdit::Minute: return now.GetMinute();
    default: return now.GetHour();
    }
}

} // namespace

QNDateTimeCtrl::QNDateTimeCtrl(QWidget* parent) : QWidget(parent)
{
    // The fields exist, hidden, from construction on, so the accessors and setters have something
    // to work on before Create gives them their places, ids and length limits.
    m_firstField = new QNDigitEdit(this);
    m_secondField = new QNDigitEdit(this);
    m_thirdField = new QNDigitEdit(this);
    m_firstField->hide();
    m_secondField->hide();
    m_thirdField->hide();
    // Create measures this font and fixes the size from it, so another font has to be set before
    // Create is called.
    setFont(QNAppFonts::AppDefaultFont());
}

QNDateTimeCtrl::~QNDateTimeCtrl() = default;

bool QNDateTimeCtrl::Create(QWidget* parent, const QRect& rect, int id, bool timeMode)
{
    if (m_created)
        return false;
    m_created = true;
    m_parent = parent;
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_id = id;
    ControlId::Set(this, id);
    m_timeMode = timeMode;
    // The classic sizes (fields of 40 and 28 pixels, 20 high), or what the digits of the
    // control's font need: their advance, the field's frame and margins and a pixel.
    const QFontMetrics metrics(font());
    // If "00" is 14 pixels wide, 14 + 9 = 23 and the classic 28 stands; at 24 pixels the field
    // grows to 33.
    const int two = std::max(28, metrics.horizontalAdvance(QStringLiteral("00")) + 9);
    const int four = std::max(40, metrics.horizontalAdvance(QStringLiteral("0000")) + 9);
    m_height = std::max(static_cast<int>(Height), metrics.height() + 6);
    const int first = timeMode ? two : four;
    // With the classic sizes a date takes 40 + 28 + 28 + 3 * 22 = 162 pixels and a time 3 * 28 + 3
    // * 22 = 150.
    const int width = first + two + two + 3 * SpinWidth;
    setFixedSize(width, m_height);
    move(rect.topLeft());

    // Left to right: the fields are made in this order, so Tab walks them the same way.
    struct Place {
        QNDigitEdit* field;
        int id;
        int index;
        int left;
        int right;
        int limit;
    };
    // Each spin begins at its field's right edge and the next field follows the spin. For a
    // classic date the month starts at 40 + 22 = 62 and the day at 62 + 28 + 22 = 112.
    const int second = first + SpinWidth;
    const int third = second + two + SpinWidth;
    // A date reads year first, so the third field stands leftmost here. Only the places change
    // with the mode: the first field remains day or hour, and the ids stay with their fields.
    const Place dateOrder[3] = {{m_thirdField, ThirdFieldId, QNDigitEdit::Year, 0, first, 4},
                                {m_secondField, SecondFieldId, QNDigitEdit::Month, second, second + two, 2},
                                {m_firstField, FirstFieldId, QNDigitEdit::Day, third, third + two, 2}};
    const Place timeOrder[3] = {{m_firstField, FirstFieldId, QNDigitEdit::Hour, 0, first, 2},
                                {m_secondField, SecondFieldId, QNDigitEdit::Minute, second, second + two, 2},
                                {m_thirdField, ThirdFieldId, QNDigitEdit::Second, third, third + two, 2}};
    const Place* order = timeMode ? timeOrder : dateOrder;
    for (int i = 0; i < 3; ++i) {
        const Place& p = order[i];
        p.field->Create(QRect(p.left, 0, p.right - p.left, m_height), this, p.id, p.index);
        p.field->setMaxLength(p.limit);
        p.field->show();
        const Range& r = Ranges[p.index];
        QWidget* spin = MakeSpin(p.field, p.right, r.minimum, r.maximum);
        if (p.field == m_firstField)
            m_firstSpin = spin;
        else if (p.field == m_secondField)
            m_secondSpin = spin;
        else
            m_thirdSpin = spin;
    }
    // Tab walks the fields left to right. Qt leaves a widget where it is when the nearest
    // widget before it that takes the focus is the one it should follow, looking round the end
    // of the window's chain: the day field, the window's first, would find the month field
    // at its end and stay in front of the year. While the control itself takes the focus it
    // stands before its fields and the moves happen.
    const Qt::FocusPolicy policy = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(order[0].field, order[1].field);
    QWidget::setTabOrder(order[1].field, order[2].field);
    setFocusPolicy(policy);
    // Creating the fields counts as no change.
    ClearModified();
    // Giving a widget a new parent hides it, so it has to be shown again.
    show();
    return true;
}

// The field must have been created already, because its id is read here and tied to the buttons.
// The range travels as properties of the spin widget, where StepField reads it back.
QWidget* QNDateTimeCtrl::MakeSpin(QNDigitEdit* field, int left, int minimum, int maximum)
{
    auto* spin = new QWidget(this);
    ControlId::Set(spin, field->Id());
    spin->setProperty("qnMinimum", minimum);
    spin->setProperty("qnMaximum", maximum);
    spin->setGeometry(left, 0, SpinWidth, m_height);
    const int fieldId = field->Id();
    for (int half = 0; half < 2; ++half) {
        auto* button = new QToolButton(spin);
        button->setObjectName(half == 0 ? QStringLiteral("up") : QStringLiteral("down"));
        button->setArrowType(half == 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        // A click must not take the focus, since leaving an edited field starts its check in the
        // middle of stepping.
        button->setFocusPolicy(Qt::NoFocus);
        // The halves use integer division: a height of 21 gives two buttons of 10 pixels and
        // leaves the bottom row free.
        button->setGeometry(0, half * (m_height / 2), SpinWidth, m_height / 2);
        const int delta = half == 0 ? 1 : -1;
        connect(button, &QToolButton::clicked, this, [this, fieldId, delta] { StepField(fieldId, delta); });
    }
    spin->show();
    return spin;
}

void QNDateTimeCtrl::StepField(int fieldId, int delta)
{
    QNDigitEdit* field = FieldById(fieldId);
    if (!field)
        return;
    QWidget* spin = field == m_firstField ? m_firstSpin : field == m_secondField ? m_secondSpin : m_thirdSpin;
    const int minimum = spin ? spin->property("qnMinimum").toInt() : 0;
    const int maximum = spin ? spin->property("qnMaximum").toInt() : 0;
    const int current = FieldNumber(field);
    // No wrap at the ends; an empty field starts at the clock's part.
    const int next = current == DateTime::Unknown ? ClockPart(field->FieldIndexOf()) : current + delta;
    // The clamp also pulls in typed numbers outside the range: day 31 stepped up stays 31, and a
    // typed year 1650 stepped up becomes 1651 and then 1700.
    field->setText(QString::fromStdString(IntToString(std::clamp(next, minimum, maximum))));
    PostChanged();
}

QNDigitEdit* QNDateTimeCtrl::FieldById(int fieldId) const
{
    switch (fieldId) {
    case FirstFieldId: return m_firstField;
    case SecondFieldId: return m_secondField;
    case ThirdFieldId: return m_thirdField;
    default: return nullptr;
    }
}

void QNDateTimeCtrl::PostChanged()
{
    // Queued, so listeners run after the button's click handling has returned. With this control
    // as the context, a pending call is dropped if the control is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit Changed(m_id); }, Qt::QueuedConnection);
}

// The field has queued this call already, so the signal goes out at once; PostChanged would delay
// it by another pass of the event loop.
void QNDateTimeCtrl::OnFieldChanged(int /*fieldId*/) { emit Changed(m_id); }

QString QNDateTimeCtrl::PartText(int part)
{
    return part == DateTime::Unknown ? QString() : QString::number(part);
}

// The parts come in field order, day or hour first, not in the order a date shows on screen.
void QNDateTimeCtrl::ShowParts(const int parts[3])
{
    m_firstField->setText(PartText(parts[0]));
    m_secondField->setText(PartText(parts[1]));
    m_thirdField->setText(PartText(parts[2]));
}

void QNDateTimeCtrl::MarkAllValid()
{
    m_firstField->SetValid(true);
    m_secondField->SetValid(true);
    m_thirdField->SetValid(true);
}

void QNDateTimeCtrl::SetValue(const DateTime& value)
{
    const int parts[3] = {m_timeMode ? value.GetHour() : value.GetDay(),
                          m_timeMode ? value.GetMinute() : value.GetMonth(),
                          m_timeMode ? value.GetSecond() : value.GetYear()};
    ShowParts(parts);
    m_mixedValues = false;
    MarkAllValid();
}

void QNDateTimeCtrl::SetValues(std::vector<DateTime> values)
{
    if (values.empty()) {
        // No values are treated like a single value with every part unknown and no differences,
        // which also clears the mixed flag.
        const bool none[3] = {false, false, false};
        SetSharedParts(DateTime(DateTime::Unknown), none);
        return;
    }
    auto partsOf = [this](const DateTime& v, int out[3]) {
        out[0] = m_timeMode ? v.GetHour() : v.GetDay();
        out[1] = m_timeMode ? v.GetMinute() : v.GetMonth();
        out[2] = m_timeMode ? v.GetSecond() : v.GetYear();
    };
    int parts[3];
    partsOf(values.front(), parts);
    bool differs[3] = {false, false, false};
    // Comparing with the first value is enough, since values that all equal it equal each other.
    // For 1 May 2004 and 1 June 2004 only differs[1] is set, so day 1 and year 2004 show and the
    // month stays empty.
    for (std::size_t i = 1; i < values.size(); ++i) {
        int other[3];
        partsOf(values[i], other);
        for (int p = 0; p < 3; ++p)
            differs[p] = differs[p] || other[p] != parts[p];
    }
    SetSharedParts(values.front(), differs);
}

void QNDateTimeCtrl::SetSharedParts(const DateTime& first, const bool mixed[3])
{
    int parts[3] = {m_timeMode ? first.GetHour() : first.GetDay(),
                    m_timeMode ? first.GetMinute() : first.GetMonth(),
                    m_timeMode ? first.GetSecond() : first.GetYear()};
    m_mixedValues = false;
    for (int p = 0; p < 3; ++p) {
        if (mixed[p]) {
            // On screen a differing part now looks just like an unknown one; the mixed flag alone
            // tells them apart. It stays set until values are shown again, even if the user fills
            // the part in.
            parts[p] = DateTime::Unknown;
            m_mixedValues = true;
        }
    }
    ShowParts(parts);
    MarkAllValid();
}

bool QNDateTimeCtrl::MatchesDigits(const QString& text, int maxDigits)
{
    // Empty text passes, because an empty part means unknown. With a limit of 2, "07" passes while
    // "007" and "+7" fail, and digits of other scripts fail because their UTF-8 bytes lie outside
    // 0-9.
    const std::regex pattern("^[0-9]{0," + IntToString(maxDigits) + "}$");
    return std::regex_match(text.toUtf8().toStdString(), pattern);
}

int QNDateTimeCtrl::FieldNumber(const QNDigitEdit* field)
{
    const QString text = field->text();
    if (text.isEmpty())
        return DateTime::Unknown;
    try {
        return StringToInt(text.toUtf8().toStdString());
    } catch (const std::bad_cast&) {
        // Text that does not convert reads the same as an empty field, so a caller that must tell
        // the two apart checks the digits first.
        return DateTime::Unknown;
    }
}

bool QNDateTimeCtrl::IsValueValid() const
{
    // Day or hour, month or minute: two digits; the year four, the second two.
    if (!MatchesDigits(m_firstField->text(), 2) || !MatchesDigits(m_secondField->text(), 2) ||
        !MatchesDigits(m_thirdField->text(), m_timeMode ? 2 : 4))
        return false;
    // Only the half that belongs to the mode is filled in and judged; the other half stays
    // unknown.
    DateTime value(DateTime::Unknown);
    if (m_timeMode) {
        value.SetHour(GetDayOrHour());
        value.SetMinute(GetMonthOrMinute());
        value.SetSecond(GetYearOrSecond());
        return value.IsTimeValid();
    }
    value.SetDay(GetDayOrHour());
    value.SetMonth(GetMonthOrMinute());
    value.SetYear(GetYearOrSecond());
    return value.IsDateValid();
}

DateTime QNDateTimeCtrl::GetValue() const
{
    DateTime value(DateTime::Unknown);
    // A result with every part unknown therefore does not say whether the entry was empty or
    // refused; IsValueValid tells.
    if (!IsValueValid())
        return value;
    if (m_timeMode) {
        value.SetHour(GetDayOrHour());
        value.SetMinute(GetMonthOrMinute());
        value.SetSecond(GetYearOrSecond());
    } else {
        value.SetDay(GetDayOrHour());
        value.SetMonth(GetMonthOrMinute());
        value.SetYear(GetYearOrSecond());
    }
    return value;
}

bool QNDateTimeCtrl::ValidateField(int fieldIndex)
{
    // While several values are shown, a part they do not share is empty without being
    // unknown, so the entry is not a date or time of its own: only its digits are checked
    // here and the validator judges it against each value.
    const bool digitsValid = MatchesDigits(m_firstField->text(), 2) &&
                             MatchesDigits(m_secondField->text(), 2) &&
                             MatchesDigits(m_thirdField->text(), m_timeMode ? 2 : 4);
    // With several values shown, an entry of day 31, no month and year 2004 gets past this point
    // on its digits alone. Returning false sets no invalid mark; this method only ever clears
    // marks.
    if (m_mixedValues ? !digitsValid : !IsValueValid())
        return false;
    bool accepted = true;
    if (m_validator) {
        // The validator is the caller's code and may run while Qt delivers a focus event, and Qt
        // does not support exceptions passing through its event handling. Exceptions of other
        // types are not caught here.
        try {
            accepted = m_validator(fieldIndex, *this);
        } catch (const QNException& e) {
            QNPrompt::ReportException(this, e);
            accepted = false;
        }
    }
    // The parts are judged together, so correcting one field can settle a refusal marked on
    // another; clearing only the field being left would keep an outdated mark.
    if (accepted)
        MarkAllValid();
    return accepted;
}

bool QNDateTimeCtrl::HasInvalidField() const
{
    return m_firstField->IsInvalid() || m_secondField->IsInvalid() || m_thirdField->IsInvalid();
}

int QNDateTimeCtrl::GetDayOrHour() const { return FieldNumber(m_firstField); }
int QNDateTimeCtrl::GetMonthOrMinute() const { return FieldNumber(m_secondField); }
int QNDateTimeCtrl::GetYearOrSecond() const { return FieldNumber(m_thirdField); }
bool QNDateTimeCtrl::IsDayOrHourModified() const { return m_firstField->IsModified(); }
bool QNDateTimeCtrl::IsMonthOrMinuteModified() const { return m_secondField->IsModified(); }
bool QNDateTimeCtrl::IsYearOrSecondModified() const { return m_thirdField->IsModified(); }

void QNDateTimeCtrl::ClearModified()
{
    m_firstField->ClearModified();
    m_secondField->ClearModified();
    m_thirdField->ClearModified();
}

QString QNDateTimeCtrl::InvalidEntryText() const
{
    if (!HasInvalidField())
        return {};
    try {
        XercesLabelFile& labels = XercesLabelFile::Instance();
        return LabelText(m_timeMode ? labels.GetLabel("UIDateTimeInvalidTime")
                                    : labels.GetLabel("UIDateTimeInvalidDate"));
    } catch (const QNException&) {
        // When the label cannot be had, its name serves as the text, so a marked field still has a
        // tooltip.
        return QString::fromLatin1(m_timeMode ? "UIDateTimeInvalidTime" : "UIDateTimeInvalidDate");
    }
}
