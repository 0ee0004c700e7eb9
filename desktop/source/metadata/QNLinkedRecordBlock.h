#ifndef QN_UI_QNLINKEDRECORDBLOCK_H
#define QN_UI_QNLINKEDRECORDBLOCK_H

#include "metadata/QNMetadataBlock.h"
#include "tray/QNSelectionLinkLoad.h"

#include <QString>

#include <array>
#include <vector>

namespace QN {
class Author;
class Company;
}

class QComboBox;
class QLabel;

// The shared body of the author and distributor blocks: one record (an Author or a Company) is
// chosen for all selected pictures from every record of the catalogue, and its details are
// shown read-only in up to eleven rows below the chooser. Save replaces each picture's links
// by the chosen record: the new link is written first, and only when it is stored are the
// picture's other links deleted, so a failed link leaves the picture as it was; failures are
// reported and the block then shows what the catalogue holds.
//
// A large selection's lists are compared on a worker: until its answer arrives the block shows
// what it showed last, and a record chosen meanwhile stays chosen (Save writes it for the
// pictures selected then). An answer for an older selection is dropped.
template <class Record>
class QNLinkedRecordBlock : public QNMetadataBlock {
public:
    static constexpr int RowCount = 12;

    ~QNLinkedRecordBlock() override;

    bool IsUnchanged() override { return !m_modified; }
    void SaveChanges() override;
    void RevertChanges() override;
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // Shows the selected pictures' record (the first of each picture's list); a large
    // selection's lists are compared on the worker.
    void LoadValues();
    // The worker's answer for the last selection has not arrived yet.
    bool IsLoading() const { return m_load.Loading(); }
    void ShowDetails(Record* record);
    void ClearDetails();
    // The user chose an entry of the chooser. The last entry, "New...", makes a new record
    // with every field (the settings' dialog), adds it to the chooser and chooses it; Cancel
    // there puts the chooser back.
    void OnRecordSelected();

    QComboBox* Chooser() const { return m_chooser; }
    QLabel* NameText() const { return m_nameText; }
    QLabel* ConflictIconStatic() const { return m_icon; }
    // Row 0 is the name row (label only); rows 1 to 11 are the details (null when inactive).
    QLabel* RowLabel(int row) const { return m_labels[row]; }
    QLabel* DetailText(int row) const { return m_details[row]; }

protected:
    QNLinkedRecordBlock(const QString& caption, QWidget* parent);

private:
    void ClearPointers();
    void SelectData(Record* record);
    // Shows the record the pictures agree on (the first picture's), or that they disagree.
    void ShowAgreement(bool equal);
    void ShowAgreement(bool equal, Record* first);

    std::vector<Record*> m_records;
    std::array<QLabel*, RowCount> m_labels{};
    std::array<QLabel*, RowCount> m_details{};
    QComboBox* m_chooser = nullptr;
    QLabel* m_nameText = nullptr;
    QLabel* m_icon = nullptr;
    int m_lastIndex = -1;
    bool m_modified = false;
    // A record was chosen while the worker read: its answer leaves the chooser as it is.
    bool m_held = false;
    // What the block shows, kept to be shown while a new selection is read.
    bool m_shownEqual = true;
    Record* m_shownRecord = nullptr;
    QNSelectionLinkLoad m_load{this};
};

extern template class QNLinkedRecordBlock<QN::Author>;
extern template class QNLinkedRecordBlock<QN::Company>;

#endif
