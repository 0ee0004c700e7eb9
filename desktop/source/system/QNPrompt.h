#ifndef QN_UI_QNPROMPT_H
#define QN_UI_QNPROMPT_H

#include "system/QNScopedHandler.h"

#include <QMessageBox>
#include <QString>

#include <functional>

namespace QN {
class QNException;
}

class QWidget;

// The one road to a message box. Every window asks its questions and shows its errors through
// here, so that tests can answer them without a person at the screen.
//
// Use:
//     XercesLabelFile& labels = XercesLabelFile::Instance();
//     QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogRecoverDatabaseFailed")));
//     if (QNPrompt::AskYesNo(this, LabelText(labels.GetLabel("UIDialogRecoverDatabase"))))
//         Recover();
//     QMessageBox::StandardButton b = QNPrompt::Show({this, QMessageBox::Question, caption, text,
//         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel});
//     catch (const QNException& e) { QNPrompt::ReportException(this, e); }
//
// An empty caption gives the title of the dialog the box comes over (its task), else the
// program's name (label "UITitleSprig"; the application's name before labels are loaded);
// mnemonic marks of a menu label used as caption are dropped.
//
// Tests install a handler that sees every request and gives the answer instead of the box:
//     QNPrompt::ScopedHandler answer([&](const QNPrompt::Request& r) {
//         seen.push_back(r.text);
//         return QMessageBox::Yes;
//     });
// The handler must return one of the request's buttons; another answer is taken as the
// request's escape answer (see Show). Handlers run on the user-interface thread only.
class QNPrompt {
public:
    struct Request {
        QWidget* parent = nullptr;
        QMessageBox::Icon icon = QMessageBox::Information;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        // NoButton: the platform's choice (the first button).
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    using Handler = std::function<QMessageBox::StandardButton(const Request&)>;

    // Shows the box (or asks the handler) and returns the button pressed. A box closed without
    // a button (Esc, close box) answers Cancel, No or Ok, whichever of those the request has.
    static QMessageBox::StandardButton Show(const Request& request);

    static void Information(QWidget* parent, const QString& text, const QString& caption = {});
    static void Warning(QWidget* parent, const QString& text, const QString& caption = {});
    static void Error(QWidget* parent, const QString& text, const QString& caption = {});
    // Yes and No buttons; true on Yes.
    static bool AskYesNo(QWidget* parent, const QString& text, const QString& caption = {},
                         QMessageBox::Icon icon = QMessageBox::Question);
    // Yes, No and Cancel; returns the button.
    static QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text,
                                                      const QString& caption = {});

    // The catch-all report of every event handler: an error box with the exception's message
    // and where it came from, captioned with the label "UIDialogError" (the plain word
    // "Error" when the labels cannot be read). Never throws.
    static void ReportException(QWidget* parent, const QN::QNException& e);
    // The same for failures outside the QNException family (std::exception and unknown).
    static void ReportUnexpected(QWidget* parent, const char* what = nullptr);

    // A text of more than maxLines lines (counting the wrapping of long lines at wrapChars
    // characters) is split so that a box fits the screen: shown gets its first lines and a
    // note that the rest is under "Show details" (and the last paragraph, the question, when it
    // is short), details the whole text. A text that fits
    // leaves details empty and shown equal to it. The real boxes do this with the lines that
    // half the screen's available height holds.
    static void SplitLongText(const QString& text, int maxLines, int wrapChars, QString& shown, QString& details);

    // The caption of a box made from a label that may carry mnemonic marks (every caption
    // passes through it).
    static QString CaptionText(const QString& label);

    // Installs a handler (an empty one brings the real boxes back); returns the previous one.
    static Handler SetHandler(Handler handler);

    // Installs a handler for its own lifetime and restores the previous one afterwards.
    using ScopedHandler = QNScopedHandler<QNPrompt>;
};

#endif
