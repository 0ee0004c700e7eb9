#include "import/ImportWorkerPool.h"

#include "model/exceptions/QNException.h"
#include "import/ImportItem.h"
#include "import/ImportPreparation.h"

#include <system_error>

ImportWorkerPool::ImportWorkerPool(int threads, std::function<void()> wake) : m_wake(std::move(wake))
{
    if (threads < 1)
        threads = 1;
    for (int i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for still do the work.
            break;
        }
    }
    if (m_threads.empty())
        QN_THROW(250, "no worker thread could be started for the import");
}

ImportWorkerPool::~ImportWorkerPool()
{
    Cancel();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int ImportWorkerPool::DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void ImportWorkerPool::Submit(ImportItem* item)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(item);
    }
    m_ready.notify_one();
}

void ImportWorkerPool::Cancel()
{
    m_cancelled = true;
    std::deque<ImportItem*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_queue);
    }
    for (ImportItem* item : dropped) {
        item->reason = QStringLiteral("the run stopped before this picture");
        item->done.store(true, std::memory_order_release);
    }
    if (!dropped.empty() && m_wake)
        m_wake();
}

void ImportWorkerPool::Work()
{
    ImportPreparation preparation;
    const std::function<bool()> cancelled = [this] { return m_cancelled.load(); };
    for (;;) {
        ImportItem* item = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            item = m_queue.front();
            m_queue.pop_front();
        }
        preparation.Prepare(*item, cancelled);
        item->done.store(true, std::memory_order_release);
        if (m_wake)
            m_wake();
    }
}
