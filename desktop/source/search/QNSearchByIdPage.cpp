/*
 * Builds a search for a range of ids from two edits, either of which may stay empty. ReadBounds is
 * the common gate: it checks and converts both texts, with 0 standing for no bound. IsValid adds
 * the rules about the pair, and BuildSearch turns the accepted bounds into terms. ShowSearch goes
 * the other way and fills the edits from such terms.
 */
#include "search/QNSearchByIdPage.h"

#include "model/values/NumberText.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <climits>
#include <regex>

QNSearchByIdPage::QNSearchByIdPage(QWidget* parent)
    : QNSearchPage(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSearchByIdCaption")),
                   parent)
{
}

void QNSearchByIdPage::OnInitDialog()
{
    setFont(QNAppFonts::AppDefaultFont());
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* label = new QLabel(LabelText(labels.GetLabel("UIDialogSearchByIdLabel")), this);
    auto* fromLabel = new QLabel(LabelText(labels.GetLabel("UIDialogSearchByIdFrom")), this);
    auto* toLabel = new QLabel(LabelText(labels.GetLabel("UIDialogSearchByIdTo")), this);
    fromLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    toLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_from = new QLineEdit(this);
    m_to = new QLineEdit(this);
    ControlId::Set(label, 20346);
    ControlId::Set(fromLabel, 20347);
    ControlId::Set(toLabel, 20348);
    ControlId::Set(m_from, 10301);
    ControlId::Set(m_to, 10302);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0, 1, 5);
    layout->addWidget(fromLabel, 1, 0);
    layout->addWidget(m_from, 1, 1);
    layout->addWidget(toLabel, 1, 2);
    layout->addWidget(m_to, 1, 3);
    // The empty column 4 and row 2 take up the spare space, so the edits stay together at the top
    // left.
    layout->setColumnStretch(4, 1);
    layout->setRowStretch(2, 1);
}

bool QNSearchByIdPage::MatchesIdPattern(const std::string& text, int n)
{
    // With n = 10 the pattern takes an empty text or a first digit 1 to 9 followed by up to nine
    // more: "42" passes, "0" and "042" do not.
    const std::regex pattern("^$|^[1-9][0-9]{0," + QN::IntToText(n - 1) + "}$");
    return std::regex_match(text, pattern);
}

bool QNSearchByIdPage::ReadBounds(int* from, int* to) const
{
    if (!m_from || !m_to)
        return false;
    const std::string texts[2] = {m_from->text().toStdString(), m_to->text().toStdString()};
    int values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (!MatchesIdPattern(texts[i], 10))
            return false;
        // The value stays 0, which cannot be mistaken for an entered id because the pattern
        // refuses "0".
        if (texts[i].empty())
            continue;
        // Ten digits pass the pattern but may exceed what an id term holds.
        const long value = QN::StringToLong(texts[i]);
        if (value > INT_MAX)
            return false;
        values[i] = static_cast<int>(value);
    }
    *from = values[0];
    *to = values[1];
    // The outputs are written only when both texts pass; on failure the caller's values are
    // untouched.
    return true;
}

bool QNSearchByIdPage::IsValid()
{
    int from = 0, to = 0;
    if (!ReadBounds(&from, &to))
        return false;
    if (from == 0 && to == 0)
        return false;
    // The order matters only when both bounds are given: 5 to 5 is accepted, 9 to 5 is not, and 9
    // with an empty upper edit is.
    if (from != 0 && to != 0 && to < from)
        return false;
    return true;
}

Search QNSearchByIdPage::BuildSearch()
{
    Search search(Search::SearchById);
    int from = 0, to = 0;
    if (IsValid() && ReadBounds(&from, &to)) {
        // A missing bound changes from 0 to -1 here: 5 with an empty upper edit is passed on as 5
        // and -1.
        XercesSearchFile::AddIdRangeTerms(&search, from != 0 ? from : -1, to != 0 ? to : -1);
        search.SetMatchAll(true);
    }
    return search;
}

void QNSearchByIdPage::ShowSearch(Search search)
{
    if (!m_from || !m_to)
        return;
    // The condition of a term picks its edit, so the order of the terms does not matter.
    for (const SearchTerm& term : search.GetTerms()) {
        if (term.GetIntValue() <= 0)
            continue;
        const QString text = QString::fromStdString(QN::IntToText(term.GetIntValue()));
        if (term.GetCondition() == SearchTerm::IsMoreThanOrEqualTo)
            m_from->setText(text);
        else if (term.GetCondition() == SearchTerm::IsLessThanOrEqualTo)
            m_to->setText(text);
    }
}

void QNSearchByIdPage::Clear()
{
    if (!m_from || !m_to)
        return;
    m_from->clear();
    m_to->clear();
}

QWidget* QNSearchByIdPage::InitialFocus() { return m_from; }
