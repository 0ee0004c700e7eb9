/*
 * Picks the files to open: Choose settles the start folder first, then asks the installed handler,
 * or else Qt's dialog with the filter converted. A handler therefore sees the resolved folder but
 * the filter in its original form.
 */
#include "system/QNOpenFilesChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QNOpenFilesChooser::Handler& HandlerSlot()
{
    static QNOpenFilesChooser::Handler handler;
    return handler;
}

} // namespace

QNOpenFilesChooser::Handler QNOpenFilesChooser::SetHandler(Handler handler)
{
    Handler previous = std::move(HandlerSlot());
    HandlerSlot() = std::move(handler);
    return previous;
}

QString QNOpenFilesChooser::ToQtFilter(const QString& filter)
{
    // "label|patterns|label|patterns||": Qt wants the labels alone (they carry the patterns
    // in brackets), separated by ";;", with blanks between the patterns.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList labels;
    // Steps over label and pattern pairs: "A (*.a;*.b)|*.a;*.b||" yields "A (*.a *.b)" at 0 and
    // stops at the empty label at 2.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString label = parts[i];
        // Only the text from the last bracket on is changed, so a semicolon earlier in the label
        // stays.
        const int open = label.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            label = label.left(open) + label.mid(open).replace(QLatin1Char(';'), QLatin1Char(' '));
        labels.push_back(label);
    }
    return labels.join(QStringLiteral(";;"));
}

QString QNOpenFilesChooser::StartFolder(const QString& lastUsed)
{
    // A relative path would be resolved against the working folder, so it is passed over even if
    // it exists.
    if (!lastUsed.isEmpty() && QDir::isAbsolutePath(lastUsed) && QFileInfo(lastUsed).isDir())
        return lastUsed;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QStringList QNOpenFilesChooser::Choose(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter)
{
    const QString start = StartFolder(folder);
    if (HandlerSlot())
        return HandlerSlot()(parent, title, start, filter);
    return QFileDialog::getOpenFileNames(parent, title, start, ToQtFilter(filter));
}
