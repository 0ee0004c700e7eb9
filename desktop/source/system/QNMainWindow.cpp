#include "system/QNMainWindow.h"

#include <QPointer>
#include <QWidget>

namespace {

// Guarded, so that a window destroyed before it was cleared is never handed out.
QPointer<QWidget>& Current()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

QWidget* QNMainWindow::Get() { return Current().data(); }

void QNMainWindow::Set(QWidget* window) { Current() = window; }
