/*
 * Runs a slideshow in a nested event loop. Run builds the window, its buttons and the reader, then
 * blocks until End quits the loop, and takes everything down again. Buttons, keys and the timer
 * all lead to Next or Previous, which pass the new index to Navigate; that stops the timer and
 * starts a background read whose result lands in m_bitmap for Paint. A nonzero m_timerId is what
 * marks the show as playing.
 */
#include "browse/QNSlideshowWnd.h"
#include "browse/QNScreenSaverInhibitor.h"
#include "xml/XercesLabelFile.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageOperations.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "files/ImageFileHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <random>

// The window of a running show: black, no frame, every event handed to the show.
class QNSlideshowWnd::SlideWindow : public QWidget {
public:
    explicit SlideWindow(QNSlideshowWnd& show)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_show(show)
    {
        // Closing this window must not count towards quitting the application.
        setAttribute(Qt::WA_QuitOnClose, false);
        // Paint fills the whole area itself, so Qt need not erase it first, which would flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::ArrowCursor);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_show.Paint(this); }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_show.HandleKey(event->key()))
            QWidget::keyPressEvent(event);
    }

    void timerEvent(QTimerEvent* event) override { m_show.OnTimer(event->timerId()); }

    // A close request ends the show; Run hides and destroys the window.
    void closeEvent(QCloseEvent* event) override
    {
        // Accepting the event would let Qt close the window while Run still uses it.
        event->ignore();
        m_show.End();
    }

private:
    QNSlideshowWnd& m_show;
};

namespace {
QNSlideshowWnd* g_running = nullptr;

QString ScreenSaverReason()
{
    // A missing label must not keep the show from starting, so a fixed text stands in.
    try {
        return QString::fromStdString(XercesLabelFile::Instance().GetLabel("UISlideshowScreenSaverReason"));
    } catch (...) {
        return QStringLiteral("Slideshow");
    }
}
} // namespace

QNSlideshowWnd* QNSlideshowWnd::Running() { return g_running; }

QNSlideshowWnd::QNSlideshowWnd(std::vector<Image*> images) : m_images(std::move(images)) {}

QNSlideshowWnd::~QNSlideshowWnd()
{
    // Run normally leaves no timer or window behind. The timer goes first because StopTimer needs
    // the window to kill it.
    StopTimer();
    delete m_window;
}

void QNSlideshowWnd::Shuffle()
{
    std::random_device seed;
    std::mt19937 generator(seed());
    std::shuffle(m_images.begin(), m_images.end(), generator);
}

QWidget* QNSlideshowWnd::Window() const { return m_window; }

// Works on the area above the strip. A 3000 x 2120 picture in a 1920 x 1080 client has 1060 pixels
// of height, so the factor is min(0.64, 0.5) = 0.5 and the result 1500 x 1060. A 400 x 300 picture
// stays as it is unless zoom is on.
QSize QNSlideshowWnd::ShownSize(const QSize& picture, const QSize& client, bool zoom)
{
    const int w = picture.width();
    const int h = picture.height();
    const int W = client.width();
    const int H = client.height() - StripHeight;
    // Keeps the divisions below from a zero side.
    if (w <= 0 || h <= 0)
        return picture;
    if (W >= w && H >= h && !zoom)
        return picture;
    const double s = std::min(static_cast<double>(W) / w, static_cast<double>(H) / h);
    const int sw = static_cast<int>(std::trunc(w * s));
    const int sh = static_cast<int>(std::trunc(h * s));
    // A very flat picture, say 10000 x 2 at factor 0.192, would otherwise truncate to a height of
    // 0.
    return QSize(std::max(1, sw), std::max(1, sh));
}

void QNSlideshowWnd::RunSelection(const std::vector<Image*>& images, QWidget* parent)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    QNSlideshowWnd show(images);
    show.SetDelaySeconds(config.GetInt("SlideshowDelay"));
    show.SetLoop(config.GetBool("SlideshowLoop"));
    show.SetZoom(config.GetBool("SlideshowZoom"));
    // Shuffling comes before Run because Run loads the picture at the current index straight away.
    if (config.GetBool("SlideshowShuffle"))
        show.Shuffle();
    show.Run(parent);
}

void QNSlideshowWnd::Run(QWidget* parent)
{
    // A second Run on a show that is already running does nothing.
    if (m_window)
        return;
    // Remembers whether this call disabled the parent, so that a parent disabled by someone else
    // stays that way afterwards.
    const bool disabledParent = parent && parent->isEnabled();
    if (disabledParent)
        parent->setEnabled(false);

    m_window = new SlideWindow(*this);
    m_window->setWindowModality(Qt::ApplicationModal);
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 800, 600);
    m_window->setGeometry(desktop);
    if (parent && parent->window()->windowHandle()) {
        // Forces the native window into being; without it windowHandle could still be null and the
        // transient parent would not be set.
        m_window->winId();
        if (QWindow* handle = m_window->windowHandle())
            handle->setTransientParent(parent->window()->windowHandle());
    }
    // Needs the geometry set above, since the buttons are placed from the window's width and
    // height.
    CreateControls();
    m_window->show();
    m_window->activateWindow();
    m_window->setFocus(Qt::ActiveWindowFocusReason);

    // The screen saver stays off while the show runs, released however the show ends.
    QNScreenSaverInhibitor keepAwake(ScreenSaverReason());

    QEventLoop loop;
    m_loopRunner = &loop;
    // Shows can nest: the outer one is put back when this loop ends, so Running names the
    // innermost.
    QNSlideshowWnd* outer = g_running;
    g_running = this;
    loop.exec();
    g_running = outer;
    m_loopRunner = nullptr;

    StopTimer();
    // Must be read before hide, which takes the activation away from the window.
    const bool wasActive = QApplication::activeWindow() == m_window;
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->hide();
    if (disabledParent)
        parent->setEnabled(true);
    if (wasActive && parent)
        parent->activateWindow();
    // The reader was created on m_window and its completion uses this show, so it goes before the
    // window does.
    m_reader.reset();
    m_loading = false;
    delete m_window;
    m_window = nullptr;
    // The buttons were children of the window and died with it; StartTimer and StopTimer test
    // m_play for null.
    m_previous = m_play = m_next = m_close = nullptr;
}

void QNSlideshowWnd::CreateControls()
{
    const int R = m_window->width();
    const int B = m_window->height();
    // The offset counts from the right edge: in a 1920 x 1080 window, offset 80 puts a button at x
    // 1840, y 1060.
    const auto button = [this, R, B](int offset, const QString& text, int id, auto action) {
        auto* b = new QPushButton(text, m_window);
        ControlId::Set(b, id);
        // Without this a clicked button would take the keyboard focus, and Space would press it
        // instead of showing the next picture.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(R - offset, B - ButtonSize, ButtonSize, ButtonSize);
        QObject::connect(b, &QPushButton::clicked, m_window, [this, action] {
            (this->*action)();
            if (m_window)
                m_window->setFocus(Qt::OtherFocusReason);
        });
        b->show();
        return b;
    };
    m_previous = button(80, QStringLiteral("<<"), PreviousId, &QNSlideshowWnd::Previous);
    // The label stays blank until StartTimer sets it, and so for good in a show without pictures.
    m_play = button(60, QString(), PlayId, &QNSlideshowWnd::PausePlay);
    m_next = button(40, QStringLiteral(">>"), NextId, &QNSlideshowWnd::Next);
    m_close = button(20, QStringLiteral("X"), CloseId, &QNSlideshowWnd::End);
    // Must exist before LoadCurrentImage, which returns early without a reader.
    m_reader = std::make_unique<BackgroundTask<RasterImage>>(m_window);
    if (!m_images.empty()) {
        LoadCurrentImage();
        StartTimer();
    }
}

// Drops the shown picture and any read under way, then starts reading the one at m_index. Until
// the completion runs, m_bitmap is empty and m_loading is true, which Paint shows as the loading
// text.
void QNSlideshowWnd::LoadCurrentImage()
{
    m_bitmap.Free();
    m_loading = false;
    m_problem.clear();
    if (m_reader)
        m_reader->Cancel();
    if (m_images.empty() || m_index >= m_images.size() || !m_reader)
        return;
    Image* image = m_images[m_index];
    std::string path;
    try {
        path = ImageFilePath(image, true);
    } catch (const QNException& e) {
        QN::DebugOutput("Slideshow picture not shown: " + e.GetMessage());
        // The path is still empty here, so the check below ends the load with m_loading false and
        // Paint shows this text.
        m_problem = PictureFileProblem(path, e.GetMessage());
    }
    if (path.empty())
        return;
    // The worker gets copies of the path, size and zoom and not this, since the show's members may
    // change while it reads.
    const QSize client = m_window ? m_window->size() : QSize();
    const bool zoom = m_zoom;
    m_loading = true;
    m_reader->Run(
        [path, client, zoom] {
            RasterImage picture = ImageFileReader::LoadForViewing(path);
            const QSize shown =
                ShownSize(QSize(picture.GetWidth(), picture.GetHeight()), client, zoom);
            // Scaling on the worker leaves Paint with a plain draw at full size; a picture already
            // at its shown size skips the step.
            if (shown != QSize(picture.GetWidth(), picture.GetHeight()))
                ImageOperations::Resize(picture, shown.width(), shown.height(),
                                        ImageOperations::ResizeFast);
            return picture;
        },
        [this, path](RasterImage picture, const std::string& error) {
            // A picture that failed: the show goes on over a black screen that says why.
            if (!error.empty()) {
                QN::DebugOutput("Slideshow picture not shown: " + error);
                m_problem = PictureFileProblem(path, error);
            }
            m_bitmap = std::move(picture);
            m_loading = false;
            if (m_window)
                m_window->update();
        });
}

void QNSlideshowWnd::StartTimer()
{
    // A second timer would overwrite the id of the first, which could then no longer be killed.
    if (m_timerId != 0 || !m_window)
        return;
    // A negative delay becomes 0. The delay is read only here, so a new value counts from the next
    // start of the timer.
    m_timerId = m_window->startTimer(std::max(0, m_delayMs));
    if (m_play)
        m_play->setText(QStringLiteral("||"));
}

void QNSlideshowWnd::StopTimer()
{
    if (m_timerId == 0)
        return;
    if (m_window)
        m_window->killTimer(m_timerId);
    // Cleared even without a window, since 0 is what stands for paused.
    m_timerId = 0;
    if (m_play)
        m_play->setText(QStringLiteral(">"));
}

// Stopping the timer on a change of index is what pauses the show after a user's step; Tick starts
// it again. When the index stays the same, as at the last picture without loop, neither the
// picture nor the timer is touched.
void QNSlideshowWnd::Navigate(unsigned int index)
{
    if (index != m_index) {
        m_index = index;
        StopTimer();
        LoadCurrentImage();
        if (m_window)
            m_window->update();
    }
    if (m_window)
        m_window->setFocus(Qt::OtherFocusReason);
}

void QNSlideshowWnd::Next()
{
    const auto count = static_cast<unsigned int>(m_images.size());
    if (count == 0)
        return;
    unsigned int index = m_index;
    // With 5 pictures, index 4 goes to 0 when looping and stays 4 otherwise. The early return
    // above keeps count - 1 from wrapping.
    if (m_loop)
        index = (m_index + 1) % count;
    else if (m_index < count - 1)
        index = m_index + 1;
    Navigate(index);
}

void QNSlideshowWnd::Previous()
{
    const auto count = static_cast<unsigned int>(m_images.size());
    if (count == 0)
        return;
    unsigned int index = m_index;
    // Adding count first keeps the unsigned sum from dropping below zero: with 5 pictures, index 0
    // gives 4 % 5 = 4 and index 3 gives 7 % 5 = 2.
    if (m_loop)
        index = (count + m_index - 1) % count;
    else if (m_index > 0)
        index = m_index - 1;
    Navigate(index);
}

void QNSlideshowWnd::PausePlay()
{
    if (m_images.empty())
        return;
    // Resuming starts a fresh timer, so the current picture gets a full delay again.
    if (m_timerId != 0)
        StopTimer();
    else
        StartTimer();
    if (m_window)
        m_window->setFocus(Qt::OtherFocusReason);
}

void QNSlideshowWnd::Tick()
{
    Next();
    // Navigate stopped the timer if the picture changed. The new delay counts from the step, not
    // from the moment the picture has been read.
    if (m_timerId == 0)
        StartTimer();
}

void QNSlideshowWnd::OnTimer(int timerId)
{
    // Ignores ticks of other timers on the window and a late one from a timer already stopped.
    if (timerId == m_timerId && m_timerId != 0)
        Tick();
}

void QNSlideshowWnd::End()
{
    // Only asks the loop to return; the cleanup happens in Run. Outside Run the pointer is null
    // and nothing happens.
    if (m_loopRunner)
        m_loopRunner->quit();
}

bool QNSlideshowWnd::HandleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape: End(); return true;
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down: Next(); return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up: Previous(); return true;
    // An unhandled key goes on to QWidget's own handling.
    default: return false;
    }
}

QString QNSlideshowWnd::CounterText() const
{
    if (!m_bitmap.IsAllocated())
        return QString();
    // The index counts from 0, the text from 1: the first of 12 pictures reads "1 / 12".
    const QString counter = QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_images.size());
    if (!m_bitmap.IsReduced())
        return counter;
    // Too large to decode whole: shown from a reduced decode, and the strip says so.
    const ImageFileInfo& file = m_bitmap.GetFileInfo();
    return counter + QStringLiteral(" - ") +
           LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIPictureShownReduced")),
                                  {QString::number(file.DisplayWidth()), QString::number(file.DisplayHeight())});
}

void QNSlideshowWnd::Paint(QWidget* window)
{
    QPainter painter(window);
    const QRect client = window->rect();
    painter.fillRect(client, Qt::black);
    // No picture means one of three screens: the loading text in the strip, the problem text in
    // the middle, or plain black. The counter is left out in each case.
    if (!m_bitmap.IsAllocated()) {
        if (m_loading) {
            painter.setPen(QColor(128, 128, 128));
            painter.drawText(QRect(0, client.height() - StripHeight, client.width(), StripHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             LabelText(XercesLabelFile::Instance().GetLabel("UIPictureLoading")));
        } else if (!m_problem.isEmpty()) {
            painter.setPen(QColor(192, 192, 192));
            painter.drawText(client.adjusted(20, 20, -20, -StripHeight), Qt::AlignCenter | Qt::TextWordWrap, m_problem);
        }
        return;
    }
    // Centred in the area above the counter strip.
    const int right = client.width();
    const int bottom = client.height() - StripHeight;
    // A picture 1500 wide in a client 1920 wide starts at 960 - 750 = 210.
    const int x = right / 2 - m_bitmap.GetWidth() / 2;
    const int y = bottom / 2 - m_bitmap.GetHeight() / 2;
    painter.drawImage(QPoint(x, y), m_bitmap.GetImage());
    const QRect strip(0, bottom, client.width(), StripHeight);
    painter.fillRect(strip, Qt::black);
    painter.setPen(QColor(128, 128, 128));
    painter.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, CounterText());
}
