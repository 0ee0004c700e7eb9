/*
 * Asks for one line of text, in a modal dialog or through an installed handler that answers in its
 * place. Ask chooses between them at each call. The dialog's result starts as the initial text,
 * and accept replaces it with the edit's text.
 */
#include "import/QNNameDialog.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/QNAppFonts.h"
#include "text/TextConversion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QNNameDialog::Handler& HandlerSlot()
{
    // A static inside the function is made at first use, so SetHandler may be called at any time.
    static QNNameDialog::Handler handler;
    return handler;
}

} // namespace

QNNameDialog::QNNameDialog(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& initial)
    : QDialog(parent), m_caption(caption), m_promptText(prompt), m_initial(initial), m_result(initial)
{
    const QFont font = QNAppFonts::AppDefaultFont();
    setWindowTitle(m_caption);
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(m_promptText, this);
    m_prompt->setWordWrap(true);
    ControlId::Set(m_prompt, PromptId);
    layout->addWidget(m_prompt);
    m_edit = new QLineEdit(m_initial, this);
    ControlId::Set(m_edit, EditId);
    layout->addWidget(m_edit);

    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ToWideString(labels.GetLabel("UIDialogOK")), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(ToWideString(labels.GetLabel("UIDialogCancel")), QDialogButtonBox::RejectRole);
    ControlId::Set(ok, 1);
    ControlId::Set(cancel, 2);
    ok->setDefault(true);
    // OK goes to the override below, which stores the text; Cancel goes to QDialog's reject and
    // leaves m_result alone.
    connect(buttons, &QDialogButtonBox::accepted, this, &QNNameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QNNameDialog::reject);
    layout->addWidget(buttons);
    for (QWidget* w : {static_cast<QWidget*>(m_prompt), static_cast<QWidget*>(m_edit),
                       static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        w->setFont(font);
    // The suggestion starts selected, so that typing replaces it whole.
    m_edit->selectAll();
    m_edit->setFocus();
}

void QNNameDialog::accept()
{
    // Stored before the base call ends exec, as Ask reads it right afterwards.
    m_result = m_edit->text();
    QDialog::accept();
}

QNNameDialog::Handler QNNameDialog::SetHandler(Handler handler)
{
    // The earlier handler goes back to the caller, who can install it again; an empty handler
    // brings the dialog back.
    Handler previous = std::move(HandlerSlot());
    HandlerSlot() = std::move(handler);
    return previous;
}

bool QNNameDialog::Ask(QWidget* parent, const QString& caption, const QString& prompt,
                       const QString& initial, QString& name)
{
    if (HandlerSlot())
        return HandlerSlot()(parent, caption, prompt, initial, name);
    QNNameDialog dialog(parent, caption, prompt, initial);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // After Cancel the caller's name stays as it was.
    if (ok)
        name = dialog.GetName();
    return ok;
}
