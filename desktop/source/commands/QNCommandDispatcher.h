#ifndef QN_UI_QNCOMMANDDISPATCHER_H
#define QN_UI_QNCOMMANDDISPATCHER_H

#include "commands/QNCommandUI.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QNCommandTarget;
class QWidget;

// The one road of every command: menu items, toolbar buttons and accelerators carry their
// command id as QAction data; triggering one runs Execute(id).
//
// Routing: the chain (the current view, then the frame) is asked in order. State (Query): the
// first target that serves the id decides it; nobody serving means disabled. Running
// (Execute): a disabled command does nothing (so an accelerator of a disabled item is
// ignored, as the item is); otherwise the first target whose handler runs ends the routing.
// No exception leaves a handler: the QNException family and everything else is caught and
// reported in a box over the owner window (through the prompt seam).
//
//     QNCommandDispatcher dispatcher(frame, [this] { return Chain(); });
//     QAction* a = dispatcher.MakeAction(text, QNCommand::Backup, menu);
//     dispatcher.UpdateActions(menu->actions());   // before a menu shows
class QNCommandDispatcher : public QObject {
    Q_OBJECT

public:
    using Chain = std::function<std::vector<QNCommandTarget*>()>;

    QNCommandDispatcher(QWidget* owner, Chain chain);
    ~QNCommandDispatcher() override;

    // The command's state after the update rules (disabled when nobody serves it). A rule
    // that throws leaves the command disabled (and is reported to the debug sink).
    QNCommandUI Query(int id) const;
    bool IsEnabled(int id) const { return Query(id).IsEnabled(); }

    // Runs an enabled command; true when a handler ran (a handler that failed counts).
    bool Execute(int id);
    // Execute(id) once the event loop runs again (a command posted to the main window).
    void Post(int id);

    // The command id an action carries (0 for none).
    static int CommandId(const QAction* action);

    // A new action with that text and command id, triggering Execute(id).
    QAction* MakeAction(const QString& text, int id, QObject* parent);
    // Gives an existing action the command id and connects it.
    void Bind(QAction* action, int id);

    // Sets enabled and check marks of the actions from Query (separators and actions without
    // an id are left alone; check marks only where a rule sets one). A command that is off
    // because the catalogue's writes are held says why in its tooltip and status tip.
    void UpdateActions(const QList<QAction*>& actions) const;
    // The same for a menu and its sub-menus; connected to aboutToShow by WatchMenu.
    void UpdateMenu(QMenu* menu) const;
    void WatchMenu(QMenu* menu);

    // Runs fn and reports what it throws (true when it ran without a failure).
    bool Guarded(const std::function<void()>& fn) const;

signals:
    // After every command that ran (the frame refreshes its buttons).
    void CommandExecuted(int id);

private:
    // why empty: the action's own tips again.
    static void ShowWhyHeld(QAction* action, const QString& why);

    QPointer<QWidget> m_owner;
    Chain m_chain;
};

#endif
