#ifndef QN_UI_QNEXPORTRADIOGROUP_H
#define QN_UI_QNEXPORTRADIOGROUP_H

#include <functional>
#include <utility>
#include <vector>

class QRadioButton;

// The radio buttons of one setting of an export page, each standing for a value. A click on
// any of them stores the value of the first checked button in the order they were added
// (nothing when none is checked); Show checks the button of a value and unchecks the others
// (none is checked for a value outside the group).
class QNExportRadioGroup {
public:
    using Store = std::function<void(int value)>;

    explicit QNExportRadioGroup(Store store) : m_store(std::move(store)) {}

    // The button becomes part of the group (the group does not own it).
    void Add(QRadioButton* button, int value);
    void Show(int value);
    // The value of the first checked button; false when none is checked.
    bool Checked(int& value) const;

private:
    void Clicked();

    Store m_store;
    std::vector<std::pair<QRadioButton*, int>> m_buttons;
};

#endif
