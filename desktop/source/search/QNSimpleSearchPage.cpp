/*
 * Turns words typed into an editable combo box into a search and shows a search's words again.
 * OnInitDialog creates the controls; until it has run m_words is null, which the methods that read
 * or write the text test for. BuildSearch cuts the text at blanks and ShowSearch joins the words
 * with blanks, so a search can pass through the page both ways.
 */
#include "search/QNSimpleSearchPage.h"

#include "model/definitions/FieldDefinition.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

QNSimpleSearchPage::QNSimpleSearchPage(QWidget* parent)
    : QNSearchPage(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSimpleSearchCaption")),
                   parent)
{
}

void QNSimpleSearchPage::OnInitDialog()
{
    setFont(QNAppFonts::AppDefaultFont());
    m_label = new QLabel(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSimpleSearchSearchFor")), this);
    m_words = new QComboBox(this);
    m_words->setEditable(true);
    // Enter in the edit field would otherwise add the typed text to the drop-down list.
    m_words->setInsertPolicy(QComboBox::NoInsert);
    ControlId::Set(m_label, 20345);
    ControlId::Set(m_words, 10300);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_words);
    layout->addStretch(1);
}

bool QNSimpleSearchPage::IsValid()
{
    return m_words && !m_words->currentText().isEmpty();
}

void QNSimpleSearchPage::Clear()
{
    if (!m_words)
        return;
    // The index goes first because changing it can rewrite the edit text, which the next line then
    // empties.
    m_words->setCurrentIndex(-1);
    m_words->setEditText(QString());
}

Search QNSimpleSearchPage::BuildSearch()
{
    Search search(Search::SimpleSearch);
    search.SetMatchAll(false);
    const std::string text = m_words ? m_words->currentText().toStdString() : std::string();
    // Words are separated by the blank alone; runs of blanks give no empty words.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        // For "ab  cd" the words are at 0 to 2 and 4 to 6; the second blank gives end == start ==
        // 3 and is passed over.
        if (end > start)
            XercesSearchFile::AddSimpleSearchWord(&search, text.substr(start, end - start));
        start = end + 1;
    }
    return search;
}

void QNSimpleSearchPage::ShowSearch(Search search)
{
    if (!m_words)
        return;
    std::string words;
    bool first = true;
    for (const SearchTerm& term : search.GetTerms()) {
        // Reading the terms of one field alone brings a word back once even if the search holds it
        // under several fields.
        if (term.GetField() && term.GetField()->GetLabel() == "MetadataPersonTitle") {
            if (!first)
                words += ' ';
            words += term.GetStringValue();
            first = false;
        }
    }
    m_words->setEditText(QString::fromStdString(words));
}

QWidget* QNSimpleSearchPage::InitialFocus() { return m_words; }
