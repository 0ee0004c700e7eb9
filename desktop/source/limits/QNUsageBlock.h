#ifndef QN_UI_QNUSAGEBLOCK_H
#define QN_UI_QNUSAGEBLOCK_H

#include "limits/QNRecordBlock.h"

#include <QString>

#include <array>

namespace QN {
class Usage;
}
using QN::Usage;

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QNDateTimeCtrl;
class QNHistoryCombo;
class QNUsagesBlock;

// One usage record of the one selected picture: user (with the history of recent users),
// date and time of the use, medium and method. A date or time edit replaces only the parts the
// user edited. Notice, Delete and Save as QNRecordBlock says.
class QNUsageBlock : public QNRecordBlock {
    Q_OBJECT

public:
    static constexpr int UserId = 50001;
    static constexpr int MediaId = 50002;
    static constexpr int MethodId = 50003;
    static constexpr int DateId = 50004;
    static constexpr int TimeId = 50005;

    enum RowIndex { RowUser, RowDate, RowTime, RowMedia, RowMethod, RowCount };

    // The record belongs to its picture; owner is the list block whose summary Delete
    // refreshes (may be null). Full height 235, caption "UIBlockCaptionUsage", header buttons.
    QNUsageBlock(Usage* usage, QNUsagesBlock* owner, QWidget* parent = nullptr);
    ~QNUsageBlock() override;

    void SaveChanges() override;
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    // Writes the user history (without the shown text), then the base's steps.
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // A field was changed by the user.
    void OnFieldChanged(int id);
    void LoadValues() override;

    Usage* GetUsage() const { return m_usage; }
    QLabel* RowLabel(int row) const { return m_rows[row].label; }
    QLabel* RowText(int row) const { return m_rows[row].text; }
    QWidget* RowControl(int row) const { return m_rows[row].control; }
    QNHistoryCombo* UserCombo() const;
    QNDateTimeCtrl* DateControl() const;
    QNDateTimeCtrl* TimeControl() const;
    QComboBox* MediaCombo() const;
    QPlainTextEdit* MethodEdit() const;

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

    Usage* m_usage;
    std::array<Row, RowCount> m_rows;
    bool m_loading = false;
};

#endif
