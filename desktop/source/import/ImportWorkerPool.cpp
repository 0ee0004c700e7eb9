#include "import/ImportWorkerPool.h"

#include "model/exceptions/QNException.h"
#include "import/ImportItem.h"
#include "import/ImportPreparation.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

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
    // The size of a picture file says how long its reads take (a file of many megabytes of
    // comments takes several decodes' time); archive entries and pages count nothing.
    std::uintmax_t weight = 0;
    if (item->kind == ImportItem::Kind::File) {
        std::error_code ec;
        weight = fs::file_size(item->source, ec);
        if (ec)
            weight = 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({item, weight});
    }
    m_ready.notify_one();
}

void ImportWorkerPool::Cancel()
{
    m_cancelled = true;
    std::deque<Queued> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_queue);
    }
    for (const Queued& queued : dropped) {
        ImportItem* item = queued.item;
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
            // The heaviest first, the earliest of equals: the last worker to finish is then
            // seldom the one that took a large file at the end of the list while the others
            // have nothing left.
            auto heaviest = m_queue.begin();
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
                if (it->weight > heaviest->weight)
                    heaviest = it;
            item = heaviest->item;
            m_queue.erase(heaviest);
        }
        preparation.Prepare(*item, cancelled);
        item->done.store(true, std::memory_order_release);
        if (m_wake)
            m_wake();
    }
}
