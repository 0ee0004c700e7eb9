/*
 * Makes a set of radio buttons act as one integer setting. A click rearranges the check marks,
 * then Clicked looks up the value and hands it to m_store; Show changes the marks without calling
 * m_store.
 */
#include "export/QNExportRadioGroup.h"

#include <QRadioButton>

void QNExportRadioGroup::Add(QRadioButton* button, int value)
{
    // The group decides which button is checked, not the buttons' common parent.
    button->setAutoExclusive(false);
    m_buttons.emplace_back(button, value);
    // The lambda keeps the address of this group, so the group must not be moved or destroyed
    // while its buttons can still be clicked.
    QObject::connect(button, &QRadioButton::clicked, button, [this, button] {
        // Without auto-exclusivity a click on a checked button unchecks it; this loop checks it
        // again, so a click cannot leave the group empty.
        for (auto& entry : m_buttons)
            entry.first->setChecked(entry.first == button);
        Clicked();
    });
}

void QNExportRadioGroup::Show(int value)
{
    for (auto& entry : m_buttons)
        entry.first->setChecked(false);
    // If two buttons were added with the same value, only the first is checked.
    for (auto& entry : m_buttons)
        if (entry.second == value) {
            entry.first->setChecked(true);
            break;
        }
}

bool QNExportRadioGroup::Checked(int& value) const
{
    for (const auto& entry : m_buttons)
        if (entry.first->isChecked()) {
            value = entry.second;
            return true;
        }
    return false;
}

void QNExportRadioGroup::Clicked()
{
    int value = 0;
    if (Checked(value) && m_store)
        m_store(value);
}
