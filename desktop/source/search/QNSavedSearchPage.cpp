/*
 * Offers the names of the stored searches and turns the selected one back into the Search kept in
 * the saved-search file. The list is filled when the controls are created; until then IsValid and
 * BuildSearch treat the missing list as no choice.
 */
#include "search/QNSavedSearchPage.h"

#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "search/SavedSearchNames.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

QNSavedSearchPage::QNSavedSearchPage(QWidget* parent)
    : QNSearchPage(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSavedSearchCaption")),
                   parent)
{
}

void QNSavedSearchPage::OnInitDialog()
{
    setFont(QNAppFonts::AppDefaultFont());
    auto* label = new QLabel(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSavedSearchLabel")), this);
    m_names = new QListWidget(this);
    m_names->setSelectionMode(QAbstractItemView::SingleSelection);
    ControlId::Set(label, 20349);
    ControlId::Set(m_names, 10303);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_names, 1);

    // Sorted once here: the list only loses names afterwards.
    m_names->addItems(SavedSearchNames());
}

bool QNSavedSearchPage::IsValid()
{
    if (!m_names)
        return false;
    QListWidgetItem* item = m_names->currentItem();
    // An item can stay current after it has been deselected, so both states are checked.
    return item && item->isSelected() && !item->text().isEmpty();
}

Search QNSavedSearchPage::BuildSearch()
{
    Search search;
    QListWidgetItem* item = m_names ? m_names->currentItem() : nullptr;
    if (!item || !item->isSelected())
        return search;
    // Reads into a separate object, so that a name no longer found returns the untouched default
    // search.
    Search stored;
    if (XercesSearchFile::Instance().GetSearch(&stored, item->text().toStdString()))
        return stored;
    return search;
}

void QNSavedSearchPage::Clear() {}

QWidget* QNSavedSearchPage::InitialFocus() { return m_names; }
