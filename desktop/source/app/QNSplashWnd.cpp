/*
 * Keeps at most one frameless picture window, found through g_current, in one of two modes.
 * ShowSplash makes the timed mode, whose constructor starts a timer and a filter on the whole
 * application; whichever acts first ends in CloseSplash. ShowProgress makes the mode with a text
 * strip, which has neither and is ended by CloseProgress. The state is plain globals without a
 * lock, so the calls belong on the window thread.
 */
#include "app/QNSplashWnd.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {

bool g_enabled = false;
QNSplashWnd* g_current = nullptr;

} // namespace

// Sees every event of the program while the splash is up.
class QNSplashWnd::InputFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        return QNSplashWnd::HandleInputMessage(event);
    }
};

void QNSplashWnd::SetEnabled(bool enabled) { g_enabled = enabled; }

bool QNSplashWnd::IsEnabled() { return g_enabled; }

QNSplashWnd* QNSplashWnd::Current() { return g_current; }

bool QNSplashWnd::ShowSplash(QWidget* parent, const QString& picturePath)
{
    if (!g_enabled || g_current)
        return false;
    QPixmap picture(picturePath);
    if (picture.isNull())
        return false;
    // The picture is loaded before this, so an unreadable file leaves g_current null and a later
    // call can still succeed.
    g_current = new QNSplashWnd(parent, picture);
    g_current->show();
    return true;
}

bool QNSplashWnd::ShowProgress(const QString& picturePath, const QString& text)
{
    if (g_current)
        return false;
    QPixmap picture(picturePath);
    if (picture.isNull())
        return false;
    g_current = new QNSplashWnd(nullptr, picture, true);
    g_current->m_progressText = text;
    g_current->show();
    return true;
}

void QNSplashWnd::SetProgressText(const QString& text)
{
    // An unchanged text returns early, so a caller may repeat itself many times a second without
    // causing repaints.
    if (!g_current || !g_current->m_progress || g_current->m_progressText == text)
        return;
    g_current->m_progressText = text;
    g_current->update();
}

void QNSplashWnd::CloseProgress()
{
    // Deleted at once, not through CloseSplash; the destructor clears g_current, so a second call
    // does nothing.
    if (g_current && g_current->m_progress)
        delete g_current;
}

bool QNSplashWnd::HandleInputMessage(QEvent* event)
{
    if (!g_current || !event || g_current->m_progress)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        g_current->CloseSplash();
        return true;
    default:
        return false;
    }
}

QNSplashWnd::QNSplashWnd(QWidget* parent, const QPixmap& picture, bool progress)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(picture), m_owner(parent), m_progress(progress)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt does not erase the background then, so paintEvent has to fill the strip below the picture
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(progress ? Qt::BusyCursor : Qt::ArrowCursor);
    QSize size = m_picture.deviceIndependentSize().toSize();
    // The strip is two text lines high: a 400 x 300 picture with a font height of 16 gives a
    // window of 400 x 332.
    if (progress)
        size.rheight() += fontMetrics().height() * 2;
    setFixedSize(size);

    QRect area;
    if (parent && parent->isVisible())
        area = parent->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    // Without a visible parent or a screen the area stays invalid and the window system places the
    // window.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));

    if (progress)
        return;
    m_filter = new InputFilter(this);
    qApp->installEventFilter(m_filter);
    m_timer.start(DisplayMilliseconds, this);
}

QNSplashWnd::~QNSplashWnd()
{
    if (m_filter)
        qApp->removeEventFilter(m_filter);
    if (g_current == this)
        g_current = nullptr;
}

void QNSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (!m_progress)
        return;
    const int top = static_cast<int>(m_picture.deviceIndependentSize().height());
    const QRect line(0, top, width(), height() - top);
    painter.fillRect(line, palette().window());
    painter.setPen(palette().windowText().color());
    // Eight pixels stay free at each side, so the text is shortened to the width less 16: 384 of
    // 400.
    painter.drawText(line.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(m_progressText, Qt::ElideMiddle, line.width() - 16));
}

void QNSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        CloseSplash();
    else
        QWidget::timerEvent(event);
}

void QNSplashWnd::CloseSplash()
{
    m_timer.stop();
    if (m_filter) {
        qApp->removeEventFilter(m_filter);
        // CloseSplash may be running inside this filter's own eventFilter, so the filter must
        // outlive the call.
        m_filter->deleteLater();
        m_filter = nullptr;
    }
    // Cleared now, not at the deferred deletion, so that a new splash can be shown in between; the
    // destructor compares with this and leaves the newer one alone.
    if (g_current == this)
        g_current = nullptr;
    hide();
    if (m_owner)
        m_owner->update();
    deleteLater();
}
