/*
 * Runs one piece of work at a time on a low-priority thread and reports its end through the
 * context object's event loop; a shared stop flag links the caller, the thread and the queued
 * report.
 */
#include "app/QNBackgroundStep.h"

#include "core/BackgroundPriority.h"

#include <QMetaObject>
#include <QObject>

QNBackgroundStep::~QNBackgroundStep() { Stop(); }

void QNBackgroundStep::Start(Work work, QObject* context, std::function<void()> done)
{
    Stop();
    // Fresh flags for each run: a report still queued from an earlier run keeps its own stop flag,
    // which this Start cannot clear.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_stop = stop;
    m_running = running;
    m_thread = std::thread([work = std::move(work), done = std::move(done), stop, running, context] {
        BackgroundPriority::LowerThisThread();
        work(stop.get());
        *running = false;
        if (!done || *stop || !context)
            return;
        // Checked again where it runs: a stop meanwhile (the exit) drops the report.
        QMetaObject::invokeMethod(
            context,
            [done, stop] {
                if (!*stop)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void QNBackgroundStep::Stop()
{
    if (m_stop)
        *m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
