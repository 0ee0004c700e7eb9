/*
 * Puts messages and questions to the user and hands back the button chosen. The helpers for
 * information, warnings, errors and questions each fill in a Request and pass it to Show, which
 * completes it and gives it to an installed handler or, without one, to a modal QMessageBox. Show
 * then replaces an answer that was not on offer, so callers can rely on getting one of their
 * buttons when Cancel, No or OK is among them. The two report functions turn a caught failure into
 * an error message and swallow what goes wrong on the way. The handler is state shared by the
 * whole program.
 */
#include "controls/QNPrompt.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"

#include <QAbstractButton>
#include <QGuiApplication>

#include <exception>

namespace {

QNPrompt::Handler& CurrentHandler()
{
    // Built on first use, so it is ready even for a call during static initialisation. Empty means
    // that real boxes are shown.
    static QNPrompt::Handler handler;
    return handler;
}

// The answer that stands for dismissing the box, mildest first: Yes, No and Cancel give Cancel,
// Yes and No give No, a lone OK gives OK.
QMessageBox::StandardButton EscapeAnswer(QMessageBox::StandardButtons buttons)
{
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

QString ErrorCaption()
{
    // The label file may itself be what failed, so the caption falls back to a fixed word and the
    // report still appears.
    try {
        const std::string caption = XercesLabelFile::Instance().GetLabel("UIDialogError");
        return QString::fromStdString(caption);
    } catch (...) {
        return QStringLiteral("Error");
    }
}

// Yes, No, OK and Cancel in the label file's words rather than Qt's own.
void LabelButtons(QMessageBox& box)
{
    const struct {
        QMessageBox::StandardButton which;
        const char* key;
    } buttons[] = {{QMessageBox::Yes, "UIDialogYes"},
                   {QMessageBox::No, "UIDialogNo"},
                   {QMessageBox::Ok, "UIDialogOK"},
                   {QMessageBox::Cancel, "UIDialogCancel"}};
    try {
        XercesLabelFile& labels = XercesLabelFile::Instance();
        // The box returns null for a button it does not have, so a label is looked up just for
        // those present.
        for (const auto& b : buttons)
            if (QAbstractButton* button = box.button(b.which))
                button->setText(QString::fromStdString(labels.GetLabel(b.key)));
    } catch (...) {
        // No label file (a start-up failure): Qt's words will do.
    }
}

} // namespace

QMessageBox::StandardButton QNPrompt::Show(const Request& request)
{
    // Defaults go into a copy, and before the branch, so a handler sees the same completed request
    // a box would.
    Request r = request;
    if (r.caption.isEmpty())
        r.caption = QGuiApplication::applicationDisplayName();
    if (r.buttons == QMessageBox::NoButton)
        r.buttons = QMessageBox::Ok;

    QMessageBox::StandardButton answer;
    if (CurrentHandler()) {
        answer = CurrentHandler()(r);
    } else {
        QMessageBox box(r.icon, r.caption, r.text, r.buttons, r.parent);
        LabelButtons(box);
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        answer = static_cast<QMessageBox::StandardButton>(box.exec());
    }
    // A handler that returns NoButton for a Yes/No question is taken as No, and one that returns
    // Yes to an OK box as OK.
    if (!(r.buttons & answer) || answer == QMessageBox::NoButton)
        answer = EscapeAnswer(r.buttons);
    return answer;
}

void QNPrompt::Information(QWidget* parent, const QString& text, const QString& caption)
{
    Show({parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok});
}

void QNPrompt::Warning(QWidget* parent, const QString& text, const QString& caption)
{
    Show({parent, QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok});
}

void QNPrompt::Error(QWidget* parent, const QString& text, const QString& caption)
{
    Show({parent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok});
}

// Dismissing the question counts as No and gives false.
bool QNPrompt::AskYesNo(QWidget* parent, const QString& text, const QString& caption,
                        QMessageBox::Icon icon)
{
    return Show({parent, icon, caption, text, QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::Yes}) == QMessageBox::Yes;
}

QMessageBox::StandardButton QNPrompt::AskYesNoCancel(QWidget* parent, const QString& text,
                                                     const QString& caption)
{
    return Show({parent, QMessageBox::Question, caption, text,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes});
}

void QNPrompt::ReportException(QWidget* parent, const QN::QNException& e)
{
    try {
        QString text = QString::fromStdString(e.GetMessage());
        // Which file and why, where the failure knows it.
        const std::string detail = e.GetDetail();
        if (!detail.empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(detail);
        text += QStringLiteral("\n\n(%1, line %2, code %3)")
                    .arg(QString::fromStdString(e.GetSourceFile()))
                    .arg(e.GetLine())
                    .arg(e.GetCode());
        Error(parent, text, ErrorCaption());
    } catch (...) {
        // A report must never raise a second failure out of a handler.
    }
}

void QNPrompt::ReportUnexpected(QWidget* parent, const char* what)
{
    try {
        QString text = QStringLiteral("Unknown exception!");
        // A null or empty text leaves just the fixed sentence.
        if (what && *what)
            text += QStringLiteral("\n\n") + QString::fromLocal8Bit(what);
        Error(parent, text, ErrorCaption());
    } catch (...) {
    }
}

QNPrompt::Handler QNPrompt::SetHandler(Handler handler)
{
    // The old handler goes back to the caller, who can install it again afterwards; setting an
    // empty one brings back real boxes.
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
