#include "controls/QNProgressWnd.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "system/QNMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TextWidth = 390;
constexpr int Margin = 10;
constexpr int MaxTextLength = 511;

// Never the active window: at start-up that is the splash, which deletes its children with
// itself after two seconds and would take a running operation's window along.
QWidget* MainWindowOr(QWidget* parent)
{
    if (parent)
        return parent;
    return QNMainWindow::Get();
}

} // namespace

QNProgressWnd::QNProgressWnd(QWidget* parent, const QString& title, bool smooth)
    : QWidget(MainWindowOr(parent), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (!title.isEmpty())
        m_title = title;
    setWindowTitle(m_title);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QApplication::font("QMessageBox"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setCursor(Qt::BusyCursor);
    CreateControls(smooth);
    show();
}

QNProgressWnd::~QNProgressWnd()
{
    EndModal();
}

void QNProgressWnd::CreateControls(bool smooth)
{
    const QFontMetrics metrics(font());
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);

    m_text = new QLabel(this);
    ControlId::Set(m_text, TextId);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(false);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int textHeight = metrics.lineSpacing() * m_textLines;
    // The classic width, or sixty average letters of the window's font.
    const int textWidth = std::max(TextWidth, 60 * metrics.averageCharWidth());
    m_text->setGeometry(Margin, Margin, textWidth, textHeight);

    const int rowTop = Margin + textHeight + Margin;
    const int rowHeight = metrics.height() + 3 * edge;
    m_bar = new QProgressBar(this);
    ControlId::Set(m_bar, BarId);
    m_bar->setTextVisible(false);
    m_bar->setRange(m_lower, m_upper);
    m_bar->setValue(m_position);
    // A block bar unless smooth: the style draws chunks where it can.
    m_bar->setProperty("smooth", smooth);
    m_bar->setGeometry(Margin, rowTop + edge, textWidth, rowHeight - 2 * edge);

    setFixedSize(textWidth + 2 * Margin, textHeight + rowHeight + 30);

    const QWidget* owner = parentWidget();
    QRect area = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    if (!area.isValid())
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void QNProgressWnd::BeginModal(const QString& title, bool smooth)
{
    if (!title.isEmpty()) {
        m_title = title;
        setWindowTitle(m_title);
    }
    m_bar->setProperty("smooth", smooth);
    if (m_modal)
        return;
    // The last enabled window in the chain above this one.
    QWidget* top = nullptr;
    for (QWidget* w = parentWidget(); w && w->isEnabled(); w = w->parentWidget())
        top = w;
    if (top) {
        top->setEnabled(false);
        m_disabledOwner = top;
    }
    setEnabled(true);
    m_modal = true;
}

void QNProgressWnd::EndModal()
{
    if (!m_modal)
        return;
    if (m_disabledOwner)
        m_disabledOwner->setEnabled(true);
    m_disabledOwner = nullptr;
    m_modal = false;
}

void QNProgressWnd::SetRange(int lower, int upper, int step)
{
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    m_bar->setRange(lower, std::max(lower, upper));
}

int QNProgressWnd::SetPos(int position)
{
    if (isHidden() && !m_cancelled)
        show();
    const int previous = m_position;
    m_position = position;
    int percent = 0;
    if (m_lower < m_upper)
        percent = int(std::floor(double(position - m_lower) * 100.0 / double(m_upper - m_lower) + 0.5));
    if (percent != m_percent) {
        m_percent = percent;
        setWindowTitle(QStringLiteral("%1 [%2%]").arg(m_title).arg(percent));
    }
    m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
    return previous;
}

int QNProgressWnd::Step() { return SetPos(m_position + m_step); }

void QNProgressWnd::SetText(const QString& text)
{
    m_fullText = text.left(MaxTextLength);
    // A line longer than the window shows its start and its end (a path its folder and its
    // file name) with an ellipsis between them.
    const QFontMetrics metrics(m_text->font());
    QStringList lines = m_fullText.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, m_text->width());
    m_text->setText(lines.join(QLatin1Char('\n')));
}

void QNProgressWnd::SetText(const QString& format, const QStringList& values)
{
    SetText(LabelFormatter::Format(format, values));
}

QString QNProgressWnd::GetText() const { return m_fullText; }

bool QNProgressWnd::PumpMessages(bool escCancels)
{
    if (m_modal && isVisible() && !isActiveWindow())
        activateWindow();
    if (m_cancelled)
        return true;
    m_escCancels = escCancels;
    QApplication::processEvents();
    m_escCancels = false;
    return m_cancelled;
}

void QNProgressWnd::Cancel()
{
    m_cancelled = true;
    if (isVisible())
        hide();
    if (m_modal)
        EndModal();
    if (QWidget* owner = parentWidget()) {
        owner->window()->raise();
        owner->window()->activateWindow();
    }
}

void QNProgressWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_escCancels) {
        Cancel();
        return;
    }
    // Esc must not close the window behind the operation's back.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QNProgressWnd::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar is a cancel (when the operation allows one); the owner's
    // code destroys the window.
    event->ignore();
    if (m_closeCancels && !m_cancelled)
        Cancel();
}
