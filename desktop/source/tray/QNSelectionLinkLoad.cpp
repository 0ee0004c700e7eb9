#include "tray/QNSelectionLinkLoad.h"

#include "model/exceptions/DebugSink.h"

#include <exception>
#include <string>
#include <utility>

namespace {

std::size_t g_workerFrom = 1000;

} // namespace

struct QNSelectionLinkLoad::Run {
    std::atomic<bool> stop{false};
    Work work;
    Answer answer;
};

QNSelectionLinkLoad::~QNSelectionLinkLoad()
{
    if (m_run)
        m_run->stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

std::size_t QNSelectionLinkLoad::SetWorkerFrom(std::size_t pictures)
{
    return std::exchange(g_workerFrom, pictures);
}

bool QNSelectionLinkLoad::OnWorker(std::size_t pictures) { return pictures >= g_workerFrom; }

void QNSelectionLinkLoad::Start(Work work)
{
    Cancel();
    m_next = std::move(work);
    // A worker that still runs was told to stop: the new one starts once it has ended, so the
    // window thread never joins a thread that is still reading.
    if (!m_worker.joinable())
        Launch();
    else
        m_run = std::make_shared<Run>();
}

void QNSelectionLinkLoad::Cancel()
{
    if (m_run)
        m_run->stop = true;
    m_run.reset();
    m_next = nullptr;
}

void QNSelectionLinkLoad::Launch()
{
    auto run = std::make_shared<Run>();
    run->work = std::move(m_next);
    m_next = nullptr;
    m_run = run;
    m_worker = std::thread([this, run, owner = m_owner] {
        // The work turns the failures it expects into answers that report them.
        try {
            run->answer = run->work(&run->stop);
        } catch (const std::exception& e) {
            QN::DebugOutput(std::string("Selection links not read: ") + e.what());
        }
        // This object lives until the thread is joined (its destructor joins it), and a call
        // still queued goes with the owner.
        QMetaObject::invokeMethod(
            owner, [this, run] { Finished(run); }, Qt::QueuedConnection);
    });
}

void QNSelectionLinkLoad::Finished(const std::shared_ptr<Run>& run)
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_next) {
        // The selection changed while the worker read: its answer is stale.
        Launch();
        return;
    }
    if (run != m_run || run->stop)
        return;
    m_run.reset();
    if (run->answer)
        run->answer();
}
