/*
 * Opens the help page in the browser and, if that fails, shows a box with the page's path.
 */
#include "controls/QNHelp.h"

#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "system/QNUrlOpener.h"
#include "xml/XercesLabelFile.h"

#include <QDir>
#include <QFileInfo>

// Worked out at each call, so it follows a change of the working folder.
QString QNHelp::PagePath() { return QDir::current().absoluteFilePath(QStringLiteral("help/help.htm")); }

QUrl QNHelp::PageUrl() { return QUrl::fromLocalFile(PagePath()); }

bool QNHelp::Show(QWidget* parent)
{
    const QString path = PagePath();
    // A missing page, or a folder of that name, goes straight to the box without trying the
    // browser.
    if (QFileInfo(path).isFile() && QNUrlOpener::Open(PageUrl()))
        return true;
    try {
        XercesLabelFile& labels = XercesLabelFile::Instance();
        QNPrompt::Information(parent,
                              LabelFormatter::Format(LabelText(labels.GetLabel("UIDialogHelpNotShown")),
                                                     {QDir::toNativeSeparators(path)}),
                              LabelText(labels.GetLabel("UIDialogHelp")));
    } catch (...) {
        // No label file: nothing more can be said.
    }
    return false;
}
