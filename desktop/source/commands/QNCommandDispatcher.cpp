/*
 * Routes command ids from actions to a chain of targets and keeps the actions' enabled, checked
 * and tooltip state in step with them. Query asks the chain for a command's state; both Execute
 * and UpdateActions rely on it, so what a menu shows and what may run follow the same rule. The
 * chain is fetched anew for each pass, and the first target that answers ends it, so its order is
 * the order of precedence.
 */
#include "commands/QNCommandDispatcher.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "commands/QNCommandTarget.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

#include <exception>
#include <string>

QNCommandDispatcher::QNCommandDispatcher(QWidget* owner, Chain chain)
    : QObject(nullptr), m_owner(owner), m_chain(std::move(chain))
{
}

QNCommandDispatcher::~QNCommandDispatcher() = default;

QNCommandUI QNCommandDispatcher::Query(int id) const
{
    QNCommandUI ui(id);
    if (!m_chain)
        return ui;
    // Failures here go to the debug output and not to a prompt, because queries run each time a
    // watched menu opens.
    try {
        for (QNCommandTarget* target : m_chain()) {
            if (target && target->OnUpdateCommand(ui)) {
                ui.SetServed(true);
                return ui;
            }
        }
    } catch (const QNException& e) {
        QN::DebugOutput("Update rule of command " + std::to_string(id) + " failed: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput("Update rule of command " + std::to_string(id) + " failed: " + e.what());
    } catch (...) {
        QN::DebugOutput("Update rule of command " + std::to_string(id) + " failed");
    }
    // Built afresh, since a rule that threw may have left ui half filled. Not served is also the
    // answer when no target knows the command.
    return QNCommandUI(id);
}

// Runs fn and reports whatever it throws to the user over m_owner; false means it threw. Nothing
// escapes from fn into the Qt event code that called.
bool QNCommandDispatcher::Guarded(const std::function<void()>& fn) const
{
    try {
        fn();
        return true;
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_owner, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(m_owner, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(m_owner);
    }
    return false;
}

bool QNCommandDispatcher::Execute(int id)
{
    // The state is asked again at this moment, so a command that was switched off after its action
    // was last updated does not run.
    if (id == 0 || !m_chain || !Query(id).IsEnabled())
        return false;
    bool handled = false;
    const bool ok = Guarded([&] {
        for (QNCommandTarget* target : m_chain()) {
            if (target && target->OnCommand(id)) {
                handled = true;
                // Leaves only the lambda, which Guarded then counts as a success.
                return;
            }
        }
    });
    // A handler that threw has still taken the command (its failure was reported).
    handled = handled || !ok;
    if (handled)
        emit CommandExecuted(id);
    return handled;
}

void QNCommandDispatcher::Post(int id)
{
    // Runs once control is back in the event loop, with the enabled check made then. With this as
    // context, a pending call is dropped if the dispatcher is destroyed first.
    QMetaObject::invokeMethod(this, [this, id] { Execute(id); }, Qt::QueuedConnection);
}

int QNCommandDispatcher::CommandId(const QAction* action)
{
    if (!action)
        return 0;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    // 0 stands for no command, so an action whose data is missing or not a number is never
    // executed.
    return ok ? id : 0;
}

QAction* QNCommandDispatcher::MakeAction(const QString& text, int id, QObject* parent)
{
    auto* action = new QAction(text, parent);
    Bind(action, id);
    return action;
}

void QNCommandDispatcher::Bind(QAction* action, int id)
{
    if (!action)
        return;
    action->setData(id);
    // The id is read when the action fires, so later changes to its data count. Bind an action
    // once only: each call adds a connection, and two would execute the command twice.
    connect(action, &QAction::triggered, this, [this, action] { Execute(CommandId(action)); });
}

namespace {

// The action's own tips, kept while it says why it is off.
constexpr const char* PlainToolTip = "qnPlainToolTip";
constexpr const char* PlainStatusTip = "qnPlainStatusTip";

} // namespace

// Adds the reason to the tips and restores the plain ones when why is empty. The saved property
// doubles as the flag that a reason is showing.
void QNCommandDispatcher::ShowWhyHeld(QAction* action, const QString& why)
{
    const bool saying = action->property(PlainToolTip).isValid();
    if (why.isEmpty()) {
        if (saying) {
            action->setToolTip(action->property(PlainToolTip).toString());
            action->setStatusTip(action->property(PlainStatusTip).toString());
            // An invalid QVariant removes a dynamic property, which clears the flag for the next
            // call.
            action->setProperty(PlainToolTip, QVariant());
            action->setProperty(PlainStatusTip, QVariant());
        }
        return;
    }
    // Saved only the first time; a repeated update would otherwise store the reason as the plain
    // tip and pile up lines.
    if (!saying) {
        action->setProperty(PlainToolTip, action->toolTip());
        action->setProperty(PlainStatusTip, action->statusTip());
    }
    const QString plain = action->property(PlainToolTip).toString();
    action->setToolTip(plain.isEmpty() ? why : plain + QLatin1Char('\n') + why);
    action->setStatusTip(why);
}

void QNCommandDispatcher::UpdateActions(const QList<QAction*>& actions) const
{
    for (QAction* action : actions) {
        if (!action || action->isSeparator() || action->menu())
            continue;
        const int id = CommandId(action);
        // Actions without a command id keep whatever state their owner gave them.
        if (id == 0)
            continue;
        const QNCommandUI ui = Query(id);
        action->setEnabled(ui.IsEnabled());
        ShowWhyHeld(action, ui.IsHeldForWrites() ? QNWriteHold::Reason() : QString());
        // Only a rule that set a check state makes the action checkable; others are left alone.
        if (ui.IsCheckSet()) {
            action->setCheckable(true);
            action->setChecked(ui.IsChecked());
        }
    }
}

void QNCommandDispatcher::UpdateMenu(QMenu* menu) const
{
    if (!menu)
        return;
    UpdateActions(menu->actions());
    // Goes down into the submenus, so watching the top menu also refreshes them.
    for (QAction* action : menu->actions())
        if (action->menu())
            UpdateMenu(action->menu());
}

void QNCommandDispatcher::WatchMenu(QMenu* menu)
{
    if (!menu)
        return;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}
