#ifndef QN_UI_QNHELP_H
#define QN_UI_QNHELP_H

#include <QString>
#include <QUrl>

class QWidget;

// The help pages: help/help.htm in the profile folder (the working folder), opened in the
// desktop's browser through QNUrlOpener. When no browser takes it, or the page is missing, a
// box says where the help is, so that F1 and every Help button always answer.
class QNHelp {
public:
    static QString PagePath();
    static QUrl PageUrl();
    // True when a browser took the page; false after the box was shown.
    static bool Show(QWidget* parent);
};

#endif
