#include "app/QNGuardedApplication.h"

#include "core/QNException.h"
#include "controls/QNPrompt.h"

#include <exception>

QNGuardedApplication::QNGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QNGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QNException& e) {
        QNPrompt::ReportException(activeWindow(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(activeWindow(), e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(activeWindow());
    }
    return true;
}
