/*
 * Takes the user from a choice of pictures to a window of similar groups. Run collects the
 * selected ids, asks through QNFindSimilarDialog, turns the closeness into a distance and calls
 * FindWithProgress, which searches on a worker while the window thread keeps the progress window
 * alive. The two threads share three atomics for stop, finished and progress; the groups and a
 * possible exception are read only after the join.
 */
#include "frame/QNFindSimilarCommand.h"

#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"
#include "core/Image.h"
#include "core/SimilarPictureFinder.h"
#include "core/SimilarPictureGroups.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "frame/QNFindSimilarDialog.h"
#include "frame/QNModeViewCommands.h"
#include "frame/QNSimilarGroupsWindow.h"

#include <QThread>

#include <atomic>
#include <exception>
#include <thread>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

std::vector<std::vector<long>> QNFindSimilarCommand::FindWithProgress(QWidget* parent, const std::vector<long>& seeds,
                                                                      int distance, bool& cancelled)
{
    const QString title = Label("UIDialogFindSimilarTitle");
    QNProgressWnd progress(parent, title);
    progress.BeginModal(title);
    // Thousandths, matching the worker's reports: 250 puts the bar at a quarter.
    progress.SetRange(0, 1000, 1);
    progress.SetText(Label("UIDialogFindSimilarWorking"));

    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> permille{0};
    std::vector<std::vector<long>> groups;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            groups = SimilarPictureFinder::Find(seeds, distance, stop, [&](int p) { permille = p; });
        } catch (...) {
            // Carried to the window thread, which reports it as its own.
            failure = std::current_exception();
        }
        finished = true;
    });
    while (!finished) {
        progress.SetPos(permille.load());
        // Cancel is only a request: the loop goes on pumping until the worker has ended, as the
        // worker still uses these locals by reference.
        if (progress.PumpMessages(true) || progress.IsCancelled())
            stop = true;
        QThread::msleep(15);
    }
    worker.join();
    // Set before the rethrow. A cancel that comes just as the search completes still discards the
    // groups, while a failure is rethrown even after a cancel.
    cancelled = stop.load();
    if (failure)
        std::rethrow_exception(failure);
    return cancelled ? std::vector<std::vector<long>>() : groups;
}

QNSimilarGroupsWindow* QNFindSimilarCommand::Run(QWidget* parent)
{
    std::vector<long> selected;
    for (const Image* image : QNModeViewCommands::SelectedImages())
        if (image)
            selected.push_back(image->GetImageId());
    QNFindSimilarDialog::Choice choice;
    if (!QNFindSimilarDialog::Ask(parent, !selected.empty(), choice))
        return nullptr;
    // A closeness outside 0 to 2 counts as 1, so -1 from a combo box with no current item gives
    // the middle setting.
    const int distance = SimilarPictureGroups::DistanceOf(static_cast<SimilarPictureGroups::Closeness>(
        choice.closeness < 0 || choice.closeness > 2 ? 1 : choice.closeness));
    const std::vector<long> seeds = choice.selectionOnly ? selected : std::vector<long>();
    // An empty list is what the search without a selection passes, so a selection-only choice with
    // no ids must end here or it would run that search instead.
    if (choice.selectionOnly && seeds.empty())
        return nullptr;
    bool cancelled = false;
    std::vector<std::vector<long>> groups = FindWithProgress(parent, seeds, distance, cancelled);
    if (cancelled)
        return nullptr;
    if (groups.empty()) {
        QNPrompt::Information(parent, Label("UIDialogFindSimilarNone"), Label("UIDialogFindSimilarTitle"));
        return nullptr;
    }
    auto* window = new QNSimilarGroupsWindow(parent, std::move(groups));
    window->PlaceOver(parent);
    window->show();
    return window;
}
