#ifndef QN_UI_QNLIMITBLOCK_H
#define QN_UI_QNLIMITBLOCK_H

#include "core/DateTime.h"
#include "metadata/QNMetadataBlock.h"

#include <QString>

#include <array>

namespace QN {
class Limit;
}
using QN::Limit;

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QNDateTimeCtrl;
class QNLimitsBlock;

// One usage limit of the one selected picture: start and stop date, type and description
// (the description names the type when the type is the "other" option, DBCode 0). Save writes
// the edited fields into the Limit in memory (the explorer stores the picture later); a date
// edit replaces only the parts the user edited. Delete removes the limit from the catalogue at
// once, takes the block out of the view and the tree, and the block deletes itself.
class QNLimitBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int TypeId = 50002;
    static constexpr int DescriptionId = 50003;
    static constexpr int StartDateId = 50004;
    static constexpr int StopDateId = 50005;

    enum RowIndex { RowStart, RowStop, RowType, RowDescription, RowCount };

    // The limit belongs to its picture; owner is the list block whose summary Delete
    // refreshes (may be null). Full height 235, caption "UIBlockCaptionLimit", header buttons.
    QNLimitBlock(Limit* limit, QNLimitsBlock* owner, QWidget* parent = nullptr);
    ~QNLimitBlock() override;

    void SaveChanges() override;
    void RevertChanges() override;
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // The user chose a type or typed in the description.
    void OnFieldChanged(int id);
    // A date control reported a change.
    void OnDateChanged(int id);
    // The check of a date field being left: the control's fields as a date (time 00:00:00).
    static bool OnValidateDate(const QNDateTimeCtrl& control);
    // Puts the parts the user edited in the control into value (date parts in date mode, time
    // parts in time mode); false, value untouched in its meaning, when the entry is marked
    // invalid, is no valid date or time, or makes value an invalid date or time.
    static bool ApplyEditedParts(const QNDateTimeCtrl& control, DateTime& value);
    // Asks, deletes the limit of the selected pictures and removes the block.
    void OnDelete();

    // The limit's values into the controls and read-only texts (marks nothing).
    void LoadValues();
    // The description is enabled only for the type of DBCode 0.
    void UpdateDescriptionState();

    Limit* GetLimit() const { return m_limit; }
    QNLimitsBlock* GetOwner() const { return m_owner; }
    QLabel* RowLabel(int row) const { return m_rows[row].label; }
    QLabel* RowText(int row) const { return m_rows[row].text; }
    QWidget* RowControl(int row) const { return m_rows[row].control; }
    QNDateTimeCtrl* StartControl() const;
    QNDateTimeCtrl* StopControl() const;
    QComboBox* TypeCombo() const;
    QLineEdit* DescriptionEdit() const;
    QPushButton* DeleteButton() const { return m_delete; }
    QLabel* Notice() const { return m_notice; }

private:
    // The command's steps; failures of the catalogue pass out as exceptions.
    void Delete();
    struct Row {
        QLabel* label = nullptr;
        QLabel* text = nullptr;
        QWidget* control = nullptr;
        QLabel* help = nullptr;
    };

    // Saves a marked date; an entry that is not a valid date is refused with the message and
    // the control shows the stored date again.
    // False when a refused entry's box closed after the block or its window went away.
    bool SaveDate(int row);

    Limit* m_limit;
    QNLimitsBlock* m_owner;
    std::array<Row, RowCount> m_rows;
    QPushButton* m_delete = nullptr;
    QLabel* m_notice = nullptr;
};

#endif
