/*
 * Catches exceptions at two places: around each event Qt delivers, and around steps that run
 * outside the event loop. notify hands the event to QApplication and reports what is thrown
 * through QNPrompt; Guard turns the failure into a text, writes it out and then tries a box.
 */
#include "app/QNGuardedApplication.h"

#include "model/exceptions/QNException.h"
#include "system/QNPrompt.h"
#include "system/QNMainWindow.h"

#include <cstdio>
#include <exception>
#include <string>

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
    // Reached only after a caught exception: the event counts as handled, however far the receiver
    // got before it threw.
    return true;
}

bool QNGuardedApplication::Guard(Stage stage, const std::function<bool()>& step)
{
    std::string reason;
    try {
        // A step that returns false without throwing gets no box and no line on stderr.
        return step();
    } catch (const QNException& e) {
        reason = e.GetMessage();
        if (!e.GetDetail().empty())
            reason += "\n" + e.GetDetail();
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown failure";
    }
    const QString text = stage == Stage::Start
                             ? QStringLiteral("Fatal error during application initialization.")
                             : QStringLiteral("The program could not end in order; the settings or the "
                                              "backup of this run may not have been saved.");
    std::fprintf(stderr, "qncatalogue: %s\n%s\n", text.toLocal8Bit().constData(), reason.c_str());
    // stderr has the reason by now, so a box that throws is swallowed and the caller still gets a
    // plain false.
    try {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        text + QStringLiteral("\n\n") + QString::fromStdString(reason), QMessageBox::Ok,
                        QMessageBox::Ok});
    } catch (...) {
    }
    return false;
}
