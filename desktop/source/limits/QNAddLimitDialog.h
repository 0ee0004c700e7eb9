#ifndef QN_UI_QNADDLIMITDIALOG_H
#define QN_UI_QNADDLIMITDIALOG_H

#include "model/values/DateTime.h"
#include "model/records/Limit.h"

#include <QDialog>
#include <QString>

#include <string>

namespace QN {
class EnumerationOption;
}
using QN::EnumerationOption;

class QComboBox;
class QLabel;
class QLineEdit;
class QNDateTimeCtrl;

// Entry of a new usage limit: start and stop date (parts may stay empty), the type from
// "MetadataLimitType" and the "other type" text, which can be typed while the type of DBCode 0
// is chosen. OK refuses an entry that is not a date and keeps the dialog open.
class QNAddLimitDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int StartLabelId = 20084;
    static constexpr int StartHelpId = 20091;
    static constexpr int StopLabelId = 20085;
    static constexpr int StopHelpId = 20092;
    static constexpr int TypeLabelId = 20086;
    static constexpr int TypeComboId = 20093;
    static constexpr int OtherTypeLabelId = 20087;
    static constexpr int OtherTypeEditId = 20083;
    // Both date controls carry this id; StartControl and StopControl tell them apart.
    static constexpr int DateControlId = 20200;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;

    // A null parent leaves the dialog to the main window.
    explicit QNAddLimitDialog(QWidget* parent = nullptr);
    ~QNAddLimitDialog() override;

    // The entered limit: both dates, the other-type text as description and the chosen type;
    // not stored (id -1) and dirty.
    Limit BuildLimit() const;

    // The type combo's selection becomes the chosen type; the other-type edit and its label
    // are enabled only for the type of DBCode 0.
    void OnTypeChanged();
    // The check of a date field being left: the control's fields as a date (time 00:00:00).
    static bool OnValidateDate(const QNDateTimeCtrl& control);
    // OK: refuses an entry that is not a date ("UIDialogInvalidDate"), else takes the values
    // and closes with Accepted.
    void OnOK();
    void accept() override { OnOK(); }

    QComboBox* TypeCombo() const { return m_typeCombo; }
    QNDateTimeCtrl* StartControl() const { return m_start; }
    QNDateTimeCtrl* StopControl() const { return m_stop; }
    QLineEdit* OtherTypeEdit() const { return m_otherTypeEdit; }
    QLabel* OtherTypeLabel() const { return m_otherTypeLabel; }
    EnumerationOption* GetChosenType() const { return m_chosenType; }
    const DateTime& GetStartDate() const { return m_startDate; }
    const DateTime& GetStopDate() const { return m_stopDate; }
    const std::string& GetOtherTypeText() const { return m_otherTypeText; }

private:
    void OnInitDialog();

    QComboBox* m_typeCombo = nullptr;
    QNDateTimeCtrl* m_start = nullptr;
    QNDateTimeCtrl* m_stop = nullptr;
    EnumerationOption* m_chosenType = nullptr;
    QLineEdit* m_otherTypeEdit = nullptr;
    QLabel* m_otherTypeLabel = nullptr;
    std::string m_otherTypeText;
    DateTime m_startDate;
    DateTime m_stopDate;
};

#endif
