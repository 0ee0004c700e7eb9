#include "controls/QNWizardPage.h"

#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/LabelFormatter.h"

QNWizardPage::QNWizardPage(int templateId, const std::string& titleKey, QWidget* parent)
    : QWizardPage(parent),
      m_templateId(templateId),
      m_title(LabelText(XercesLabelFile::Instance().GetLabel(titleKey)))
{
    ControlId::Set(this, templateId);
    setTitle(m_title);
}

QNWizardPage::~QNWizardPage() = default;
