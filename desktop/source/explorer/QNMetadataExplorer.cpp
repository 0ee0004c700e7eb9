#include "explorer/QNMetadataExplorer.h"

#include "core/CommentElement.h"
#include "core/Element.h"
#include "core/EventElement.h"
#include "core/FieldDefinition.h"
#include "core/Image.h"
#include "core/LocationElement.h"
#include "core/OtherElement.h"
#include "core/PersonElement.h"
#include "core/QNException.h"
#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/LabelFormatter.h"
#include "elements/QNElementsBlock.h"
#include "metadata/QNExplorerHeaderBar.h"
#include "metadata/QNGeneralBlock.h"
#include "tray/QNImageTray.h"
#include "limits/QNLimitsBlock.h"
#include "metadata/QNMetadataBlock.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNMetadataView.h"
#include "controls/QNPrompt.h"
#include "controls/QNSplitterWnd.h"
#include "limits/QNUsagesBlock.h"

#include <QResizeEvent>
#include <QThread>

namespace {

QNMetadataExplorer* g_instance = nullptr;

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

QNMetadataExplorer::QNMetadataExplorer(QWidget* parent) : QWidget(parent)
{
    g_instance = this;
    RegisterPanel(this);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_splitter = new QNSplitterWnd(Qt::Horizontal, this);
    ControlId::Set(m_splitter, SplitterId);
    // The view first: it is the default parent of the blocks that the tree creates.
    m_view = new QNMetadataView;
    m_view->resize(200, 200);
    m_tree = new QNMetadataTree;
    m_tree->resize(200, 200);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_view);
    m_splitter->SetPaneInfo(0, TreeIdealWidth, TreeMinimumWidth);
    m_splitter->SetPaneInfo(1, ViewIdealWidth, ViewMinimumWidth);
    m_splitter->show();

    m_view->ShowBlocks(m_tree->GetSelectedBlocks());

    m_headerBar = new QNExplorerHeaderBar(this);
    ControlId::Set(m_headerBar, HeaderBarId);
    m_headerBar->show();
    m_view->SetHeaderBar(m_headerBar);
    m_headerBar->SetView(m_view);
}

QNMetadataExplorer::~QNMetadataExplorer()
{
    // Edits still pending in the blocks would be lost with the windows: ask first.
    try {
        // The box gets no parent: the windows around the explorer may be going away too.
        if (m_view && !IsUnchanged())
            AskAndSave(nullptr);
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (...) {
        QNPrompt::ReportUnexpected(this);
    }
    SaveDirtyImages();
    UnregisterPanel(this);
    if (m_view)
        m_view->SetHeaderBar(nullptr);
    // The view goes before the tree so that no block window outlives its block.
    delete m_view;
    m_view = nullptr;
    delete m_tree;
    m_tree = nullptr;
    if (g_instance == this)
        g_instance = nullptr;
}

QNMetadataExplorer* QNMetadataExplorer::Instance() { return g_instance; }

void QNMetadataExplorer::SetEditable(bool editable)
{
    if (m_view) {
        m_view->SetEditable(editable);
        // The blocks shown now follow as well.
        for (QNMetadataBlock* block : m_view->ShownBlocks())
            if (block)
                block->SetEditable(editable);
        m_view->LayoutBlocks();
    }
    if (m_tree)
        m_tree->SetEditable(editable);
}

bool QNMetadataExplorer::IsUnchanged() { return !m_view || m_view->AreAllBlocksUnchanged(); }

void QNMetadataExplorer::ConfirmSave()
{
    // Windows belong to the user-interface thread: a call from another thread is carried
    // over (and dropped when the explorer is gone by then).
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { ConfirmSave(); }, Qt::QueuedConnection);
        return;
    }
    AskAndSave(this);
}

void QNMetadataExplorer::AskAndSave(QWidget* boxParent)
{
    if (m_view) {
        if (QNPrompt::AskYesNo(boxParent, Label("UIExplorerConfirmSave")))
            m_view->SaveAllBlocks();
        else
            m_view->RevertAllBlocks();
    }
    SaveDirtyImages();
}

void QNMetadataExplorer::SaveDirtyImages() noexcept
{
    for (Image* image : m_images) {
        try {
            if (image && image->IsDirty())
                image->Save();
        } catch (const QNException& e) {
            QNPrompt::ReportException(this, e);
        } catch (...) {
            QNPrompt::ReportUnexpected(this);
        }
    }
}

void QNMetadataExplorer::Refresh()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_tree || !m_view)
        return;
    SaveDirtyImages();
    QNImageTray* tray = QNImageTray::Instance();
    m_images = tray ? tray->SelectedImages() : std::vector<Image*>();
    m_view->ClearBlocks();
    m_tree->ClearImageItems();

    QNMetadataBlock* technical = m_tree->GetTechnicalBlock();
    QNGeneralBlock* general = m_tree->GetGeneralBlock();
    QNMetadataBlock* groups = m_tree->GetGroupsBlock();
    QNMetadataBlock* author = m_tree->GetAuthorBlock();
    QNMetadataBlock* distributor = m_tree->GetDistributorBlock();

    std::vector<ImageRecord*> records;
    for (Image* image : m_images)
        if (image)
            records.push_back(image->GetRecord());

    if (technical)
        technical->SetImages(m_images);
    if (general)
        general->SetRecords(records);
    // The blocks of categories that are not active are not shown; they still forget the
    // pictures of the last selection.
    if (groups)
        groups->SetImages(m_images);
    if (author)
        author->SetImages(m_images);
    if (distributor)
        distributor->SetImages(m_images);

    if (m_images.empty()) {
        m_tree->SetRootText(Label("UIExplorerNoSelection"));
    } else {
        if (m_images.size() > 1) {
            m_tree->SetRootText(Label("UIExplorerMultipleSelection"));
        } else {
            const long id = m_images.front() ? m_images.front()->GetImageId() : -1;
            m_tree->SetRootText(LabelFormatter::Format(Label("UIBlockImageNumber"), {QString::number(id)}));
        }
        if (m_images.size() == 1 && m_images.front()) {
            AddElementItems(m_images.front());
            // The stored usages and limits of the one picture, each with its own item.
            QNUsagesBlock::AppendBlocksOf(m_images.front(), m_tree);
            QNLimitsBlock::AppendBlocksOf(m_images.front(), m_tree);
        }
        m_view->ShowBlocks(m_tree->GetSelectedBlocks());
    }
    m_tree->viewport()->update();
    m_view->update();
}

void QNMetadataExplorer::AddElementItems(Image* image)
{
    auto* owner = dynamic_cast<QNElementsBlock*>(m_tree->GetElementsBlock());
    if (!owner)
        return;
    // Kind by kind, each in the picture's order.
    auto add = [&](const char* category, const auto& elements) {
        if (!QNMetadataTree::IsCategoryActive(category))
            return;
        for (QN::Element* element : elements)
            if (QNMetadataBlock* block = QNElementsBlock::MakeElementBlock(element, image, owner))
                m_tree->InsertElementItem(block, false);
    };
    add("Person", image->GetPersonElements());
    add("Event", image->GetEventElements());
    add("Location", image->GetLocationElements());
    add("Other", image->GetOtherElements());
    add("Comment", image->GetCommentElements());
}

void QNMetadataExplorer::OnTreeSelChanged()
{
    if (!m_tree || !m_view)
        return;
    QNImageTray* tray = QNImageTray::Instance();
    if (!tray || tray->SelectedImages().empty())
        return;
    if (!IsUnchanged())
        ConfirmSave();
    m_view->ShowBlocks(m_tree->GetSelectedBlocks());
}

bool QNMetadataExplorer::event(QEvent* event)
{
    if (const int message = QNBlockEvent::MessageOf(event)) {
        if (message == QNBlockEvent::TreeSelChanged) {
            try {
                OnTreeSelChanged();
            } catch (const QNException& e) {
                QNPrompt::ReportException(this, e);
            }
        }
        return true;
    }
    return QWidget::event(event);
}

void QNMetadataExplorer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    m_headerBar->setGeometry(0, 0, cx, QNExplorerHeaderBar::Height);
    m_splitter->setGeometry(0, QNExplorerHeaderBar::Height, cx, std::max(0, cy - QNExplorerHeaderBar::Height));
    if (m_tree && cx > ViewKeep && cx - m_tree->viewport()->width() < ViewKeep) {
        m_splitter->SetPaneInfo(0, cx - ViewKeep, m_splitter->PaneMinimum(0));
        m_splitter->RecalcLayout();
    }
}
