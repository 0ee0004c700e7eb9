#ifndef QN_UI_QNLIMITBLOCK_H
#define QN_UI_QNLIMITBLOCK_H

#include "limits/QNRecordBlock.h"

#include <QString>

#include <array>

namespace QN {
class Limit;
}
using QN::Limit;

class QComboBox;
class QLabel;
class QLineEdit;
class QNDateTimeCtrl;
class QNLimitsBlock;

// One usage limit of the one selected picture: start and stop date, type and description
// (the description names the type when the type is the "other" option, DBCode 0). A date edit
// replaces only the parts the user edited. Notice, Delete and Save as QNRecordBlock says.
class QNLimitBlock : public QNRecordBlock {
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
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // The user chose a type or typed in the description.
    void OnFieldChanged(int id);
    // A date control reported a change.
    void OnDateChanged(int id);

    void LoadValues() override;
    // The description is enabled only for the type of DBCode 0.
    void UpdateDescriptionState();

    Limit* GetLimit() const { return m_limit; }
    QLabel* RowLabel(int row) const { return m_rows[row].label; }
    QLabel* RowText(int row) const { return m_rows[row].text; }
    QWidget* RowControl(int row) const { return m_rows[row].control; }
    QNDateTimeCtrl* StartControl() const;
    QNDateTimeCtrl* StopControl() const;
    QComboBox* TypeCombo() const;
    QLineEdit* DescriptionEdit() const;

protected:
    bool HasRecord() const override;
    void RemoveRecord(const std::vector<Image*>& images) override;
    void RenumberItems(QNBlockTree& tree) override;

private:
    struct Row {
        QLabel* label = nullptr;
        QLabel* text = nullptr;
        QWidget* control = nullptr;
        QLabel* help = nullptr;
    };

    Limit* m_limit;
    std::array<Row, RowCount> m_rows;
};

#endif
