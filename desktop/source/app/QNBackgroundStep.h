#ifndef QN_APP_QNBACKGROUNDSTEP_H
#define QN_APP_QNBACKGROUNDSTEP_H

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

// One step of the start that costs time in proportion to the repository's files (the sweep of
// what killed runs left, the look for files no entry owns): it runs on a thread of its own
// once the main window is up, so that neither the window's appearance nor its thread waits
// for it. Stop (and the destructor) end it within a moment (the work gets the stop flag) and
// wait for the thread; a step that was stopped never reports.
class QNBackgroundStep {
public:
    using Work = std::function<void(const std::atomic<bool>* stop)>;

    QNBackgroundStep() = default;
    ~QNBackgroundStep();
    QNBackgroundStep(const QNBackgroundStep&) = delete;
    QNBackgroundStep& operator=(const QNBackgroundStep&) = delete;

    // Runs work on the thread (it must not throw); then done, unless the step was stopped, on
    // the thread of context, which outlives the step (the Qt application). A step still
    // running is stopped first.
    void Start(Work work, QObject* context = nullptr, std::function<void()> done = {});
    void Stop();
    bool IsRunning() const { return m_running && *m_running; }

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<std::atomic<bool>> m_running;
};

#endif
