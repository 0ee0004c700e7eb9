#ifndef QN_UI_QNUSAGEBLOCK_H
#define QN_UI_QNUSAGEBLOCK_H

#include "metadata/QNMetadataBlock.h"

#include <QString>

#include <array>

namespace QN {
class Usage;
}
using QN::Usage;

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QNDateTimeCtrl;
class QNHistoryCombo;
class QNUsagesBlock;

// One usage record of the one selected picture: user (with the history of recent users),
// date and time of the use, medium and method. Save writes the edited fields into the Usage in
// memory (the explorer stores the picture later); a date or time edit replaces only the parts
// the user edited. Delete removes the record from the catalogue at once, takes the block out
// of the view and the tree, and the block deletes itself.
class QNUsageBlock : public QNMetadataBlock {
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
    void RevertChanges() override;
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    // Writes the user history (without the shown text), then the base's steps.
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // A field was changed by the user.
    void OnFieldChanged(int id);
    // The check of a field being left: the date control's fields as a date (time 00:00:00),
    // the time control's as a time (date unset).
    static bool OnValidateDate(const QNDateTimeCtrl& control);
    void OnDelete();
    void LoadValues();

    Usage* GetUsage() const { return m_usage; }
    QLabel* RowLabel(int row) const { return m_rows[row].label; }
    QLabel* RowText(int row) const { return m_rows[row].text; }
    QWidget* RowControl(int row) const { return m_rows[row].control; }
    QNHistoryCombo* UserCombo() const;
    QNDateTimeCtrl* DateControl() const;
    QNDateTimeCtrl* TimeControl() const;
    QComboBox* MediaCombo() const;
    QPlainTextEdit* MethodEdit() const;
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

    // False when a refused entry's box closed after the block or its window went away.
    bool SaveDateTime(int row);

    Usage* m_usage;
    QNUsagesBlock* m_owner;
    std::array<Row, RowCount> m_rows;
    QPushButton* m_delete = nullptr;
    QLabel* m_notice = nullptr;
    bool m_loading = false;
};

#endif
