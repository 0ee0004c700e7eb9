#ifndef QN_UI_QNRECORDBLOCK_H
#define QN_UI_QNRECORDBLOCK_H

#include "model/values/DateTime.h"
#include "metadata/QNMetadataBlock.h"

#include <QString>

#include <functional>
#include <vector>

namespace QN {
class EnumerationOption;
}

class QComboBox;
class QLabel;
class QPushButton;
class QNBlockTree;
class QNDateTimeCtrl;
class QNRecordListBlock;

// What the block of one usage limit and the block of one usage record share: the notice in
// place of the fields when every field of the category is hidden; Save, Revert and the Delete
// button; the delete flow (asks, removes the record from the catalogue at once, takes the block
// out of the view and the tree, refreshes the list block's summary, and the block deletes
// itself); and the re-check of an edited date or time at Save. Save writes the edited fields
// into the record in memory (the explorer stores the picture later).
class QNRecordBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    // What one kind of record names.
    struct Kind {
        const char* category;      // its data-element category
        const char* caption;       // label keys: the caption,
        const char* deleteToolTip; // Delete's tooltip,
        const char* confirmDelete; // the question before Delete
    };

    ~QNRecordBlock() override;

    // The record's values again, nothing marked, Save and Revert off.
    void RevertChanges() override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // The record's values into the controls and read-only texts (marks nothing).
    virtual void LoadValues() = 0;
    // Asks, deletes the record of the selected pictures and removes the block; a failure of the
    // catalogue is shown, never passed on.
    void OnDelete();

    // The check of a date or time field being left: the date control's fields as a date (time
    // 00:00:00), the time control's as a time (date unset).
    static bool OnValidateDate(const QNDateTimeCtrl& control);
    // Puts the parts the user edited in the control into value (date parts in date mode, time
    // parts in time mode); false, value untouched in its meaning, when the entry is marked
    // invalid, is no valid date or time, or makes value an invalid date or time.
    static bool ApplyEditedParts(const QNDateTimeCtrl& control, DateTime& value);

    QPushButton* DeleteButton() const { return m_delete; }
    QLabel* Notice() const { return m_notice; }

protected:
    // Full height 235, the kind's caption, header buttons. The owner is the list block whose
    // summary Delete refreshes (may be null).
    QNRecordBlock(const Kind& kind, QNRecordListBlock* owner, QWidget* parent);

    // The start of CreateFields at y: with every field of the category hidden, the notice (y
    // moves past it, false); otherwise Save, Revert and Delete (true).
    bool CreateNoticeOrButtons(int& y);
    // Delete is offered only while editable, 114 left of the right edge.
    void ShowDeleteButton();
    void PlaceDeleteButton();

    // A date (or time) field at Save, when the user edited it: the edited parts go onto
    // current, which store keeps and text shows (its date or its time); an entry that is no
    // valid date or time is refused with the message of invalidLabel and the control shows
    // current again. False when that box closed after the block, its window or its record
    // went away.
    bool SaveDateTimeField(QNDateTimeCtrl* control, int id, const DateTime& current, QLabel* text,
                           const char* invalidLabel, const std::function<void(const DateTime&)>& store);
    // The end of SaveChanges: nothing marked, Save and Revert off, the parent told.
    void FinishSave();

    // Whether the block still has its record.
    virtual bool HasRecord() const = 0;
    // The record's part of Delete: the picture that holds the record deletes its row and the
    // object (the others ignore it); the block forgets the record.
    virtual void RemoveRecord(const std::vector<Image*>& images) = 0;
    // The tree numbers the items of this kind again.
    virtual void RenumberItems(QNBlockTree& tree) = 0;

    static QString Label(const char* key);
    // The option a combo box shows (its items carry option pointers), and an option's text.
    static QN::EnumerationOption* OptionOf(const QComboBox* combo);
    static QString OptionText(const QN::EnumerationOption* option);

private:
    // The command's steps; failures of the catalogue pass out as exceptions.
    void Delete();

    const Kind m_kind;
    QNRecordListBlock* m_owner;
    QPushButton* m_delete = nullptr;
    QLabel* m_notice = nullptr;
};

#endif
