#ifndef QN_UI_QNFORMATCONVERSIONBOXES_H
#define QN_UI_QNFORMATCONVERSIONBOXES_H

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QWidget;

// The rows of the File format page for the formats read over outside libraries (HEIC/HEIF,
// AVIF, WebP, JPEG XL, GIF, camera RAW): each a label and a box of "No conversion", PNG and
// JPEG, kept in the configuration key of ImportConversionKeys. A stored value that no entry
// carries selects "No conversion".
class QNFormatConversionBoxes {
public:
    // Control ids: the label of row n is FirstLabelId + 2n, its box FirstLabelId + 2n + 1.
    static constexpr int FirstLabelId = 20340;

    // Adds the rows to the layout from row onwards (labels in column 1, boxes in column 2)
    // and returns the next free row; changed() is called when the user picks an entry.
    int AddRows(QWidget* page, QGridLayout* layout, int row, const std::function<void()>& changed);
    // The boxes in the order of their rows (none before AddRows).
    const std::vector<QComboBox*>& Boxes() const { return m_boxes; }
    // Writes the chosen values (nothing before AddRows).
    void Save() const;

private:
    std::vector<QComboBox*> m_boxes;
};

#endif
