/*
 * Gives a wizard page its id and title, and gives the pages of a wizard one common minimum size.
 */
#include "controls/QNWizardPage.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"

#include <algorithm>

QNWizardPage::QNWizardPage(int templateId, const std::string& titleKey, QWidget* parent)
    : QWizardPage(parent),
      m_templateId(templateId),
      m_title(LabelText(XercesLabelFile::Instance().GetLabel(titleKey)))
{
    ControlId::Set(this, templateId);
    setTitle(m_title);
}

QNWizardPage::~QNWizardPage() = default;

void QNWizardPage::FitWizardToPages(QWizard* wizard)
{
    if (!wizard)
        return;
    QSize largest(0, 0);
    const QList<int> ids = wizard->pageIds();
    for (int id : ids) {
        QWizardPage* page = wizard->page(id);
        // Style and fonts must be applied first, or the hints would measure the unstyled page.
        page->ensurePolished();
        largest = largest.expandedTo(page->sizeHint().expandedTo(page->minimumSizeHint()));
    }
    // The wrapped texts take their height at the width that all pages share.
    for (int id : ids) {
        QWizardPage* page = wizard->page(id);
        // This needs the final width, hence a second pass: a text that wraps to three lines at 300
        // may need two at 400.
        if (page->hasHeightForWidth())
            largest.setHeight(std::max(largest.height(), page->heightForWidth(largest.width())));
    }
    // A page that already had a larger minimum keeps it.
    for (int id : ids)
        wizard->page(id)->setMinimumSize(largest.expandedTo(wizard->page(id)->minimumSize()));
}
