/*
 * Stacks a preview above an explorer in a vertical splitter and carries the row heights from one
 * panel to the next through the configuration. The constructor fills the splitter and reads the
 * heights, resizeEvent holds back room for the explorer, and the destructor writes the heights.
 * The explorer comes from a process-wide factory if one is set.
 */
#include "frame/QNMetadataPanel.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "controls/ControlId.h"
#include "explorer/QNMetadataExplorer.h"
#include "tray/QNPreviewPanel.h"
#include "controls/QNSplitterWnd.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace {

// A local static is made on first use, so a factory can be set at any time. While it is empty the
// constructor makes a QNMetadataExplorer.
QNMetadataPanel::ExplorerFactory& Factory()
{
    static QNMetadataPanel::ExplorerFactory factory;
    return factory;
}

int StoredHeight(const char* key, int fallback)
{
    try {
        return XercesConfigurationFile::Instance().GetInt(key);
    } catch (const QNException& e) {
        QN::DebugOutput(std::string("Metadata panel: ") + key + " not read: " + e.GetMessage());
        return fallback;
    }
}

} // namespace

// Affects panels made afterwards. The caller can pass the returned factory back in to restore the
// earlier state.
QNMetadataPanel::ExplorerFactory QNMetadataPanel::SetExplorerFactory(ExplorerFactory factory)
{
    ExplorerFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

QNMetadataPanel::QNMetadataPanel(QWidget* parent) : QWidget(parent)
{
    m_splitter = new QNSplitterWnd(Qt::Vertical, this);
    ControlId::Set(m_splitter, SplitterId);
    m_preview = new QNPreviewPanel;
    m_preview->resize(500, 230);
    m_splitter->addWidget(m_preview);
    // A factory that returns null also falls back to the standard explorer.
    m_explorer = Factory() ? Factory()(m_splitter) : nullptr;
    if (!m_explorer)
        m_explorer = new QNMetadataExplorer;
    m_explorer->resize(500, 300);
    // A new need of the explorer (its blocks or captions changed) reaches the rows'
    // splitter as a layout request, and is passed on upwards.
    m_splitter->installEventFilter(this);
    m_splitter->addWidget(m_explorer);
    m_splitter->SetPaneInfo(0, StoredHeight("MetadataPanelTop", 230), RowMinimum);
    m_splitter->SetPaneInfo(1, StoredHeight("MetadataPanelBottom", 300), RowMinimum);
    m_splitter->setGeometry(rect());
    m_splitter->show();
}

// The splitter is a child widget, deleted later by QWidget's destructor, so its sizes can still be
// read here.
QNMetadataPanel::~QNMetadataPanel() { StoreRowHeights(); }

QSize QNMetadataPanel::minimumSizeHint() const
{
    const QSize own = QWidget::minimumSizeHint();
    const int explorer = m_explorer ? m_explorer->minimumSizeHint().width() : 0;
    return {std::max(explorer, own.width()), own.height()};
}

// Passes the event on to the base class, so the splitter still handles its own layout request.
bool QNMetadataPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitter && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void QNMetadataPanel::StoreRowHeights() noexcept
{
    try {
        const QList<int> sizes = m_splitter->sizes();
        // A row without a height, collapsed or not laid out, is stored with its ideal height, so
        // the next panel does not open with a row of 0.
        const int top = sizes.size() == 2 && sizes[0] > 0 ? sizes[0] : m_splitter->PaneIdeal(0);
        const int bottom = sizes.size() == 2 && sizes[1] > 0 ? sizes[1] : m_splitter->PaneIdeal(1);
        XercesConfigurationFile& config = XercesConfigurationFile::Instance();
        config.SetInt("MetadataPanelTop", top);
        config.SetInt("MetadataPanelBottom", bottom);
    } catch (const QNException& e) {
        QN::DebugOutput("Metadata panel: row heights not stored: " + e.GetMessage());
    } catch (...) {
        QN::DebugOutput("Metadata panel: row heights not stored");
    }
}

void QNMetadataPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    m_splitter->setGeometry(rect());
    const QList<int> sizes = m_splitter->sizes();
    const int top = sizes.isEmpty() || sizes[0] <= 0 ? m_splitter->PaneIdeal(0) : sizes[0];
    // At a height of 420 with a top row of 230, the explorer would get 190; the top row is set to
    // 420 - 210 = 210 instead.
    if (h > ExplorerKeep && h - top < ExplorerKeep) {
        m_splitter->SetPaneInfo(0, h - ExplorerKeep, m_splitter->PaneMinimum(0));
        m_splitter->RecalcLayout();
    }
}
