#include "app/QNGuardedApplication.h"

#include "model/exceptions/QNException.h"
#include "controls/QNPrompt.h"
#include "system/QNMainWindow.h"

#include <exception>

QNGuardedApplication::QNGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QWidget* QNGuardedApplication::ReportParent()
{
    // Not the active window: during the first two seconds that is the splash, which deletes
    // its children (the box among them, while it is open) when it closes.
    return QNMainWindow::Get();
}

bool QNGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QNException& e) {
        QNPrompt::ReportException(ReportParent(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(ReportParent(), e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(ReportParent());
    }
    return true;
}
