#include "system/QNPrompt.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include <exception>

namespace {

QNPrompt::Handler& CurrentHandler()
{
    static QNPrompt::Handler handler;
    return handler;
}

QMessageBox::StandardButton EscapeAnswer(QMessageBox::StandardButtons buttons)
{
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

// A box without a caption of its own: the task of the dialog it comes over (its title), else
// the program's name (over a main window too, whose title says more than the box's task).
QString DefaultCaption(const QWidget* parent)
{
    if (const QWidget* window = parent ? parent->window() : nullptr)
        if (!qobject_cast<const QMainWindow*>(window) && !window->windowTitle().isEmpty())
            return window->windowTitle();
    try {
        const std::string name = XercesLabelFile::Instance().GetLabel("UITitleSprig");
        if (!name.empty() && name != "UITitleSprig")
            return QString::fromStdString(name);
    } catch (...) {
        // No label file yet: the application's own name.
    }
    return QGuiApplication::applicationDisplayName();
}

QString ErrorCaption()
{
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
        for (const auto& b : buttons)
            if (QAbstractButton* button = box.button(b.which))
                button->setText(QString::fromStdString(labels.GetLabel(b.key)));
    } catch (...) {
        // No label file (a start-up failure): Qt's words will do.
    }
}

QString LabelOr(const char* key, const char* fallback)
{
    try {
        return QString::fromStdString(XercesLabelFile::Instance().GetLabel(key));
    } catch (...) {
        return QString::fromLatin1(fallback);
    }
}

// The text of a box that fits the screen of its parent (or the primary screen): at most the
// lines that half the available height holds, the rest under "Show details".
void FitToScreen(QMessageBox& box, const QString& text, QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QFontMetrics metrics(box.font());
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int maxLines = std::max(4, available.height() / 2 / lineHeight);
    // A message box wraps its text at about a third of the screen's width.
    const int wrapChars = std::max(20, available.width() / 3 / std::max(1, metrics.averageCharWidth()));
    QString shown, details;
    QNPrompt::SplitLongText(text, maxLines, wrapChars, shown, details);
    box.setText(shown);
    if (!details.isEmpty())
        box.setDetailedText(details);
}

} // namespace

QString QNPrompt::CaptionText(const QString& label)
{
    // A menu label's mnemonic marks ("&Product updates") mean nothing in a title bar: a mark
    // before a letter or digit goes, "&&" becomes "&".
    QString caption;
    caption.reserve(label.size());
    for (int i = 0; i < label.size(); ++i) {
        const QChar c = label[i];
        if (c == QLatin1Char('&') && i + 1 < label.size()) {
            const QChar next = label[i + 1];
            if (next == QLatin1Char('&')) {
                caption += c;
                ++i;
                continue;
            }
            if (next.isLetterOrNumber())
                continue;
        }
        caption += c;
    }
    return caption;
}

void QNPrompt::SplitLongText(const QString& text, int maxLines, int wrapChars, QString& shown, QString& details)
{
    maxLines = std::max(maxLines, 2);
    wrapChars = std::max(wrapChars, 1);
    auto rowsOf = [wrapChars](const QStringList& lines) {
        int rows = 0;
        for (const QString& line : lines)
            rows += std::max(1, static_cast<int>((line.size() + wrapChars - 1) / wrapChars));
        return rows;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (rowsOf(lines) <= maxLines) {
        shown = text;
        details.clear();
        return;
    }
    // The last paragraph is most often the question the buttons answer: it stays in view when
    // it is short.
    QStringList tail;
    const int blank = static_cast<int>(lines.lastIndexOf(QString()));
    if (blank > 0 && blank + 1 < lines.size()) {
        tail = lines.mid(blank + 1);
        if (rowsOf(tail) > maxLines / 3)
            tail.clear();
    }
    const int budget = maxLines - 2 - (tail.isEmpty() ? 0 : rowsOf(tail) + 1);
    QStringList head;
    int used = 0;
    for (const QString& line : lines) {
        const int rows = rowsOf({line});
        if (used + rows > budget)
            break;
        used += rows;
        head.push_back(line);
    }
    if (head.isEmpty() && !lines.isEmpty())
        head.push_back(lines.front().left(wrapChars * std::max(1, budget)));
    head.push_back(QStringLiteral("..."));
    head.push_back(LabelOr("UIDialogMoreInDetails", "The whole text is under Show Details."));
    if (!tail.isEmpty()) {
        head.push_back(QString());
        head += tail;
    }
    shown = head.join(QLatin1Char('\n'));
    details = text;
}

QMessageBox::StandardButton QNPrompt::Show(const Request& request)
{
    Request r = request;
    r.caption = CaptionText(r.caption);
    if (r.caption.isEmpty())
        r.caption = DefaultCaption(r.parent);
    if (r.buttons == QMessageBox::NoButton)
        r.buttons = QMessageBox::Ok;

    QMessageBox::StandardButton answer;
    if (CurrentHandler()) {
        answer = CurrentHandler()(r);
    } else {
        QMessageBox box(r.icon, r.caption, QString(), r.buttons, r.parent);
        FitToScreen(box, r.text, r.parent);
        LabelButtons(box);
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        answer = static_cast<QMessageBox::StandardButton>(box.exec());
    }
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
        if (what && *what)
            text += QStringLiteral("\n\n") + QString::fromLocal8Bit(what);
        Error(parent, text, ErrorCaption());
    } catch (...) {
    }
}

QNPrompt::Handler QNPrompt::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
