#ifndef QN_IMPORT_IMPORTWORKERPOOL_H
#define QN_IMPORT_IMPORTWORKERPOOL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ImportItem;

// The worker threads of one import run. Each takes the next submitted item, prepares it
// (ImportPreparation, one per thread), sets the item's done flag and calls wake, so that the
// thread running the import looks at its items again. The caller bounds how many items are
// out at a time; Submit never blocks. Of the items queued, the largest picture file is taken
// first, the others in the order they were submitted (archive entries stay in archive order).
class ImportWorkerPool {
public:
    // threads at least 1. QNException 250 when not one thread can be started.
    ImportWorkerPool(int threads, std::function<void()> wake);
    ImportWorkerPool(const ImportWorkerPool&) = delete;
    ImportWorkerPool& operator=(const ImportWorkerPool&) = delete;
    // Cancels what is queued, lets the items in hand finish and joins the threads.
    ~ImportWorkerPool();

    void Submit(ImportItem* item);
    // The run stopped: queued items are done at once with a reason, items in hand stop at
    // their next step. Every submitted item is done soon after.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }
    int Threads() const { return static_cast<int>(m_threads.size()); }

    // One worker thread per core (at least one).
    static int DefaultThreads();

private:
    void Work();

    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    struct Queued {
        ImportItem* item;
        std::uintmax_t weight;
    };
    std::deque<Queued> m_queue;
    bool m_stopping = false;
    std::atomic<bool> m_cancelled{false};
    std::vector<std::thread> m_threads;
};

#endif
