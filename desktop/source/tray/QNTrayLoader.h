#ifndef QN_UI_QNTRAYLOADER_H
#define QN_UI_QNTRAYLOADER_H

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QNImageTray;
class QNStopEvent;

// The worker thread that fills the image tray in the background, in batches of ten pictures
// with one repaint event posted to the tray after each batch:
// - for a status, the pictures of the image manager's tray query (and one more repaint when
//   the query is exhausted or the thread was stopped, tested before each batch);
// - for an id list, the pictures of the ids taken from the end of the list (the stop event is
//   tested after each batch, so a started batch always finishes).
// Thumbnails are decoded on this thread (AddImageWithThumbnail). The thread never waits for
// the user-interface thread, which joins it in the stop protocol (Join, or the destructor).
class QNTrayLoader {
public:
    // Pictures read before the whole list of a status (more than a large screen shows).
    static constexpr int FirstScreenPictures = 500;

    static std::unique_ptr<QNTrayLoader> ForStatus(QNImageTray* tray, int status, QNStopEvent& stop);
    static std::unique_ptr<QNTrayLoader> ForIds(QNImageTray* tray, std::vector<long> ids, QNStopEvent& stop);

    QNTrayLoader(const QNTrayLoader&) = delete;
    QNTrayLoader& operator=(const QNTrayLoader&) = delete;
    // Joins the thread (it has to be stopped first, or to run to its end).
    ~QNTrayLoader();

    void Join();
    // The thread function has returned.
    bool IsFinished() const { return m_finished; }

private:
    QNTrayLoader(QNImageTray* tray, QNStopEvent& stop);
    void RunStatus(int status);
    void RunIds(std::vector<long> ids);
    // last: the thread's final repaint.
    void PostRepaint(bool last = false);

    QNImageTray* m_tray;
    QNStopEvent& m_stop;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

#endif
