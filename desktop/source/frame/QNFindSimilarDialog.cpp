/*
 * Asks which pictures to compare and how close they must be, and returns both as a Choice. Callers
 * go through Ask, which either shows the modal dialog or, when a handler is installed with
 * SetHandler, lets that function answer and makes no widget at all. The handler sits in one
 * process-wide slot that stays in force until it is replaced.
 */
#include "frame/QNFindSimilarDialog.h"

#include "text/LabelFormatter.h"
#include "xml/XercesLabelFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

QNFindSimilarDialog::Handler& CurrentHandler()
{
    static QNFindSimilarDialog::Handler handler;
    return handler;
}

} // namespace

QNFindSimilarDialog::QNFindSimilarDialog(QWidget* parent, bool hasSelection) : QDialog(parent)
{
    setWindowTitle(Label("UIDialogFindSimilarTitle"));
    auto* layout = new QVBoxLayout(this);
    m_selection = new QRadioButton(Label("UIDialogFindSimilarSelection"), this);
    m_all = new QRadioButton(Label("UIDialogFindSimilarAll"), this);
    // Without a selection this button is disabled and the other one checked, so the dialog cannot
    // return selectionOnly for nothing.
    m_selection->setEnabled(hasSelection);
    (hasSelection ? m_selection : m_all)->setChecked(true);
    layout->addWidget(m_selection);
    layout->addWidget(m_all);
    auto* form = new QFormLayout;
    m_closeness = new QComboBox(this);
    // The order of the items is their meaning: the index becomes choice.closeness, which
    // QNFindSimilarCommand::Run casts to SimilarPictureGroups::Closeness.
    m_closeness->addItem(Label("UIDialogFindSimilarExact"));
    m_closeness->addItem(Label("UIDialogFindSimilarClose"));
    m_closeness->addItem(Label("UIDialogFindSimilarLoose"));
    m_closeness->setCurrentIndex(1);
    form->addRow(Label("UIDialogFindSimilarCloseness"), m_closeness);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QNFindSimilarDialog::Choice QNFindSimilarDialog::GetChoice() const
{
    Choice choice;
    // One button is enough to read, as radio buttons with the same parent exclude each other.
    choice.selectionOnly = m_selection->isChecked();
    choice.closeness = m_closeness->currentIndex();
    return choice;
}

bool QNFindSimilarDialog::Ask(QWidget* parent, bool hasSelection, Choice& choice)
{
    if (CurrentHandler())
        return CurrentHandler()(hasSelection, choice);
    QNFindSimilarDialog dialog(parent, hasSelection);
    // A cancelled dialog leaves the caller's choice untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.GetChoice();
    return true;
}

// Returns the previous handler so that the caller can put it back; an empty one brings the dialog
// back.
QNFindSimilarDialog::Handler QNFindSimilarDialog::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
