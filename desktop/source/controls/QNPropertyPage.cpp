/*
 * Supplies a page's default hooks, which do nothing and allow leaving, along with its one-time
 * creation and the modified mark it passes on to its sheet.
 */
#include "controls/QNPropertyPage.h"

#include "controls/QNPropertySheet.h"

QNPropertyPage::QNPropertyPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
}

QNPropertyPage::~QNPropertyPage() = default;

void QNPropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    // Null until AddPage has taken the page in.
    if (m_sheet)
        m_sheet->PageModifiedChanged();
}

void QNPropertyPage::Create()
{
    if (m_created)
        return;
    // Set before the hook, so a nested Create does nothing and a hook that throws is not run
    // again.
    m_created = true;
    OnInitDialog();
}

void QNPropertyPage::OnSetActive() {}

QWidget* QNPropertyPage::InitialFocus() { return nullptr; }

bool QNPropertyPage::OnKillActive() { return true; }

void QNPropertyPage::OnOK() {}

void QNPropertyPage::OnCancel() {}

void QNPropertyPage::OnDestroy() {}

void QNPropertyPage::OnInitDialog() {}
