/*
 * Builds a tool window around a tab control with a single page and turns window events into a
 * stored placement or a hidden window. Moves and resizes both end in StorePosition, which hands
 * the rectangle to the configuration at once. Escape goes through close(), so it ends in
 * closeEvent just as the close box does.
 */
#include "elements/QNTemplateWindow.h"

#include "model/exceptions/QNException.h"
#include "model/values/Rectangle.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "elements/QNTemplateCollectionPage.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

QNTemplateWindow::QNTemplateWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(LabelText(XercesLabelFile::Instance().GetLabel("UITemplateCaption")));
    m_tabs = new QTabWidget(this);
    ControlId::Set(m_tabs, TabControlId);
    m_tabs->setFont(QNAppFonts::AppDefaultFont());
    // Created without a parent: addTab hands it to the tab control, which deletes it along with
    // the window.
    m_page = new QNTemplateCollectionPage;
    m_tabs->addTab(m_page, m_page->GetTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tabs);
    // The classic 300 x 320, or more where the toolbar's texts need it.
    resize(QSize(300, 320).expandedTo(sizeHint()));
    hide();
}

QNTemplateWindow::~QNTemplateWindow() = default;

void QNTemplateWindow::RefreshPage()
{
    if (m_page)
        m_page->RefreshList();
}

void QNTemplateWindow::StorePosition()
{
    const QRect r = frameGeometry();
    try {
        // Right and bottom are computed because QRect::right() is one less than left + width: a
        // frame at 100, 300 wide, gives 400, not 399.
        XercesConfigurationFile::Instance().SetRect(PositionKey, Rectangle(r.left(), r.top(), r.left() + r.width(),
                                                                           r.top() + r.height()));
    } catch (const QN::QNException&) {
        // The placement is a convenience: a configuration that cannot take it keeps the old one.
    }
}

void QNTemplateWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    StorePosition();
}

void QNTemplateWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    StorePosition();
}

void QNTemplateWindow::closeEvent(QCloseEvent* event)
{
    // An accepted close event would let Qt go on with the close; ignored, it leaves only the hide
    // below.
    event->ignore();
    hide();
    if (QWidget* owner = parentWidget()) {
        // The parent may be a nested view, and only a top-level window can be raised and activated
        // among the others.
        QWidget* main = owner->window();
        main->raise();
        main->activateWindow();
        main->setFocus();
    }
}

void QNTemplateWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
