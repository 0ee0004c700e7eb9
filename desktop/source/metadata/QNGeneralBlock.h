#ifndef QN_UI_QNGENERALBLOCK_H
#define QN_UI_QNGENERALBLOCK_H

#include "model/values/DateTime.h"
#include "metadata/QNMetadataBlock.h"

#include <QString>

#include <array>
#include <vector>

namespace QN {
class ImageRecord;
}
using QN::ImageRecord;

class QComboBox;
class QLabel;
class QLineEdit;
class QNDateTimeCtrl;

// The general data of the selected pictures' records: light, season, colour, texture, country
// of creation (with the recent countries), latitude, longitude, altitude, direction, incline,
// creation date and creation time. A value all records share is shown as such; one that
// differs shows the multiple-values text with the conflict icon. Save writes only the fields
// the user edited into every record through its setters (the explorer stores the pictures);
// a date or time edit replaces only the parts the user edited, each from its own field.
class QNGeneralBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int LightId = 50001;
    static constexpr int SeasonId = 50002;
    static constexpr int ColorId = 50003;
    static constexpr int TextureId = 50004;
    static constexpr int CountryId = 50005;
    static constexpr int DateId = 50006;
    static constexpr int TimeId = 50007;
    static constexpr int LatitudeId = 50008;
    static constexpr int LongitudeId = 50009;
    static constexpr int AltitudeId = 50010;
    static constexpr int DirectionId = 50011;
    static constexpr int InclineId = 50012;

    // Rows in display order.
    enum RowIndex {
        RowLight,
        RowSeason,
        RowColor,
        RowTexture,
        RowCountry,
        RowLatitude,
        RowLongitude,
        RowAltitude,
        RowDirection,
        RowIncline,
        RowDate,
        RowTime,
        RowCount
    };

    // Full height 225, caption "UIBlockCaptionGeneral", header buttons, the metadata view (or
    // the given parent) as parent.
    explicit QNGeneralBlock(QWidget* parent = nullptr);
    ~QNGeneralBlock() override;

    // The records to show and edit (not owned); given before the window is created. A null
    // record (a picture no longer in the catalogue) is left out: it has nothing to show.
    void SetRecords(std::vector<ImageRecord*> records);
    const std::vector<ImageRecord*>& GetRecords() const { return m_records; }

    int CreateFields(int top) override;
    void ApplyEditable() override;
    void SaveChanges() override { OnSave(); }
    void RevertChanges() override { LoadValues(); }
    void OnSaveButton() override { OnSave(); }
    void OnRevertButton() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // Shows the records' values and drops pending edits; posts BlockReverted.
    void LoadValues();
    // Writes the edited fields into every record; posts BlockSaved.
    void OnSave();
    // A field was edited by the user.
    void OnFieldChanged(int id);
    // The check of a date or time part being left (0 day, 1 month, 2 year, 3 second, 4 minute,
    // 5 hour): true when every record's date and time stay valid with the entry.
    bool OnValidateDateTimePart(int part, QNDateTimeCtrl& control);

    // The controls of a row (null when the row is absent or the window is not shown).
    QLabel* RowLabel(int row) const { return m_rows[row].label; }
    QLabel* RowText(int row) const { return m_rows[row].text; }
    QWidget* RowControl(int row) const { return m_rows[row].control; }
    QComboBox* RowCombo(int row) const;
    QLineEdit* RowEdit(int row) const;
    QNDateTimeCtrl* DateControl() const;
    QNDateTimeCtrl* TimeControl() const;
    QLabel* Notice() const { return m_notice; }
    static int RowId(int row);

    // A number as typed: ',' counts as '.', leading blanks are skipped and the longest leading
    // decimal number (sign, fraction, exponent) is taken in the C locale; 0 when there is none
    // or when it lies beyond the range of a double.
    static double ParseNumber(const QString& text);

private:
    enum class Kind { Option, Country, Number, Date, Time };
    struct Row {
        const char* key;
        int id;
        Kind kind;
        const char* toolTipKey;
        QLabel* label = nullptr;
        QLabel* text = nullptr;
        QWidget* control = nullptr;
        QLabel* help = nullptr;
    };

    void CreateRow(Row& row, int top);
    void ShowConflict(int id);
    void ShowTextValue(Row& row, const QString& text, bool multiple);
    // Shows the date (or time) row from the first record, with the parts and the text the
    // records do not share as mixed.
    void LoadDateTimeRow(Row& row, const bool partMixed[3], bool textMixed);
    // Saves the date (or time) row when it was edited; a refused entry is told and the
    // stored values shown again. False when the block or its window went away meanwhile.
    bool SaveDateTimeRow(Row& row);
    // The record's creation date and time with the parts the control reports as edited taken
    // from their own fields; false when such a field holds no valid number.
    static bool ComposeEdited(const QNDateTimeCtrl& control, DateTime& value);

    std::vector<ImageRecord*> m_records;
    std::array<Row, RowCount> m_rows;
    QLabel* m_notice = nullptr;
};

#endif
