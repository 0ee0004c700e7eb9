/*
 * Common base of the mode views: it wires commands to handlers that work on the image tray's
 * selection, dresses the frame's toolbar and manages an optional splitter of two panes. A view
 * calls CreateSplitter to get its panes; resize and show events then lead to KeepRightPane, which
 * does the first layout and holds room for the right pane. The destructor stores the pane widths
 * under the keys given in PaneColumns. Without a splitter, the pane functions do nothing.
 */
#include "frame/QNModeView.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "commands/QNCommandIds.h"
#include "controls/QNFrameInterface.h"
#include "frame/QNModeViewCommands.h"
#include "tray/QNImageTray.h"
#include "export/QNExportWizard.h"
#include "controls/QNSplitterWnd.h"

#include <QAction>
#include <QApplication>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>

namespace {

// A stored width; a missing or unreadable value starts the pane at its floor.
int StoredWidth(const char* key, int fallback)
{
    try {
        return XercesConfigurationFile::Instance().GetInt(key);
    } catch (const QNException& e) {
        QN::DebugOutput(std::string("Pane width ") + key + " not read: " + e.GetMessage());
        return fallback;
    }
}

} // namespace

QNModeView::QNModeView(QNFrameInterface* frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    ControlId::Set(this, PaneId);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // With two panes, next and previous both lead to the other one, so they share a handler. The
    // splitter is tested when the command is updated, since it does not exist yet at this point.
    m_commands.On(QNCommand::NextPane, [this] { FocusOtherPane(); },
                  [this](QNCommandUI& ui) { ui.Enable(m_splitter != nullptr); });
    m_commands.On(QNCommand::PreviousPane, [this] { FocusOtherPane(); },
                  [this](QNCommandUI& ui) { ui.Enable(m_splitter != nullptr); });
    // Delete, slideshow, catalogue and edit image on the tray's selection.
    WireSharedCommands();
}

void QNModeView::WireSharedCommands()
{
    m_commands.On(QNCommand::Export,
                  [this] { QNExportWizard::RunExportCommand(this, QNModeViewCommands::SelectedImages()); },
                  OnUpdateNeedsSelection);
    // Commands that change the catalogue are registered with OnWrite, so that they are off while
    // writes are held; the others here use On.
    m_commands.OnWrite(QNCommand::Delete, [this] { OnDelete(); }, OnUpdateWritesSelection);
    // The selection test comes first because it sets the state either way; run after the runner
    // test, it could turn the command on again.
    m_commands.On(QNCommand::Slideshow, [this] { OnSlideshow(); }, [](QNCommandUI& ui) {
        OnUpdateNeedsSelection(ui);
        if (!QNModeViewCommands::HasSlideshowRunner())
            ui.Enable(false);
    });
    m_commands.On(QNCommand::Catalogue, [this] { OnCollectionToCatalogue(); }, OnUpdateNeedsSelection);
    m_commands.On(QNCommand::EditImage, [this] { OnEditImage(); }, OnUpdateNeedsSingleSelection);
}

// For a view that carries out the import itself, unlike WireMainMenuCommands, which sends it on to
// another mode.
void QNModeView::WireCheckCommands()
{
    m_commands.OnWrite(QNCommand::Import, [this] { OnImport(); },
                       [](QNCommandUI& ui) { ui.Enable(QNModeViewCommands::HasImportRunner()); });
    m_commands.OnWrite(QNCommand::Accept, [this] { OnAccept(); }, OnUpdateWritesSelection);
}

// Does not import here: it asks for mode 2 and posts the same command again. Posted before the
// switch, the command could come back to this handler.
void QNModeView::WireMainMenuCommands()
{
    m_commands.OnWrite(QNCommand::Import,
                       [this] {
                           if (!m_frame)
                               return;
                           m_frame->SetMode(2);
                           // The switch is posted first, so the check view runs the import.
                           m_frame->PostCommand(QNCommand::Import);
                       },
                       [](QNCommandUI& ui) { ui.Enable(QNModeViewCommands::HasImportRunner()); });
}

// The splitter is a child deleted by QWidget's destructor, which runs after this body, so its
// sizes are still available.
QNModeView::~QNModeView() { StorePaneWidths(); }

void QNModeView::ShowEditImageMenu() { QNModeViewCommands::ShowEditImageMenu(window(), m_frame); }

// Hands over the function that takes the selected images off the tray, as OnAccept does, instead
// of changing the tray here.
void QNModeView::OnDelete()
{
    QNModeViewCommands::DeleteImages(this, QNModeViewCommands::SelectedImages(),
                                     QNModeViewCommands::RemoveSelectedFromTray);
}

void QNModeView::OnSlideshow() { QNModeViewCommands::Slideshow(this, QNModeViewCommands::SelectedImages()); }

void QNModeView::OnCollectionToCatalogue()
{
    QNModeViewCommands::CollectionToCatalogue(m_frame, QNModeViewCommands::SelectedImages());
}

void QNModeView::OnEditImage()
{
    // Without an internal editor the command offers the drop-down's choices, so that the menu
    // item and the accelerator still reach the other programs.
    if (QNModeViewCommands::HasEditorOpener())
        QNModeViewCommands::OpenInEditor(QNModeViewCommands::CurrentImage());
    else
        ShowEditImageMenu();
}

void QNModeView::OnAccept()
{
    QNModeViewCommands::AcceptImages(this, QNModeViewCommands::SelectedImages(),
                                     QNModeViewCommands::RemoveSelectedFromTray);
}

void QNModeView::OnImport() { QNModeViewCommands::Import(this); }

void QNModeView::OpenInDefaultProgram() { QNModeViewCommands::OpenInDefaultProgram(QNModeViewCommands::CurrentImage(), true); }

void QNModeView::BrowseForExternalEditor()
{
    QNModeViewCommands::BrowseForExternalEditor(nullptr, QNModeViewCommands::CurrentImage());
}

// Without a tray the command is off.
void QNModeView::OnUpdateNeedsSelection(QNCommandUI& ui)
{
    const QNImageTray* tray = QNImageTray::Instance();
    ui.Enable(tray && tray->GetSelectedCount() > 0);
}

void QNModeView::OnUpdateWritesSelection(QNCommandUI& ui)
{
    // Registered with OnWrite: the command map turns it off while writes are held.
    ui.Enable(QNModeViewCommands::HasTray() && !QNModeViewCommands::SelectedImages().empty());
}

void QNModeView::OnUpdateNeedsSingleSelection(QNCommandUI& ui)
{
    const QNImageTray* tray = QNImageTray::Instance();
    ui.Enable(tray && tray->GetSelectedCount() == 1);
}

// A column other than 0 or 1 gives null instead of reading past the array.
QWidget* QNModeView::GetPane(int column) const
{
    return column == 0 || column == 1 ? m_panes[column] : nullptr;
}

// Does nothing without a frame or a toolbar. A position in texts is an index into the toolbar's
// actions, where a separator counts too; one out of range is skipped.
void QNModeView::LoadToolbar(int toolbarId, const std::vector<std::pair<int, const char*>>& texts,
                             bool editImageDropDown)
{
    if (!m_frame)
        return;
    QToolBar* toolbar = m_frame->ShowToolbar(toolbarId);
    if (!toolbar)
        return;
    const QList<QAction*> actions = toolbar->actions();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    for (const auto& [position, key] : texts)
        if (position >= 0 && position < actions.size())
            actions[position]->setText(LabelText(labels.GetLabel(key)));
    if (editImageDropDown)
        for (QAction* a : actions)
            if (a->data().toInt() == QNCommand::EditImage)
                a->setProperty(DropDownProperty, true);
}

// Ignores the column and returns an empty pane without a parent; adding it to the splitter gives
// it one.
QWidget* QNModeView::CreatePane(int)
{
    auto* pane = new QWidget;
    pane->setAutoFillBackground(true);
    pane->setBackgroundRole(QPalette::Base);
    return pane;
}

// Raises a stored width to the view's floor: 120 stored with a floor of 250 gives 250. It reads
// m_columns, which CreateSplitter therefore sets first.
int QNModeView::LeftFloor(int stored) const { return std::max(stored, m_columns.leftFloor); }

// rightFirst changes just the order in which the panes are made, for a left pane that needs the
// right one to exist. Their places stay the same, because the loop below adds them by index.
void QNModeView::CreateSplitter(const PaneColumns& columns, bool rightFirst)
{
    m_columns = columns;
    m_splitter = new QNSplitterWnd(Qt::Horizontal, this);
    ControlId::Set(m_splitter, PaneId);
    if (rightFirst) {
        m_panes[1] = CreatePane(1);
        m_panes[0] = CreatePane(0);
    } else {
        m_panes[0] = CreatePane(0);
        m_panes[1] = CreatePane(1);
    }
    for (QWidget* pane : m_panes) {
        pane->resize(InitialPaneSize, InitialPaneSize);
        m_splitter->addWidget(pane);
    }

    // A missing setting falls back to the floor, and a stored width below the floor is raised to
    // it. The minimum passed along with each width is a separate limit for the splitter.
    const int left = LeftFloor(StoredWidth(columns.leftKey, columns.leftFloor));
    const int right = std::max(StoredWidth(columns.rightKey, columns.rightFloor), columns.rightFloor);
    m_splitter->SetPaneInfo(0, left, columns.leftMinimum);
    m_splitter->SetPaneInfo(1, right, columns.rightMinimum);
    m_splitter->setGeometry(rect());
    m_splitter->show();
}

void QNModeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    KeepRightPane();
}

// Resizes that arrive while the view is hidden are ignored by KeepRightPane, so showing the view
// has to catch up on them.
void QNModeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    KeepRightPane();
}

void QNModeView::KeepRightPane()
{
    if (!m_splitter || !isVisible())
        return;
    const int cx = width();
    m_splitter->setGeometry(0, 0, cx, height());
    // The first layout waits until the view is visible and has its real width. From then on
    // StorePaneWidths takes the actual sizes.
    if (!m_laidOut) {
        m_splitter->RecalcLayout();
        m_laidOut = true;
    }
    const QList<int> sizes = m_splitter->sizes();
    // In a view 900 wide, a left pane of 700 leaves 200. If that is less than RightPaneKeep, the
    // left pane is cut to 900 - RightPaneKeep. A view no wider than RightPaneKeep is left alone,
    // as the left width would be zero or less.
    if (cx > RightPaneKeep && !sizes.isEmpty() && cx - sizes[0] < RightPaneKeep) {
        m_splitter->SetPaneInfo(0, cx - RightPaneKeep, m_splitter->PaneMinimum(0));
        m_splitter->RecalcLayout();
    }
}

// Called from the destructor, so failures are logged and do not leave the function. Nothing is
// stored without a splitter or without both keys.
void QNModeView::StorePaneWidths() noexcept
{
    if (!m_splitter || !m_columns.leftKey || !m_columns.rightKey)
        return;
    // A view that was never shown has no real layout, so the ideal widths are written back instead
    // of arbitrary sizes.
    int left = m_splitter->PaneIdeal(0);
    int right = m_splitter->PaneIdeal(1);
    if (m_laidOut) {
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() == 2) {
            left = sizes[0];
            right = sizes[1];
        }
    }
    try {
        XercesConfigurationFile& config = XercesConfigurationFile::Instance();
        config.SetInt(m_columns.leftKey, left);
        config.SetInt(m_columns.rightKey, right);
    } catch (const QNException& e) {
        QN::DebugOutput("Pane widths not stored: " + e.GetMessage());
    } catch (...) {
        QN::DebugOutput("Pane widths not stored");
    }
}

void QNModeView::FocusOtherPane()
{
    if (!m_splitter)
        return;
    QWidget* focus = QApplication::focusWidget();
    // Counts as the right pane if the focus is on it or on a widget inside it. Focus in the left
    // pane, elsewhere or nowhere gives 0, so the command then goes to the right pane.
    const int current = focus && m_panes[1] && (focus == m_panes[1] || m_panes[1]->isAncestorOf(focus)) ? 1 : 0;
    QWidget* target = m_panes[1 - current];
    if (!target)
        return;
    // The first widget of the pane that takes the focus by keyboard, else the pane itself.
    QWidget* w = target;
    if (target->focusPolicy() == Qt::NoFocus) {
        // Takes the first child that is visible, enabled and reachable with Tab; a pane that
        // accepts the focus itself skips this search.
        for (QWidget* child : target->findChildren<QWidget*>())
            if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
                w = child;
                break;
            }
    }
    // No child qualified, so the pane takes the focus. ClickFocus keeps it out of the Tab order.
    if (w == target && target->focusPolicy() == Qt::NoFocus)
        target->setFocusPolicy(Qt::ClickFocus);
    w->setFocus(Qt::OtherFocusReason);
}
