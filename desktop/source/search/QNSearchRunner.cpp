#include "search/QNSearchRunner.h"

#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "xml/XercesLabelFile.h"
#include "database/QNDatabaseException.h"
#include "database/SearchEntity.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"

#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

int g_progressDelay = 300;
bool g_running = false;

QNSearchRunner::ProgressShown& ShownHandler()
{
    static QNSearchRunner::ProgressShown handler;
    return handler;
}

QString Label(const char* key)
{
    return LabelText(XercesLabelFile::Instance().GetLabel(key));
}

// What the worker thread and the window thread share during one run.
struct RunState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::vector<long> ids;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
};

// Stops the search when the user cancels the progress window.
class CancelButton : public QPushButton {
public:
    explicit CancelButton(QNProgressWnd* progress) : QPushButton(Label("UIDialogCancel"), progress)
    {
        ControlId::Set(this, QNProgressWnd::CancelCommand);
        // The window is laid out to a fixed size: the button gets a row of its own below.
        const QFontMetrics metrics(font());
        const int width = std::max(sizeHint().width(), metrics.horizontalAdvance(text()) + 24);
        const int height = sizeHint().height();
        const QSize size = progress->size();
        progress->setFixedSize(size.width(), size.height() + height + 10);
        setGeometry(size.width() - width - 10, size.height(), width, height);
        connect(this, &QPushButton::clicked, progress, [progress] { progress->Cancel(); });
        show();
    }
};

// Shows the progress window and lets the window thread work until the search ends; answers
// whether the user cancelled.
bool WaitWithProgress(QWidget* parent, RunState& state)
{
    const QString title = Label("UIDialogSearchSearching");
    QNProgressWnd progress(parent, title, true);
    progress.BeginModal(title, true);
    progress.SetRange(0, 0); // no end is known: the bar shows that work goes on
    progress.SetText(Label("UIDialogSearchSearchingText"));
    new CancelButton(&progress);
    if (const QNSearchRunner::ProgressShown& handler = ShownHandler())
        handler(&progress);
    std::unique_lock<std::mutex> lock(state.mutex);
    while (!state.done) {
        lock.unlock();
        const bool cancelled = progress.PumpMessages(true);
        lock.lock();
        if (cancelled) {
            state.stop = true;
            // The statement stops at its next check; the worker then ends.
            state.finished.wait(lock, [&state] { return state.done; });
            return true;
        }
        state.finished.wait_for(lock, std::chrono::milliseconds(15), [&state] { return state.done; });
    }
    return progress.IsCancelled();
}

} // namespace

void QNSearchRunner::SetProgressDelay(int milliseconds) { g_progressDelay = milliseconds; }

QNSearchRunner::ProgressShown QNSearchRunner::SetProgressShownHandler(ProgressShown handler)
{
    ProgressShown previous = std::move(ShownHandler());
    ShownHandler() = std::move(handler);
    return previous;
}

int QNSearchRunner::Run(QWidget* parent, const QN::Search& search)
{
    if (g_running)
        return Cancelled;
    g_running = true;
    struct Running {
        ~Running() { g_running = false; }
    } running;

    bool cancelled = false;
    auto runOnWorker = [parent, &cancelled](QN::SearchEntity& entity) {
        auto state = std::make_shared<RunState>();
        entity.SetStopFlag(&state->stop);
        // The entity stays alive until the worker is joined below.
        std::thread worker([state, &entity] {
            std::vector<long> ids;
            std::exception_ptr failure;
            try {
                ids = entity.Run();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            state->ids = std::move(ids);
            state->failure = failure;
            state->done = true;
            state->finished.notify_all();
        });
        bool shown = false;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            shown = !state->finished.wait_for(lock, std::chrono::milliseconds(g_progressDelay),
                                              [&state] { return state->done; });
        }
        try {
            if (shown)
                cancelled = WaitWithProgress(parent, *state);
        } catch (...) {
            // The window could not be shown: the search still ends before anything goes on.
            state->stop = true;
            worker.join();
            throw;
        }
        worker.join();
        entity.SetStopFlag(nullptr);
        if (cancelled)
            throw QN::QNDatabaseException(QN::DatabaseCode::StatementFailed, "desktop/source/controls/QNSearchRunner",
                                          __LINE__, "The search was cancelled.");
        if (state->failure)
            std::rethrow_exception(state->failure);
        return std::move(state->ids);
    };
    try {
        return QN::SearchResultList::Instance().Run(&search, runOnWorker);
    } catch (const QN::QNDatabaseException&) {
        if (cancelled)
            return Cancelled;
        throw;
    }
}
