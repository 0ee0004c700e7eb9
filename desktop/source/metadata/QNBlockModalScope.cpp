/*
 * Counts the open modal scopes and holds actions back until the count returns to zero. WhenClosed
 * posts an action at once or parks it in one list shared by all scopes; the destructor of the last
 * scope empties that list into the event queue, so the actions run after the handler has returned.
 */
#include "metadata/QNBlockModalScope.h"

#include "model/exceptions/DebugSink.h"
#include "metadata/QNMetadataBlock.h"

#include <QMetaObject>

#include <exception>
#include <utility>
#include <vector>

namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> action;
};

int g_depth = 0;

std::vector<Waiting>& WaitingActions()
{
    static std::vector<Waiting> waiting;
    return waiting;
}

void Queue(QObject* context, std::function<void()> action)
{
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

} // namespace

QNBlockModalScope::QNBlockModalScope(QNMetadataBlock* block)
    : m_watched(block),
      m_block(block),
      m_window(block ? block->Window() : nullptr),
      m_hadWindow(block && block->HasWindow())
{
    ++g_depth;
}

QNBlockModalScope::~QNBlockModalScope()
{
    if (--g_depth > 0)
        return;
    g_depth = 0;
    // An exception must not leave a destructor, so a failure here is only logged.
    try {
        std::vector<Waiting> waiting;
        waiting.swap(WaitingActions());
        for (Waiting& w : waiting)
            if (w.context)
                Queue(w.context, std::move(w.action));
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Metadata pane: a deferred refresh was lost: ") + e.what());
    }
}

bool QNBlockModalScope::Gone() const
{
    if (!m_block)
        return false;
    // The order matters: m_block may be used only while m_watched shows that the block still
    // exists.
    return !m_watched || (m_hadWindow && (!m_window || m_block->Window() != m_window));
}

bool QNBlockModalScope::IsAnyOpen() { return g_depth > 0; }

void QNBlockModalScope::WhenClosed(QObject* context, std::function<void()> action)
{
    if (!context || !action)
        return;
    if (g_depth == 0) {
        Queue(context, std::move(action));
        return;
    }
    std::vector<Waiting>& waiting = WaitingActions();
    for (Waiting& w : waiting) {
        if (w.context == context) {
            w.action = std::move(action);
            return;
        }
    }
    waiting.push_back({context, std::move(action)});
}
