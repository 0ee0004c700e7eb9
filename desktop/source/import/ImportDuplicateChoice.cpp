/*
 * Shows the duplicate policy as a labelled combo box whose entry index is the policy number
 * itself.
 */
#include "import/ImportDuplicateChoice.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "xml/XercesLabelFile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

ImportDuplicateChoice::ImportDuplicateChoice(QWidget* parent) : QWidget(parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(LabelText(labels.GetLabel("UIDialogImportDuplicateChoice")), this);
    m_combo = new QComboBox(this);
    ControlId::Set(m_combo, ComboId);
    // The order must match the Policy values: Ask 0, Skip 1, Import 2.
    m_combo->addItem(LabelText(labels.GetLabel("UIDialogImportDuplicateAsk")));
    m_combo->addItem(LabelText(labels.GetLabel("UIDialogImportDuplicateSkipAll")));
    m_combo->addItem(LabelText(labels.GetLabel("UIDialogImportDuplicateImportAll")));
    label->setBuddy(m_combo);
    layout->addWidget(label);
    layout->addWidget(m_combo, 1);
    // Connected after filling, because adding the first entry moves the index from -1 to 0 and
    // would emit PolicyChanged.
    connect(m_combo, &QComboBox::currentIndexChanged, this, &ImportDuplicateChoice::PolicyChanged);
}

int ImportDuplicateChoice::GetPolicy() const { return m_combo->currentIndex(); }

void ImportDuplicateChoice::SetPolicy(int policy)
{
    // A number outside 0 to 2 leaves the current choice unchanged.
    if (policy >= 0 && policy < m_combo->count())
        m_combo->setCurrentIndex(policy);
}
