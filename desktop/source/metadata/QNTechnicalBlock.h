#ifndef QN_UI_QNTECHNICALBLOCK_H
#define QN_UI_QNTECHNICALBLOCK_H

#include "metadata/QNMetadataBlock.h"

#include <QString>

#include <array>

class QComboBox;
class QLabel;
class QNHistoryCombo;

// The technical data of the selected pictures: twelve rows (id, size, format, source, camera,
// scanner, program, prior medium, prior size, prior file name, colour depth, colour space),
// each compared across the pictures. Source, prior medium and prior size are chosen from the
// field's options; camera, scanner and program are typed into history combos that remember
// their last five entries in the profile section "Settings". Save writes only the rows the user
// changed into every selected picture's record (the explorer stores the pictures later).
class QNTechnicalBlock : public QNMetadataBlock {
public:
    // Editing control ids.
    static constexpr int SourceId = 50001;
    static constexpr int CameraId = 50002;
    static constexpr int ScannerId = 50003;
    static constexpr int ProgramId = 50004;
    static constexpr int PriorMediumId = 50005;
    static constexpr int PriorSizeId = 50006;

    enum RowIndex {
        RowId,
        RowSize,
        RowFormat,
        RowSource,
        RowCamera,
        RowScanner,
        RowProgram,
        RowPriorMedium,
        RowPriorSize,
        RowPriorFileName,
        RowColorDepth,
        RowColorSpace,
        RowCount
    };

    explicit QNTechnicalBlock(QWidget* parent = nullptr);
    ~QNTechnicalBlock() override;

    int CreateFields(int top) override;
    void ApplyEditable() override;
    void SaveChanges() override;
    void RevertChanges() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    void OnReload() override;
    QString OnToolTipText(QWidget* tool) override;

    // Fills every row from the selected pictures and drops pending changes.
    void LoadValues();
    // A field was edited (selection or typed text).
    void OnFieldChanged(int id);

    // The row's controls (null when the row is absent or the window is not shown).
    QLabel* RowLabel(int row) const { return m_rows[row].label; }
    // The value static of a read-only row, the read-only text of an editable one.
    QLabel* RowText(int row) const { return m_rows[row].text; }
    // The editing control of an editable row.
    QComboBox* RowControl(int row) const { return m_rows[row].control; }
    QNHistoryCombo* HistoryCombo(int row) const;
    QLabel* Notice() const { return m_notice; }

private:
    struct Row {
        const char* key;
        int id; // editing control id, 0 for a read-only row
        const char* historyPrefix; // history combos only
        QLabel* label = nullptr;
        QLabel* text = nullptr;
        QComboBox* control = nullptr;
    };

    bool IsOptionRow(int row) const;
    void ShowRowValue(int row, const QString& text, bool multiple);
    void ClearRowPointers();

    std::array<Row, RowCount> m_rows;
    QLabel* m_notice = nullptr;
    bool m_loading = false;
    // Loaded, and no field edited since (the first reload after a load has nothing to do).
    bool m_valuesCurrent = false;
};

#endif
