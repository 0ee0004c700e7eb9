#ifndef QN_UI_QNRECORDLISTBLOCK_H
#define QN_UI_QNRECORDLISTBLOCK_H

#include "metadata/QNMetadataBlock.h"

#include <QString>

#include <vector>

class QLabel;
class QPushButton;

// What the list blocks of the limits and the usages share: a one-line summary of the tray's
// selection (nothing, several pictures, or whether the one picture has records) and Add, which
// stores a new record for every selected picture at once. The metadata tree owns the list block
// as one of its fixed blocks; its item carries the record blocks of the one selected picture.
// Nothing is saved or reverted here: records are added and deleted at once.
class QNRecordListBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 80;

    // The label keys of one kind of record.
    struct Labels {
        const char* caption;
        const char* addToolTip;
        const char* multipleSelection;
        const char* hasRecords;
        const char* hasNoRecords;
    };

    ~QNRecordListBlock() override;

    bool IsUnchanged() override { return true; }
    void SaveChanges() override {}
    void RevertChanges() override {}
    bool IsContainer() const override { return true; }
    // The Add button and the centred summary; returns the bottom (top + 45).
    int CreateFields(int top) override;
    // The Add button is offered only while editable.
    void ApplyEditable() override;
    // Block width min(cx, 400), the summary from left 10 to 10 short of the right edge, the
    // Add button 60 from the right edge.
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    void UpdateCaption();
    // Runs the add dialog and stores the entered record for every selected picture; a failure
    // of the catalogue is shown, never passed on.
    void OnAdd();

    QLabel* Summary() const { return m_summary; }
    QPushButton* AddButton() const { return m_add; }

protected:
    // Full height 80, the caption of the labels, header buttons.
    QNRecordListBlock(const Labels& labels, QWidget* parent);

    // The command's steps; failures of the catalogue pass out as exceptions.
    virtual void Add() = 0;
    virtual bool HasRecords(Image* image) const = 0;

    // The pictures selected in the tray, without null entries.
    static std::vector<Image*> SelectedImages();
    // A new record's block stands right below this block when the view shows this block (Add
    // may also come from the tree's menu while another item's blocks are shown).
    void ShowBelow(QNMetadataBlock* block);

private:
    const Labels m_labels;
    QLabel* m_summary = nullptr;
    QPushButton* m_add = nullptr;
};

#endif
