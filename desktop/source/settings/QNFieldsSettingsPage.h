#ifndef QN_UI_QNFIELDSSETTINGSPAGE_H
#define QN_UI_QNFIELDSSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"

namespace QN {
class FieldDefinition;
}

class QTreeWidget;
class QTreeWidgetItem;

// First page of the settings sheet: which data-element categories and fields are in use. A
// tree with check boxes shows the categories (View or Search set) and below each its fields
// with View set; a tick is the definition's Active flag. The page edits Active only.
//
// A mouse click on a check box sets every item below it to the new tick; a field's click makes
// its category follow at once (ticked unless all its fields are clear, and the category's
// Active flag with it, which Cancel does not undo). Every click marks the page modified. Ticks
// changed with the keyboard are not propagated. OK and Apply write every item's tick, then ask
// for the metadata tree and the template window to be rebuilt (QNSettingsSheet::Hooks).
class QNFieldsSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int LabelId = 20342;
    static constexpr int TreeId = 10800;

    QNFieldsSettingsPage();
    ~QNFieldsSettingsPage() override;

    void OnOK() override;

    // The tree (null before the page was created).
    QTreeWidget* Tree() const;
    // The definition an item stands for (null for the root).
    static QN::FieldDefinition* Definition(const QTreeWidgetItem* item);

protected:
    void OnInitDialog() override;

private:
    void BuildTree();
    void OnTreeClick();
    void OnItemChanged(QTreeWidgetItem* item);
    void SetSubtree(QTreeWidgetItem* item, bool ticked);
    // Writes the ticks into the Active flags; true when a flag changed.
    bool WriteSubtree(QTreeWidgetItem* item);

    class CheckTree;
    CheckTree* m_tree = nullptr;
    bool m_updating = false;
};

#endif
