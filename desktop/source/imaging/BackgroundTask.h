#ifndef QN_IMAGING_BACKGROUNDTASK_H
#define QN_IMAGING_BACKGROUNDTASK_H

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "imaging/ImagingThreads.h"

#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Runs slow work of a window (decoding a picture) on a worker thread of its own, so that the
// window thread never waits for it, and hands the result back on the window's thread with a
// queued call. Only the latest work counts: Run while a job is running queues the new one in
// place of any queued one, and a result whose job was superseded by a later Run (or Cancel)
// is dropped, never delivered. A QNException thrown by the work arrives as its message; no
// exception leaves the worker.
//
// Owned by the receiving window (a member): the destructor drops what is queued and waits for
// the job that runs, which the imaging layer keeps to a couple of seconds at most; a result
// that would arrive after the task or the receiver is gone is dropped.
template <typename Result>
class BackgroundTask {
public:
    using Work = std::function<Result()>;
    // The result, or the failure's message with a default Result.
    using Done = std::function<void(Result result, const std::string& error)>;

    explicit BackgroundTask(QObject* receiver) : m_receiver(receiver) {}
    ~BackgroundTask()
    {
        m_alive.reset();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_queued.reset();
            ++m_generation;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // From the receiver's thread.
    void Run(Work work, Done done)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queued = Job{std::move(work), std::move(done), ++m_generation, m_alive};
            m_pending = true;
        }
        if (!m_worker.joinable()) {
            ImagingThreads::Prepare();
            m_worker = std::thread([this] { Loop(); });
        }
        m_wake.notify_all();
    }
    // Drops what is queued or running: nothing more is delivered until the next Run.
    void Cancel()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queued.reset();
        m_pending = false;
        ++m_generation;
    }
    // True from Run until its result was delivered or dropped by Cancel.
    bool IsBusy() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending;
    }

private:
    struct Alive {};

    struct Job {
        Work work;
        Done done;
        unsigned long generation;
        std::weak_ptr<Alive> alive; // taken on the receiver's thread
    };

    void Loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_queued.has_value(); });
                if (m_stop)
                    return;
                job = std::move(*m_queued);
                m_queued.reset();
            }
            Result result{};
            std::string error;
            try {
                result = job.work();
            } catch (const QNException& e) {
                result = Result{};
                error = e.GetMessage().empty() ? std::string("failed") : e.GetMessage();
            } catch (const std::exception& e) {
                result = Result{};
                error = e.what();
            }
            if (!Current(job.generation))
                continue;
            auto shared = std::make_shared<Result>(std::move(result));
            Done done = std::move(job.done);
            const unsigned long generation = job.generation;
            const std::weak_ptr<Alive> alive = job.alive;
            QMetaObject::invokeMethod(
                m_receiver,
                [this, alive, shared, done, error, generation] {
                    // On the receiver's thread, where the task is destroyed too.
                    if (alive.expired())
                        return;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        if (generation != m_generation)
                            return; // superseded meanwhile
                        m_pending = false;
                    }
                    try {
                        done(std::move(*shared), error);
                    } catch (const QNException& e) {
                        QN::DebugOutput("Background task: result not taken: " + e.GetMessage());
                    }
                },
                Qt::QueuedConnection);
        }
    }

    bool Current(unsigned long generation) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return generation == m_generation && !m_stop;
    }

    QObject* m_receiver;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_queued;
    unsigned long m_generation = 0;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_worker;
};

#endif
