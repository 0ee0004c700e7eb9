/*
 * Runs the head block of the elements category: it builds the Add button and the status line, and
 * turns an add request into new elements in the selected pictures. OnAddElement runs the dialog,
 * lets it add the elements, and for a single picture makes a block through the replaceable factory
 * and hands it to the view and the tree. The control pointers are null until CreateFields and
 * again after OnDestroy, which ApplyEditable and UpdateCaption test for.
 */
#include "elements/QNElementsBlock.h"

#include "model/elements/Element.h"
#include "core/Image.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "elements/QNAddElementDialog.h"
#include "tray/QNImageTray.h"
#include "metadata/QNBlockTree.h"
#include "elements/QNElementBlockFactory.h"
#include "elements/QNMultiLanguageElementBlock.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/QNMetadataView.h"
#include "system/QNPrompt.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace {

QNMetadataBlock* MakeKindBlock(QN::Element* element, Image* image, QNElementsBlock* owner)
{
    return QNElementBlockFactory::Create(element, image, owner, true);
}

// A plain function, so that its address can be installed in the element blocks, which then reach
// their owner without including its header.
void UpdateOwnerCaption(QNElementsBlock* owner)
{
    if (owner)
        owner->UpdateCaption();
}

// Shared by the whole program: a factory set later is used for the blocks made from then on, not
// for those that exist.
QNElementsBlock::ElementBlockFactory g_factory = &MakeKindBlock;

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

std::vector<Image*> TraySelection()
{
    // Without a tray the result is the same as with nothing selected.
    QNImageTray* tray = QNImageTray::Instance();
    return tray ? tray->SelectedImages() : std::vector<Image*>();
}

} // namespace

QNElementsBlock::QNElementsBlock(QWidget* parent)
    : QNMetadataBlock(FullHeight, Label("UIBlockCaptionElements"), true, parent)
{
    // An element block that deletes its element sets the status line again.
    QNMultiLanguageElementBlock::SetOwnerCaptionUpdate(&UpdateOwnerCaption);
}

QNElementsBlock::~QNElementsBlock() = default;

QNElementsBlock::ElementBlockFactory QNElementsBlock::SetElementBlockFactory(ElementBlockFactory factory)
{
    // The former factory is returned so that the caller can put it back afterwards.
    ElementBlockFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

QNMetadataBlock* QNElementsBlock::MakeElementBlock(QN::Element* element, Image* image, QNElementsBlock* owner)
{
    // A null factory or a null element gives no block, so callers have to test the result.
    return g_factory && element ? g_factory(element, image, owner) : nullptr;
}

int QNElementsBlock::CreateFields(int top)
{
    m_addButton = new QPushButton(Label("UIBlockAdd"), Window());
    ControlId::Set(m_addButton, AddButtonId);
    m_addButton->setFont(DefaultFont());
    // A first place in the header; OnSize moves the button to the right edge.
    m_addButton->setGeometry(QRect(QPoint(210, 6), ButtonSize(m_addButton)));
    m_addButton->setToolTip(OnToolTipText(m_addButton));
    m_addButton->show();
    connect(m_addButton, &QPushButton::clicked, this, [this] { OnAddElement(); });

    m_status = new QLabel(Window());
    ControlId::Set(m_status, StaticId);
    m_status->setGeometry(10, top, 295, 35);
    m_status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_status->setWordWrap(true);
    m_status->setFont(DefaultFont());
    m_status->show();
    UpdateCaption();
    // The status is 35 high and 5 are left below it, the same gap OnSize keeps when the text needs
    // more lines.
    return top + 40;
}

void QNElementsBlock::ApplyEditable()
{
    if (m_addButton)
        m_addButton->setVisible(IsEditable());
}

void QNElementsBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    if (m_status) {
        // The status wraps at the block's width and the block grows with its lines.
        const int top = m_status->y();
        // Leaves 10 free on both sides: a width of 315 gives the status 295, the width it was
        // created with.
        SetFullHeight(top + PlaceWrapped(m_status, m_status->x(), top, cx - 20, 35) + 5);
    }
    // No Save and Revert here: Add stands at the right edge (width - 60 in the classic sizes).
    PlaceHeaderButton(m_addButton);
}

void QNElementsBlock::OnDestroy()
{
    // Cleared before the base class takes the window down, so that a late UpdateCaption or
    // ApplyEditable finds null and not a dead control.
    m_addButton = nullptr;
    m_status = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNElementsBlock::OnToolTipText(QWidget* tool)
{
    // The test for null matters: without a window m_addButton is null too and would match a null
    // tool.
    if (tool && tool == m_addButton)
        return Label("UIToolTipElementsAdd");
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNElementsBlock::UpdateCaption()
{
    if (!m_status)
        return;
    const std::vector<Image*> images = TraySelection();
    QString text;
    if (images.size() > 1) {
        text = Label("UIBlockElementMultipleSelection");
    } else if (images.size() == 1) {
        // A null picture in the selection counts as one without elements.
        const bool has = images.front() && !images.front()->GetAllElements().empty();
        text = Label(has ? "UIBlockImageHasElements" : "UIBlockImageDoesNotHaveElements");
    }
    m_status->setText(text);
}

void QNElementsBlock::OnAddElement()
{
    QNAddElementDialog dialog(Element::PersonKind, true, nullptr);
    {
        // The dialog runs a loop of its own; a refresh waits until it has closed.
        QNBlockModalScope scope(this);
        // Gone is asked before any member is used, since the block may have been destroyed while
        // the dialog's loop ran.
        if (!dialog.Run() || scope.Gone())
            return;
    }
    try {
        // Read after the dialog has closed, so the pictures selected at that moment get the
        // element.
        const std::vector<Image*> images = TraySelection();
        // All pictures get their element, or none keeps one.
        const std::vector<QN::Element*> added = dialog.AddElementToImages(images);
        if (images.size() == 1 && !added.empty()) {
            Image* image = images.front();
            QN::Element* element = added.front();
            QNBlockTree* tree = QNBlockTree::Instance();
            // The tree owns the element blocks: without it no block is made.
            if (QNMetadataBlock* block = tree ? MakeElementBlock(element, image, this) : nullptr) {
                // Shown right below this block; while this block is not shown, the new one
                // appears with it the next time.
                QNMetadataView* view = QNMetadataView::Instance();
                const int index = view ? view->IndexOfBlock(this) : 0;
                // With this block at index 1 of four shown blocks, the new one goes in at 2. An
                // index that is not below the count skips the view, but the tree still gets the
                // block.
                if (view && index < static_cast<int>(view->ShownBlocks().size()))
                    view->InsertBlock(block, static_cast<unsigned>(index + 1));
                tree->InsertElementItem(block, true);
            }
        }
    } catch (const QN::QNException& e) {
        QNBlockModalScope scope(this);
        QNPrompt::ReportException(Window(), e);
        // The message also runs a loop, so the caption is updated only if the block outlived it.
        if (scope.Gone())
            return;
    } catch (const std::exception& e) {
        QNBlockModalScope scope(this);
        QNPrompt::ReportUnexpected(Window(), e.what());
        if (scope.Gone())
            return;
    }
    // Reached after a reported failure too, so the status line matches what the picture holds
    // then.
    UpdateCaption();
}
