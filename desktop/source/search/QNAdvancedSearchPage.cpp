/*
 * Lets the user put together a search from rows of terms that must all match or of which any may.
 * OnInitDialog creates the controls, so the methods that use the rows test m_terms first.
 * BuildSearch turns the rows into a Search and ShowSearch fills them from one, while OnAdd and
 * OnRemove change their number. OrderTabs runs again whenever the term list replaces its controls.
 */
#include "search/QNAdvancedSearchPage.h"

#include "controls/QNPropertySheet.h"
#include "controls/QNTabOrder.h"

#include <QComboBox>

#include "xml/XercesLabelFile.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "search/QNSearchTermList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QNAdvancedSearchPage::QNAdvancedSearchPage(QWidget* parent)
    : QNSearchPage(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogAdvancedSearchCaption")),
                   parent)
{
}

void QNAdvancedSearchPage::OnInitDialog()
{
    setFont(QNAppFonts::AppDefaultFont());
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* label = new QLabel(LabelText(labels.GetLabel("UIDialogAdvancedSearchLabel")), this);
    m_matchAll = new QRadioButton(LabelText(labels.GetLabel("UIDialogAdvancedMatchAll")), this);
    m_matchAny = new QRadioButton(LabelText(labels.GetLabel("UIDialogAdvancedMatchAny")), this);
    m_remove = new QPushButton(LabelText(labels.GetLabel("UIDialogAdvancedRemoveTerm")), this);
    m_add = new QPushButton(LabelText(labels.GetLabel("UIDialogAdvancedAddTerm")), this);
    m_terms = new QNSearchTermList(this);
    ControlId::Set(label, 20350);
    ControlId::Set(m_matchAll, 10305);
    ControlId::Set(m_matchAny, 10304);
    ControlId::Set(m_add, 10306);
    ControlId::Set(m_remove, 10307);
    ControlId::Set(m_terms, 50000);
    // In a QDialog push buttons are auto-default, so Return in a row could press Add or Remove
    // instead of the dialog's own button.
    for (QPushButton* b : {m_add, m_remove})
        b->setAutoDefault(false);
    m_terms->setMinimumSize(488, 125);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_matchAll);
    radios->addWidget(m_matchAny);
    radios->addStretch(1);
    layout->addLayout(radios);
    layout->addWidget(m_terms, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_matchAll->setChecked(true);
    m_terms->AddRow(false);
    m_terms->AddRow(true);

    connect(m_terms, &QNSearchTermList::ControlsReplaced, this, &QNAdvancedSearchPage::OrderTabs);
    // The two starting rows were added before the connection was made, so the first order is set
    // by hand.
    OrderTabs();
    connect(m_add, &QPushButton::clicked, this, &QNAdvancedSearchPage::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &QNAdvancedSearchPage::OnRemove);
}

void QNAdvancedSearchPage::OnAdd()
{
    if (!m_terms)
        return;
    m_terms->AddRow(true);
    m_remove->setEnabled(true);
}

void QNAdvancedSearchPage::OnRemove()
{
    if (!m_terms)
        return;
    // A false result switches Remove off; OnAdd switches it on again.
    if (!m_terms->RemoveLastRow(true))
        m_remove->setEnabled(false);
}

bool QNAdvancedSearchPage::IsValid()
{
    return m_terms && m_terms->IsValid();
}

void QNAdvancedSearchPage::Clear()
{
    if (m_terms)
        m_terms->ResetRows();
}

Search QNAdvancedSearchPage::BuildSearch()
{
    Search search(Search::AdvancedSearch);
    if (!m_terms)
        return search;
    for (const SearchTerm& term : m_terms->GetTerms())
        search.AddTerm(term);
    // Match all is the fallback: only a checked match-any button turns it off.
    search.SetMatchAll(!m_matchAny->isChecked());
    return search;
}

void QNAdvancedSearchPage::ShowSearch(Search search)
{
    if (!m_terms)
        return;
    // Start again from the page's two empty rows.
    m_terms->ResetRows();
    const std::vector<SearchTerm> terms = search.GetTerms();
    for (std::size_t i = 0; i < terms.size(); ++i) {
        // The first two terms use the rows that are already there. Three terms call OnAdd once
        // here and once after the loop, which leaves a fourth, empty row for the next term.
        if (i >= 2)
            OnAdd();
        m_terms->ShowTerm(static_cast<int>(i), terms[i]);
    }
    if (terms.size() >= 2)
        OnAdd();
    m_matchAll->setChecked(search.GetMatchAll());
    // For a match-any search this call makes the switch: Qt does not let the checked button of an
    // exclusive group be unchecked directly, only by checking another.
    m_matchAny->setChecked(!search.GetMatchAll());
}

QWidget* QNAdvancedSearchPage::InitialFocus()
{
    return m_terms && m_terms->RowCount() > 0 ? m_terms->CategoryCombo(0) : nullptr;
}

void QNAdvancedSearchPage::OrderTabs()
{
    if (!m_terms)
        return;
    // Built anew each time, because the widgets of the rows may have been replaced since the last
    // call.
    std::vector<QWidget*> chain = {m_matchAll, m_matchAny};
    const std::vector<QWidget*> rows = m_terms->TabWidgets();
    chain.insert(chain.end(), rows.begin(), rows.end());
    chain.push_back(m_add);
    chain.push_back(m_remove);
    QNTabOrder::Chain(chain);
    // The sheet orders its tabs after the page has; in any other window the cast gives null and
    // the page's chain stands alone.
    if (auto* sheet = qobject_cast<QNPropertySheet*>(window()))
        sheet->OrderTabs();
}
