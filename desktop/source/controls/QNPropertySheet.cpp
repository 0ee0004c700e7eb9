/*
 * Runs a dialog of tabbed pages that share OK, Cancel, Apply and Help buttons. The first showing
 * creates the current page, sizes the sheet for the largest page and sets the tab order; other
 * pages are created when their tab is first opened. Leaving a tab asks the old page for
 * permission, while OK and Apply ask the current page and then let each created page write its
 * values. m_current is the page the sheet regards as active, and it can differ briefly from the
 * tab control's index during a switch. Page hooks run through Guarded, so a failure becomes a
 * message and a false result. When the run ends, created pages get OnDestroy once.
 */
#include "controls/QNPropertySheet.h"

#include "controls/QNTabOrder.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNHelp.h"
#include "system/QNPrompt.h"
#include "controls/QNPropertyPage.h"
#include "system/QNScreenPlacement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Runs a page or sheet callback; failures are shown and reported as false.
template <class F>
bool Guarded(QWidget* parent, F&& f)
{
    // These callbacks run inside Qt's event handling, which exceptions must not cross, so each
    // kind is caught and shown here.
    try {
        f();
        return true;
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(parent, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(parent, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(parent);
    }
    return false;
}

// The label file's text for a button; the English word while no label file is loaded.
QString ButtonText(const char* key, const char* fallback)
{
    try {
        return LabelText(XercesLabelFile::Instance().GetLabel(key));
    } catch (...) {
        return QString::fromLatin1(fallback);
    }
}

} // namespace

QNPropertySheet::QNPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    ControlId::Set(m_tabs, TabControlId);
    layout->addWidget(m_tabs, 1);

    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addStretch(1);
    m_ok = new QPushButton(ButtonText("UIDialogOK", "OK"), this);
    m_cancel = new QPushButton(ButtonText("UIDialogCancel", "Cancel"), this);
    m_apply = new QPushButton(ButtonText("UIDialogApply", "Apply"), this);
    m_help = new QPushButton(ButtonText("UIDialogHelp", "Help"), this);
    ControlId::Set(m_ok, OkId);
    ControlId::Set(m_cancel, CancelId);
    ControlId::Set(m_apply, ApplyId);
    ControlId::Set(m_help, HelpId);
    for (QPushButton* b : {m_ok, m_cancel, m_apply, m_help}) {
        // Without this a focused button would take over Enter; now Enter there goes to OK, the
        // default button.
        b->setAutoDefault(false);
        m_buttonRow->addWidget(b);
    }
    m_ok->setDefault(true);
    m_apply->setEnabled(false);
    m_help->setVisible(false);
    layout->addLayout(m_buttonRow);

    connect(m_ok, &QPushButton::clicked, this, [this] { PressButton(Ok); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { PressButton(Cancel); });
    connect(m_apply, &QPushButton::clicked, this, [this] { PressButton(Apply); });
    connect(m_help, &QPushButton::clicked, this, [this] { PressButton(Help); });
    connect(m_tabs, &QTabWidget::currentChanged, this, &QNPropertySheet::OnTabChanged);
}

QNPropertySheet::~QNPropertySheet()
{
    // A sheet destroyed while still open ends its run here.
    if (m_initialised && !m_finished)
        FinishPages();
}

void QNPropertySheet::AddPage(QNPropertyPage* page)
{
    AddPage(page, nullptr);
}

// Adds a page together with an optional maker of a second copy, used for measuring the page before
// it is opened. The two vectors grow in step, so one index serves both, and it matches the tab
// index too.
void QNPropertySheet::AddPage(QNPropertyPage* page,
                              std::function<QNPropertyPage*()> makeMeasuringPage)
{
    if (!page)
        return;
    page->m_sheet = this;
    m_pages.push_back(page);
    m_measuringPages.push_back(std::move(makeMeasuringPage));
    // Each page lies in a scroller of its own, which scrolls only when the screen has less
    // room than the largest page needs.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    scroller->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the page's background filling on.
    page->setAutoFillBackground(false);
    // Adding the first tab makes the control emit currentChanged; the flag keeps OnTabChanged from
    // treating that as a switch by the user.
    m_switching = true;
    m_tabs->addTab(scroller, page->Title());
    m_switching = false;
    if (m_current < 0)
        m_current = m_tabs->currentIndex();
    if (m_initialised && m_tabs->currentIndex() == m_current)
        UpdateApplyButton();
}

QNPropertyPage* QNPropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int QNPropertySheet::GetPageIndex(const QNPropertyPage* page) const
{
    for (int i = 0; i < PageCount(); ++i) {
        // AddPage refuses null, so a null page is not found and gives -1, which SetActivePage
        // turns into false.
        if (m_pages[static_cast<size_t>(i)] == page)
            return i;
    }
    return -1;
}

int QNPropertySheet::GetActiveIndex() const { return m_current; }

QNPropertyPage* QNPropertySheet::GetActivePage() const { return GetPage(m_current); }

bool QNPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= PageCount())
        return false;
    if (index == m_current)
        return true;
    m_tabs->setCurrentIndex(index);
    // setCurrentIndex runs OnTabChanged before it returns, and the old page may refuse to be left.
    // In that case m_current is unchanged and the result is false.
    return m_current == index;
}

bool QNPropertySheet::SetActivePage(QNPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

QPushButton* QNPropertySheet::Button(StandardButton button) const
{
    switch (button) {
    case Ok:
        return m_ok;
    case Cancel:
        return m_cancel;
    case Apply:
        return m_apply;
    case Help:
        return m_help;
    }
    return nullptr;
}

void QNPropertySheet::SetButtonVisible(StandardButton button, bool visible)
{
    if (QPushButton* b = Button(button))
        b->setVisible(visible);
}

void QNPropertySheet::AddButton(QPushButton* button)
{
    if (!button)
        return;
    // The sheet becomes the button's owner. Its click is not connected here, so that is left to
    // the caller.
    button->setParent(this);
    button->setAutoDefault(false);
    m_buttonRow->addWidget(button);
}

void QNPropertySheet::PressButton(StandardButton button)
{
    QPushButton* b = Button(button);
    // isHidden tells whether the button itself was hidden, not whether it is on screen, so a press
    // also works while the sheet is not showing. Help is hidden from the start and is ignored
    // until SetButtonVisible shows it.
    if (!b || !b->isEnabled() || b->isHidden())
        return;
    switch (button) {
    case Ok:
        accept();
        break;
    case Cancel:
        reject();
        break;
    case Apply:
        ApplyPages();
        break;
    case Help:
        QNHelp::Show(this);
        break;
    }
}

// Asks the current page for permission, then has the created pages store their values in tab
// order. A refusal or a failure returns false, which keeps the sheet open and the modified marks
// set. Pages ahead of a failing one have run their OnOK by then.
bool QNPropertySheet::ApplyPages()
{
    if (QNPropertyPage* current = GetActivePage()) {
        bool keep = false;
        // A page not yet created has nothing to check and counts as willing. An exception counts
        // as a refusal.
        if (!Guarded(this, [&] { keep = !current->IsCreated() || current->OnKillActive(); }) || !keep)
            return false;
    }
    for (QNPropertyPage* page : m_pages) {
        if (!page->IsCreated())
            continue;
        if (!Guarded(this, [&] { page->OnOK(); }))
            return false;
    }
    // The marks are cleared directly and the button updated once, where SetModified would call
    // back into the sheet for each page.
    for (QNPropertyPage* page : m_pages)
        page->m_modified = false;
    UpdateApplyButton();
    return true;
}

void QNPropertySheet::accept()
{
    if (m_closing)
        return;
    if (!ApplyPages())
        return;
    // Closing runs OnDestroy hooks and emits signals; the flag makes an accept or reject called
    // from them do nothing.
    m_closing = true;
    QDialog::accept();
    m_closing = false;
}

void QNPropertySheet::reject()
{
    if (m_closing)
        return;
    for (QNPropertyPage* page : m_pages) {
        // The result is ignored on purpose: a failing OnCancel is shown, but the other pages still
        // get theirs and the sheet closes.
        if (page->IsCreated())
            Guarded(this, [&] { page->OnCancel(); });
    }
    m_closing = true;
    QDialog::reject();
    m_closing = false;
}

void QNPropertySheet::done(int result)
{
    // Both accept and reject end here through QDialog. The sheet is closed first, so OnDestroy
    // runs when the result is already set.
    QDialog::done(result);
    if (m_initialised && !m_finished)
        FinishPages();
}

void QNPropertySheet::FinishPages()
{
    // Both marks are set ahead of the hooks, so a nested done or a later destructor does not call
    // OnDestroy a second time.
    m_finished = true;
    for (QNPropertyPage* page : m_pages) {
        if (page->IsCreated() && !page->m_destroyed) {
            page->m_destroyed = true;
            Guarded(this, [&] { page->OnDestroy(); });
        }
    }
}

void QNPropertySheet::setVisible(bool visible)
{
    const bool first = visible && !m_initialised;
    // Pages are built and measured before the window appears, so it opens at its final size. The
    // focus has to wait until after, since FocusActivePage does nothing on an invisible sheet.
    if (first)
        Initialise();
    QDialog::setVisible(visible);
    if (first)
        FocusActivePage();
}

// Chains the tab control's widgets and then the button row. It is repeated after each switch,
// because a page created late brings controls the earlier chain did not have. The stretch in the
// row has no widget and is skipped.
void QNPropertySheet::OrderTabs()
{
    std::vector<QWidget*> chain = QNTabOrder::InChainOrder(m_tabs);
    for (int i = 0; i < m_buttonRow->count(); ++i)
        if (QWidget* button = m_buttonRow->itemAt(i)->widget())
            chain.push_back(button);
    QNTabOrder::Chain(chain);
}

void QNPropertySheet::FocusActivePage()
{
    QNPropertyPage* page = GetActivePage();
    if (!page || !page->IsCreated() || !isVisible())
        return;
    if (QWidget* focus = page->InitialFocus())
        focus->setFocus(Qt::TabFocusReason);
}

void QNPropertySheet::Initialise()
{
    // Set first, so a tab change made by one of the hooks below is handled as a real switch.
    m_initialised = true;
    m_current = m_tabs->currentIndex();
    if (QNPropertyPage* first = GetActivePage()) {
        Guarded(this, [&] {
            first->Create();
            first->OnSetActive();
        });
    }
    Guarded(this, [&] { OnInitDialog(); });
    // Comes after OnInitDialog, so that whatever the sheet adds there is included in the size.
    FitToLargestPage();
    UpdateApplyButton();
    OrderTabs();
}

void QNPropertySheet::OnInitDialog() {}

QNPropertyPage* QNPropertySheet::MakeMeasuringPage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_measuringPages.size()))
        return nullptr;
    const auto& make = m_measuringPages[static_cast<size_t>(index)];
    return make ? make() : nullptr;
}

namespace {

// What a built page needs: its size hint, and the height its wrapped texts take at that width.
QSize NeededPageSize(QWidget* page)
{
    page->ensurePolished();
    QSize size = page->sizeHint().expandedTo(page->minimumSizeHint());
    // Wrapped text gets taller as it gets narrower, so the height is taken at the width just
    // chosen.
    if (page->hasHeightForWidth())
        size.setHeight(std::max(size.height(), page->heightForWidth(size.width())));
    return size;
}

} // namespace

// Finds the size that holds the largest page, so the sheet need not grow when another tab opens.
// Created pages are measured directly, others through a temporary twin that is deleted at the end
// of its round. A page without a maker, or whose twin fails, does not count. The twin is not added
// to the sheet, so its OnInitDialog must cope with a null Sheet(), and its SetModified leaves
// Apply alone.
void QNPropertySheet::FitToLargestPage()
{
    // A measured copy shows no box: the page asks or reports itself once it is opened.
    QNPrompt::ScopedHandler quiet([](const QNPrompt::Request&) { return QMessageBox::NoButton; });
    QSize largest(0, 0);
    for (int i = 0; i < PageCount(); ++i) {
        QNPropertyPage* page = m_pages[static_cast<size_t>(i)];
        if (page->IsCreated()) {
            largest = largest.expandedTo(NeededPageSize(page));
            continue;
        }
        std::unique_ptr<QNPropertyPage> twin;
        Guarded(this, [&] { twin.reset(MakeMeasuringPage(i)); });
        if (!twin)
            continue;
        // A hidden child of the tab control, so that it has the fonts and style the page will
        // have.
        twin->hide();
        twin->setParent(m_tabs);
        if (Guarded(this, [&] { twin->Create(); }))
            largest = largest.expandedTo(NeededPageSize(twin.get()));
    }
    for (QNPropertyPage* page : m_pages)
        page->setMinimumSize(largest);
    FitToScreen(largest);
}

// Gives the scrollers the largest page's size and cuts it down when the whole sheet would not fit
// the screen. The pages keep their full minimum size, so a smaller scroller shows scroll bars
// instead of squeezing them.
void QNPropertySheet::FitToScreen(const QSize& largest)
{
    std::vector<QWidget*> scrollers;
    for (int i = 0; i < m_tabs->count(); ++i)
        scrollers.push_back(m_tabs->widget(i));
    for (QWidget* scroller : scrollers)
        scroller->setMinimumSize(largest);
    // Uses the screen of the parent's window, or of the sheet's own position when it has no
    // parent.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = QNScreenPlacement::AvailableArea(over ? over->frameGeometry() : geometry());
    if (area.isEmpty())
        return;
    // The room inside the sheet's frame: a title bar above (a window manager's grows with the
    // font), a border on each side.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    const int title = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 2 * fontMetrics().height());
    const QSize room(area.width() - 2 * border, area.height() - title - 2 * border);
    // Measured without activating the layout, which would grow the sheet to that size; the
    // tab control's cached sizes go first.
    m_tabs->updateGeometry();
    layout()->invalidate();
    const QSize need = layout()->totalMinimumSize();
    if (need.width() <= room.width() && need.height() <= room.height())
        return;
    // A page cut in one direction scrolls there and gets a scroll bar across the other.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a 16 pixel bar, a sheet 50 too tall and 100 narrower than the room gets scrollers 50
    // lower and 16 wider, for the vertical bar. The 84 pixels of width still spare mean no cut
    // there.
    QSize cut = largest;
    int overWidth = need.width() - room.width();
    int overHeight = need.height() - room.height();
    if (overHeight > 0) {
        cut.rheight() -= overHeight;
        cut.rwidth() += bar;
        overWidth += bar;
    }
    if (overWidth > 0) {
        cut.rwidth() -= overWidth;
        if (overHeight <= 0)
            cut.rheight() += bar - std::max(0, overHeight + bar);
    }
    // On a very small screen the cuts could leave next to nothing, or go negative; each side keeps
    // at least four bar widths.
    cut = cut.expandedTo(QSize(bar * 4, bar * 4));
    for (QWidget* scroller : scrollers)
        scroller->setMinimumSize(cut);
    m_tabs->updateGeometry();
    layout()->invalidate();
}

// By the time this signal comes the tab control already shows the new page, while m_current still
// names the old one. The old page is asked first, and a refusal or an exception puts its tab back.
void QNPropertySheet::OnTabChanged(int index)
{
    if (m_switching)
        return;
    if (!m_initialised) {
        // Before the first showing no page is created or asked; the choice is just remembered.
        m_current = index;
        return;
    }
    if (index == m_current)
        return;
    QNPropertyPage* old = GetActivePage();
    bool leave = true;
    if (old && old->IsCreated()) {
        bool allowed = false;
        leave = Guarded(this, [&] { allowed = old->OnKillActive(); }) && allowed;
    }
    if (!leave) {
        // Going back emits the signal again, and the flag keeps that from starting another switch.
        m_switching = true;
        m_tabs->setCurrentIndex(m_current);
        m_switching = false;
        return;
    }
    // Moved on before the hooks, so that GetActivePage already returns the new page inside them.
    m_current = index;
    if (QNPropertyPage* page = GetActivePage()) {
        Guarded(this, [&] {
            page->Create();
            page->OnSetActive();
        });
        OrderTabs();
        FocusActivePage();
    }
}

void QNPropertySheet::PageModifiedChanged() { UpdateApplyButton(); }

void QNPropertySheet::UpdateApplyButton()
{
    // One modified page is enough to enable Apply, including a page that is not the current one.
    bool any = false;
    for (QNPropertyPage* page : m_pages)
        any = any || page->IsModified();
    m_apply->setEnabled(any);
}
