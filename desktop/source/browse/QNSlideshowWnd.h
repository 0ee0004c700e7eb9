#ifndef QN_UI_QNSLIDESHOWWND_H
#define QN_UI_QNSLIDESHOWWND_H

#include "imaging/BackgroundTask.h"
#include "imaging/RasterImage.h"

#include <QSize>
#include <QString>

#include <memory>

#include <vector>

namespace QN {
class Image;
}
using QN::Image;

class QEventLoop;
class QPushButton;
class QWidget;

// The selected pictures one at a time on a black window over the whole desktop, advancing on
// a timer, with four small buttons at the bottom right (previous, pause/play, next, close).
// The object lives on the caller's stack; its window exists only while Run runs:
//     QNSlideshowWnd show(tray->SelectedImages());
//     show.SetDelaySeconds(config.GetInt("SlideshowDelay"));
//     ...
//     show.Run(view);
// RunSelection does exactly that with the four slideshow settings of the configuration.
//
// Keys: Esc ends the show; Space, Page Down, Right and Down show the next picture; Page Up,
// Left and Up the previous one. A user's next or previous pauses the show; the timer's own
// advance keeps it running. A picture that cannot be found or read shows as black. Pictures
// are read and scaled on a worker thread: until one arrives the strip says
// "UIPictureLoading", and one that arrives after the show moved on is dropped.
class QNSlideshowWnd {
public:
    // Button ids.
    static constexpr int PreviousId = 20202;
    static constexpr int NextId = 20203;
    static constexpr int PlayId = 20204;
    static constexpr int CloseId = 20205;
    // Height of the counter strip at the bottom, and the size of the buttons.
    static constexpr int StripHeight = 20;
    static constexpr int ButtonSize = 20;

    // The pictures in showing order (not owned).
    explicit QNSlideshowWnd(std::vector<Image*> images);
    QNSlideshowWnd(const QNSlideshowWnd&) = delete;
    QNSlideshowWnd& operator=(const QNSlideshowWnd&) = delete;
    ~QNSlideshowWnd();

    // Enlarge pictures smaller than the screen too (default true).
    void SetZoom(bool zoom) { m_zoom = zoom; }
    // Wrap around at both ends (default true).
    void SetLoop(bool loop) { m_loop = loop; }
    // Time per picture (default 10 seconds).
    void SetDelaySeconds(int seconds) { m_delayMs = seconds * 1000; }
    // Puts the pictures in a random order (every order equally likely).
    void Shuffle();

    // Shows the window over the desktop with the parent disabled and runs until Esc, the
    // close button or a close request ends it; then the parent is enabled and activated again.
    void Run(QWidget* parent);

    // The slideshow command: a show of the pictures with "SlideshowDelay", "SlideshowLoop",
    // "SlideshowZoom" and "SlideshowShuffle" of the configuration, run over the parent.
    static void RunSelection(const std::vector<Image*>& images, QWidget* parent);

    // The size a w x h picture is shown at in a client of that size: as it is when it fits
    // above the strip and zoom is off, otherwise scaled by min(W / w, (H - 20) / h) with both
    // sides truncated (never below one pixel).
    static QSize ShownSize(const QSize& picture, const QSize& client, bool zoom);

    // Navigation as the buttons, keys and timer do it (the window must exist for the picture
    // to load; tests call these while Run runs).
    void Next();
    void Previous();
    void PausePlay();
    // One timer tick: Next, and the timer keeps running.
    void Tick();
    // Ends the modal loop.
    void End();

    // State, for the window and for tests.
    const std::vector<Image*>& Images() const { return m_images; }
    unsigned int Index() const { return m_index; }
    bool GetZoom() const { return m_zoom; }
    bool GetLoop() const { return m_loop; }
    int DelayMs() const { return m_delayMs; }
    bool IsTimerRunning() const { return m_timerId != 0; }
    const RasterImage& Bitmap() const { return m_bitmap; }
    // The current picture is being read.
    bool IsLoading() const { return m_loading; }
    // What the screen says instead of a picture that could not be read (empty otherwise).
    const QString& GetProblem() const { return m_problem; }
    // The show whose Run is running (the innermost), else null.
    static QNSlideshowWnd* Running();
    // The window while Run runs, else null.
    QWidget* Window() const;
    // The counter "position / count"; empty when no picture is loaded. A picture too large to
    // decode whole is shown from a reduced decode, and the counter says so after it.
    QString CounterText() const;

private:
    class SlideWindow;
    friend class SlideWindow;

    void CreateControls();
    void LoadCurrentImage();
    void StartTimer();
    void StopTimer();
    void Navigate(unsigned int index);
    void Paint(QWidget* window);
    bool HandleKey(int key);
    void OnTimer(int timerId);

    std::vector<Image*> m_images;
    RasterImage m_bitmap;
    unsigned int m_index = 0;
    bool m_zoom = true;
    bool m_loop = true;
    int m_timerId = 0;
    int m_delayMs = 10000;
    SlideWindow* m_window = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    QEventLoop* m_loopRunner = nullptr;
    bool m_loading = false;
    QString m_problem;
    // Reads for the window while it exists.
    std::unique_ptr<BackgroundTask<RasterImage>> m_reader;
};

#endif
