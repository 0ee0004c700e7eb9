#ifndef QN_UI_QNSELECTIONLINKLOAD_H
#define QN_UI_QNSELECTIONLINKLOAD_H

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

// A panel's read of its selection's links on a worker thread (the entry blocks, the group
// browse panel's ticks): the worker reads on a connection of its own with a stop flag, so the window
// thread never waits for the catalogue's mutex, and hands its answer back through a queued
// call. Only the answer of the last load started is shown: starting again (the selection
// changed) stops the one that runs and drops its answer.
class QNSelectionLinkLoad {
public:
    // Runs on the worker (reads only ids, never the pictures); returns what the window thread
    // then runs with the answer (a failure's answer reports it).
    using Answer = std::function<void()>;
    using Work = std::function<Answer(const std::atomic<bool>* stop)>;

    // Answers are delivered in the owner's thread and dropped once the owner is gone.
    explicit QNSelectionLinkLoad(QObject* owner) : m_owner(owner) {}
    // Stops the worker (its statement stops at its next check) and joins it.
    ~QNSelectionLinkLoad();
    QNSelectionLinkLoad(const QNSelectionLinkLoad&) = delete;
    QNSelectionLinkLoad& operator=(const QNSelectionLinkLoad&) = delete;

    // Selections of fewer pictures than this are read on the window thread: a few indexed
    // statements, quicker than a thread. Tests lower it; returns the previous value.
    static std::size_t SetWorkerFrom(std::size_t pictures);
    static bool OnWorker(std::size_t pictures);

    // Starts the work on a worker; one that runs is stopped and its answer dropped.
    void Start(Work work);
    // Drops the answer of the load that runs (the block forgot its pictures).
    void Cancel();
    // A load was started and its answer has not been shown yet.
    bool Loading() const { return m_run != nullptr; }

private:
    struct Run;
    void Finished(const std::shared_ptr<Run>& run);
    void Launch();

    QObject* m_owner;
    std::shared_ptr<Run> m_run;  // the load whose answer is wanted
    Work m_next;                 // started once the stopped worker has ended
    std::thread m_worker;
};

#endif
