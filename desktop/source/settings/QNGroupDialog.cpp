/*
 * Shows a one-line editor for a group name and lets OK through only for a name that passes
 * Validate. Both constructors end in Build, which reads m_editMode and m_name, so these must be
 * set before it runs. The result reaches the caller through m_name, which changes only when
 * validation succeeds; after Cancel it still holds what it held before.
 */
#include "settings/QNGroupDialog.h"

#include "model/records/Group.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "system/QNPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

QNGroupDialog::QNGroupDialog(QWidget* parent) : QDialog(parent) { Build(); }

// A null group still gives edit mode, with an empty name; Validate then has no own name to exempt.
QNGroupDialog::QNGroupDialog(Group* group, QWidget* parent)
    : QDialog(parent), m_editMode(true), m_group(group),
      m_name(group ? QString::fromStdString(group->GetName()) : QString())
{
    Build();
}

QNGroupDialog::~QNGroupDialog() = default;

void QNGroupDialog::Build()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setFont(QNAppFonts::AppDefaultFont());
    setWindowTitle(m_editMode ? LabelText(labels.GetLabel("UIDialogGroupEdit"))
                              : LabelText(labels.GetLabel("UIDialogGroupAdd")));

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(LabelText(labels.GetLabel("UIDialogGroupName")), this);
    ControlId::Set(label, LabelId);
    m_nameEdit = new QLineEdit(m_name, this);
    ControlId::Set(m_nameEdit, NameEditId);
    label->setBuddy(m_nameEdit);
    layout->addWidget(label);
    layout->addWidget(m_nameEdit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(LabelText(labels.GetLabel("UIDialogOK")), this);
    auto* cancel = new QPushButton(LabelText(labels.GetLabel("UIDialogCancel")), this);
    ControlId::Set(ok, OkId);
    ControlId::Set(cancel, CancelId);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QNGroupDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QNGroupDialog::reject);
    m_nameEdit->setFocus();
}

bool QNGroupDialog::Validate()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QString typed = m_nameEdit->text();
    // Trimming serves this test only: three blanks are refused, while "Birds " passes and is kept
    // with its trailing blank.
    if (typed.trimmed().isEmpty()) {
        QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogInvalidGroupName")));
        return false;
    }
    // An edit that keeps the group's name clashes with nothing new (a stored catalogue may
    // hold two groups of one name).
    const bool ownName = m_editMode && m_group && QString::fromStdString(m_group->GetName()) == typed;
    Group* existing = ownName ? nullptr : ImageManager::Instance().GetGroupByName(typed.toStdString());
    // In add mode any group found is a clash; in edit mode the edited group itself is not.
    if (existing && !(m_editMode && existing == m_group)) {
        QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogGroupExists")),
                        LabelText(labels.GetLabel("UIDialogError")));
        return false;
    }
    m_name = typed;
    return true;
}

void QNGroupDialog::accept()
{
    // Stays false when Validate throws, so a failed lookup is reported and the dialog remains open
    // with the typed text. Catching here also keeps exceptions from leaving a slot that Qt calls.
    bool ok = false;
    try {
        ok = Validate();
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    }
    if (ok)
        QDialog::accept();
}
