/*
 * Sets up the main window with its toolbar, status line and stored position, and serves the views
 * that run inside it. A mode change is only requested by SetMode and takes effect later from the
 * event loop. Move, resize and state events all lead to StorePlacement, which writes the window's
 * place to the configuration while saving is switched on. The update page's address is built from
 * a configured base.
 */
#include "ui/QNMainFrame.h"

#include "core/DebugSink.h"
#include "core/QNException.h"
#include "core/Rectangle.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesLabelFile.h"
#include "ui/ControlId.h"
#include "ui/LabelFormatter.h"
#include "ui/QNApplication.h"
#include "ui/QNPrompt.h"
#include "ui/QNUrlOpener.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QUrlQuery>

QNMainFrame::QNMainFrame(QWidget* parent) : QMainWindow(parent)
{
    m_appTitle = LabelText(XercesLabelFile::Instance().GetLabel("UITitleSprig")) +
                 QStringLiteral(" 2.0");
    setWindowTitle(m_appTitle);
    setWindowIcon(QIcon(QStringLiteral(":/qncatalogue/icon.png")));
    setMinimumSize(MinimumWidth, MinimumHeight);

    m_toolbar = new QToolBar(this);
    ControlId::Set(m_toolbar, ToolbarId);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setFont(QNApplication::AppDefaultFont());
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Hidden until a view calls ShowToolbar with an id other than 0.
    m_toolbar->hide();

    QStatusBar* bar = statusBar();
    ControlId::Set(bar, StatusBarId);
    bar->setFont(QNApplication::AppDefaultFont());
    m_statusPane = new QLabel(bar);
    // Plain text keeps a message containing angle brackets from being read as markup.
    m_statusPane->setTextFormat(Qt::PlainText);
    bar->addWidget(m_statusPane, 1);

    SetMode(1);

    // Applied as the geometry without the window frame, the same measure that StorePlacement
    // saves, so the window does not drift from run to run.
    const Rectangle r = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    setGeometry(r.GetX1(), r.GetY1(), r.GetWidth(), r.GetHeight());
}

QNMainFrame::~QNMainFrame() = default;

int QNMainFrame::CurrentMode() const { return m_currentMode; }

// The queued call lets the handler that asked for the change finish first; CurrentMode gives the
// old mode until then. The request is a single field: SetMode(2) followed by SetMode(3) queues two
// switches, and both set 3. SwitchMode is found by its name at run time, so renaming it would
// still compile.
void QNMainFrame::SetMode(int mode)
{
    m_requestedMode = mode;
    QMetaObject::invokeMethod(this, "SwitchMode", Qt::QueuedConnection);
}

void QNMainFrame::SwitchMode() { m_currentMode = m_requestedMode; }

void QNMainFrame::GoBack() {}

void QNMainFrame::GoForward() {}

QToolBar* QNMainFrame::ShowToolbar(int toolbarId)
{
    m_toolbar->setVisible(toolbarId != 0);
    return m_toolbar;
}

QToolBar* QNMainFrame::GetToolbar() const { return m_toolbar; }

// Returns a reference, so an unknown id needs a static empty string; a local one would be gone on
// return.
const QString& QNMainFrame::ToolTipText(int commandId) const
{
    static const QString empty;
    auto it = m_tooltips.find(commandId);
    return it == m_tooltips.end() ? empty : it->second;
}

QString QNMainFrame::StatusText() const { return m_statusPane->text(); }

void QNMainFrame::SetStatusText(const QString& text)
{
    m_statusPane->setText(text);
    // Repaints at once, so the text appears even while long work keeps the event loop from
    // running.
    m_statusPane->repaint();
}

void QNMainFrame::SetSavePlacement(bool on) { m_savePlacement = on; }

QUrl QNMainFrame::ProductUpdateUrl()
{
    QString base =
        LabelText(XercesConfigurationFile::Instance().GetString("ProductUpdateURL")).trimmed();
    if (base.isEmpty())
        return {};
    // Without the final slash, resolving would replace the last path segment: /app gives
    // /update.php, while /app/ gives /app/update.php.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl url = QUrl(base, QUrl::StrictMode).resolved(QUrl(QStringLiteral("update.php")));
    // A base without a scheme can still be a valid relative URL, so the scheme is tested
    // separately. An empty URL tells the caller that there is no usable address.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("edition"), QStringLiteral("sprig"));
    query.addQueryItem(QStringLiteral("version"), QString::number(20));
    url.setQuery(query);
    return url;
}

bool QNMainFrame::ShowProductUpdates()
{
    const QUrl url = ProductUpdateUrl();
    if (url.isEmpty()) {
        QN::DebugOutput("No product-update address is configured (ProductUpdateURL)");
        return false;
    }
    return QNUrlOpener::Open(url);
}

void QNMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    StorePlacement();
}

void QNMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StorePlacement();
}

void QNMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        StorePlacement();
}

void QNMainFrame::StorePlacement()
{
    // A minimized window stores nothing, which keeps the last useful placement.
    if (!m_savePlacement || isMinimized())
        return;
    try {
        XercesConfigurationFile& config = XercesConfigurationFile::Instance();
        if (isMaximized() || isFullScreen()) {
            // Only the flag is written, so the stored rectangle remains that of the normal window.
            config.SetBool("MainWindowMaximized", true);
        } else {
            // The right and bottom edges are computed, because QRect::right() is one less than
            // left plus width: left 100 and width 800 must give 900, not 899, or the window would
            // shrink with each save.
            const QRect g = geometry();
            config.SetRect("MainWindowPosition",
                           Rectangle(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
            config.SetBool("MainWindowMaximized", false);
        }
    } catch (const QNException& e) {
        // Reported once: a placement that cannot be stored is not worth a box per pixel.
        m_savePlacement = false;
        // Saving is already off when the box opens, so events arriving meanwhile do not open
        // another; SetSavePlacement(true) turns it on again.
        QNPrompt::ReportException(this, e);
    }
}
