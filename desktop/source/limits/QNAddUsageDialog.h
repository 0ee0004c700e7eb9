#ifndef QN_UI_QNADDUSAGEDIALOG_H
#define QN_UI_QNADDUSAGEDIALOG_H

#include "model/values/DateTime.h"

#include <QDialog>
#include <QString>

#include <array>

namespace QN {
class EnumerationOption;
}
using QN::EnumerationOption;

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Entry of a new usage record: user (at most 50 characters), date and time of the use in six
// number fields that all start empty (an empty field is an unset part), the medium from
// "MetadataUsageMedia" and the method (at most 500 characters). OK refuses a date or time that
// is not valid and keeps the dialog open.
class QNAddUsageDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int UserLabelId = 20575;
    static constexpr int UserEditId = 10501;
    static constexpr int DayLabelId = 20576;
    static constexpr int DayId = 10502;
    static constexpr int MonthId = 10504;
    static constexpr int YearId = 10506;
    static constexpr int HourId = 10508;
    static constexpr int MinuteId = 10510;
    static constexpr int SecondId = 10512;
    static constexpr int DayHelpId = 20579;
    static constexpr int TimeHelpId = 20580;
    static constexpr int MediaLabelId = 20577;
    static constexpr int MediaComboId = 10515;
    static constexpr int MethodLabelId = 20578;
    static constexpr int MethodEditId = 10514;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int MaxUserLength = 50;
    static constexpr int MaxMethodLength = 500;

    // The number fields in reading order.
    enum Part { PartYear, PartMonth, PartDay, PartHour, PartMinute, PartSecond, PartCount };

    // A null parent leaves the dialog to the main window.
    explicit QNAddUsageDialog(QWidget* parent = nullptr);
    ~QNAddUsageDialog() override;

    // OK: the chosen medium and the six parts; a date or time that is not valid is refused
    // ("UIDialogInvalidDate", "UIDialogInvalidTime"), else the texts are taken and the dialog
    // closes with Accepted.
    void OnOK();
    void accept() override { OnOK(); }

    // One step of a number field's up-down (+1 up, -1 down) within its range; an empty field
    // starts at the clock's part.
    void StepPart(int part, int delta);

    const QString& GetUser() const { return m_user; }
    const QString& GetMethod() const { return m_method; }
    EnumerationOption* GetMedia() const { return m_media; }
    const DateTime& GetUsageDateTime() const { return m_usageDateTime; }

    QLineEdit* UserEdit() const { return m_userEdit; }
    QPlainTextEdit* MethodEdit() const { return m_methodEdit; }
    QComboBox* MediaCombo() const { return m_mediaCombo; }
    QLineEdit* PartEdit(int part) const { return m_parts[part]; }
    // The up-down beside a number field (its id is the field's id + 1).
    QWidget* PartSpin(int part) const { return m_spins[part]; }

private:
    void OnInitDialog();
    QWidget* MakeSpin(int part);

    QString m_user;
    EnumerationOption* m_media = nullptr;
    QString m_method;
    DateTime m_usageDateTime;
    QLineEdit* m_userEdit = nullptr;
    QPlainTextEdit* m_methodEdit = nullptr;
    QComboBox* m_mediaCombo = nullptr;
    std::array<QLineEdit*, PartCount> m_parts{};
    std::array<QWidget*, PartCount> m_spins{};
};

#endif
