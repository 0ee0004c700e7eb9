#ifndef QN_UI_QNDATETIMECTRL_H
#define QN_UI_QNDATETIMECTRL_H

#include "model/values/DateTime.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QNDigitEdit;
class QToolButton;

// Entry of a date (year, month, day from left to right) or a time of day (hour, minute,
// second), each part in its own digit field with a spin button. An empty part means unknown
// (DateTime::Unknown). Several values shown at once leave the parts they do not share empty.
//
//     m_date = new QNDateTimeCtrl;
//     m_date->Create(this, QRect(x, y, 0, 0), 20110, false);  // date mode, id 20110
//     m_date->SetValidator([this](int field, QNDateTimeCtrl& c) { return IsAcceptable(c); });
//     connect(m_date, &QNDateTimeCtrl::Changed, this, &Block::OnDateChanged);
//     m_date->SetValue(record.GetCreationDate());
//     m_date->ClearModified();
//
// A field that the user edited and leaves is checked: the entry must match the digit patterns
// and DateTime's validity rules, then the validator must accept it; a refused field is painted
// light red and its tooltip says "UIDateTimeInvalidDate" or "UIDateTimeInvalidTime".
// Every typed change and every spin step emits Changed once control returns to the event loop.
class QNDateTimeCtrl : public QWidget {
    Q_OBJECT

public:
    // Field and spin ids (a spin shares its field's id).
    static constexpr int FirstFieldId = 50000;
    static constexpr int SecondFieldId = 50001;
    static constexpr int ThirdFieldId = 50002;
    // The classic sizes: 20 high, 162 (date) or 150 (time) wide; a larger font widens the
    // fields and heightens the control so that its digits show whole.
    static constexpr int Height = 20;
    static constexpr int DateWidth = 162;
    static constexpr int TimeWidth = 150;

    // Asked, with the index of the field being left (QNDigitEdit::FieldIndex) and the control,
    // whether a valid entry may stand; true accepts. Without a validator every valid entry
    // stands. A QNException thrown by the validator is reported and counts as a refusal.
    using Validator = std::function<bool(int fieldIndex, QNDateTimeCtrl& control)>;

    explicit QNDateTimeCtrl(QWidget* parent = nullptr);
    ~QNDateTimeCtrl() override;

    // Makes the control a child of parent at rect's top-left corner, 20 pixels high and 162
    // (date) or 150 (time) wide whatever rect's size (more where its font needs it), with the
    // id (objectName "id<id>"), and builds the fields and spins. False when it was created
    // already.
    bool Create(QWidget* parent, const QRect& rect, int id, bool timeMode);

    void SetValidator(Validator validator) { m_validator = std::move(validator); }

    // Shows one value: day, month, year (date) or hour, minute, second (time); unknown parts
    // give empty fields. Clears the mixed flag and every invalid mark.
    void SetValue(const DateTime& value);
    // Shows the parts that all the values share; a part that differs stays empty and sets the
    // mixed flag. No values: three empty fields.
    void SetValues(std::vector<DateTime> values);
    // The same from the values' first and the parts (in field order) on which they differ: a
    // caller that compared the values itself needs no copy of them.
    void SetSharedParts(const DateTime& first, const bool mixed[3]);
    // The entry, or a value with every part unknown when the entry is not valid.
    DateTime GetValue() const;
    // Digits only (up to 4 for the year, 2 otherwise), then DateTime::IsDateValid or IsTimeValid.
    bool IsValueValid() const;
    // The check of a field being left: a valid entry is put to the validator; an accepted one
    // clears the invalid marks of all three fields.
    bool ValidateField(int fieldIndex);

    bool IsTimeMode() const { return m_timeMode; }
    bool HasMixedValues() const { return m_mixedValues; }
    bool HasInvalidField() const;

    // The field's number, DateTime::Unknown when it is empty.
    int GetDayOrHour() const;
    int GetMonthOrMinute() const;
    int GetYearOrSecond() const;
    bool IsDayOrHourModified() const;
    bool IsMonthOrMinuteModified() const;
    bool IsYearOrSecondModified() const;
    void ClearModified();

    // The tooltip of the fields: the invalid-entry label while a field carries the invalid
    // mark, otherwise empty (no tooltip).
    QString InvalidEntryText() const;

    // The fields: first = day or hour, second = month or minute, third = year or second.
    QNDigitEdit* FirstField() const { return m_firstField; }
    QNDigitEdit* SecondField() const { return m_secondField; }
    QNDigitEdit* ThirdField() const { return m_thirdField; }
    // One spin step (+1 up, -1 down) of the field with that id, as a click on its spin does.
    void StepField(int fieldId, int delta);

    // "^[0-9]{0,N}$" on the UTF-8 form of the text.
    static bool MatchesDigits(const QString& text, int maxDigits);
    // The decimal text of a part, empty for DateTime::Unknown.
    static QString PartText(int part);

signals:
    // A field was typed in or a spin was used; id is the control's own id.
    void Changed(int id);

private:
    int m_height = Height;
    friend class QNDigitEdit;
    // Called (queued) by a field whose text the user changed.
    Q_INVOKABLE void OnFieldChanged(int fieldId);

    QNDigitEdit* FieldById(int fieldId) const;
    QWidget* MakeSpin(QNDigitEdit* field, int left, int minimum, int maximum);
    void PostChanged();
    void ShowParts(const int parts[3]);
    void MarkAllValid();
    static int FieldNumber(const QNDigitEdit* field);

    QNDigitEdit* m_firstField = nullptr;
    QNDigitEdit* m_secondField = nullptr;
    QNDigitEdit* m_thirdField = nullptr;
    QWidget* m_firstSpin = nullptr;
    QWidget* m_secondSpin = nullptr;
    QWidget* m_thirdSpin = nullptr;
    QWidget* m_parent = nullptr;
    Validator m_validator;
    int m_id = 0;
    bool m_created = false;
    bool m_timeMode = false;
    bool m_mixedValues = false;
};

#endif
