/*
 * Shows a summary of the tray selection's usage limits and adds new ones. The Add button leads to
 * OnAdd, which catches failures around Add; Add runs the dialog, stores the limit for each
 * selected picture and, for a single picture, also makes a block for the view and the tree.
 * AppendBlocksOf builds the same blocks for limits that already exist. The layout helpers are
 * static and take the block as an argument, so another list block can use them.
 */
#include "ui/QNLimitsBlock.h"

#include "core/Image.h"
#include "core/Limit.h"
#include "core/QNException.h"
#include "core/Xerces/XercesLabelFile.h"
#include "ui/ControlId.h"
#include "ui/LabelFormatter.h"
#include "ui/QNAddLimitDialog.h"
#include "ui/QNImageTray.h"
#include "ui/QNLimitBlock.h"
#include "ui/QNMetadataTree.h"
#include "ui/QNMetadataView.h"
#include "ui/QNPrompt.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// An empty function is the normal state and makes Add run the real dialog. A function static
// exists on first use, whatever the order of static initialisation.
QNLimitsBlock::DialogRunner& DialogRunnerSlot()
{
    static QNLimitsBlock::DialogRunner runner;
    return runner;
}

// A missing tray counts as an empty selection, so callers need no check of their own.
std::vector<Image*> TraySelection()
{
    QNImageTray* tray = QNImageTray::Instance();
    return tray ? tray->SelectedImages() : std::vector<Image*>();
}

} // namespace

QNLimitsBlock::QNLimitsBlock(QWidget* parent)
    : QNMetadataBlock(FullHeight, Label("UIBlockCaptionLimits"), true, parent)
{
}

QNLimitsBlock::~QNLimitsBlock() = default;

QNLimitsBlock::DialogRunner QNLimitsBlock::SetDialogRunner(DialogRunner runner)
{
    // The old runner is moved out before the slot is overwritten; passing the returned value back
    // in restores the earlier state.
    DialogRunner previous = std::move(DialogRunnerSlot());
    DialogRunnerSlot() = std::move(runner);
    return previous;
}

// Both widgets are children of the block's window, which deletes them; the caller's pointers are
// only references. The button stands at a fixed height in the header, while the summary starts at
// top. The summary is 40 high and 5 are left below it: top 30 gives bottom 75.
int QNLimitsBlock::CreateListControls(QNMetadataBlock& block, int top, QLabel*& summary, QPushButton*& add)
{
    QWidget* window = block.Window();
    add = new QPushButton(Label("UIBlockAdd"), window);
    ControlId::Set(add, AddButtonId);
    add->setGeometry(210, 6, 50, 22);
    add->setFont(block.DefaultFont());
    add->show();
    summary = new QLabel(window);
    summary->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    summary->setWordWrap(true);
    summary->setGeometry(10, top, 295, 40);
    summary->setFont(block.DefaultFont());
    summary->show();
    return top + 45;
}

// The width is read back after SetWidth, so the layout follows what the block really took. At a
// width of 400 the summary is 380 wide and the button, 50 wide, stands at 340, ending 10 from the
// edge. Below 20 the summary's width stops at 0. Either widget may be null.
void QNLimitsBlock::PlaceListControls(QNMetadataBlock& block, QLabel* summary, QWidget* add, int cx)
{
    block.SetWidth(std::min(cx, MaxLayoutWidth));
    const int width = block.GetWidth();
    if (summary)
        summary->setGeometry(10, summary->y(), std::max(0, width - 20), summary->height());
    if (add)
        add->move(width - 60, add->y());
}

int QNLimitsBlock::CreateFields(int top)
{
    const int bottom = CreateListControls(*this, top, m_summary, m_add);
    // Needs m_add to be set already, because OnToolTipText recognises the button by comparing with
    // it.
    m_add->setToolTip(OnToolTipText(m_add));
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    UpdateCaption();
    return bottom;
}

void QNLimitsBlock::ApplyEditable()
{
    if (m_add)
        m_add->setVisible(IsEditable());
}

void QNLimitsBlock::OnSize(int cx, int) { PlaceListControls(*this, m_summary, m_add, cx); }

void QNLimitsBlock::OnDestroy()
{
    // Once these are null, a late UpdateCaption or OnSize finds nothing to touch instead of a
    // deleted widget.
    m_summary = nullptr;
    m_add = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNLimitsBlock::OnToolTipText(QWidget* tool)
{
    // The first test keeps a null tool from matching a null m_add after OnDestroy.
    if (tool && tool == m_add)
        return Label("UIToolTipLimitsAdd");
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNLimitsBlock::UpdateCaption()
{
    if (!m_summary)
        return;
    const std::vector<Image*> images = TraySelection();
    // Stays empty for no selection and for a single null entry, which clears the summary.
    QString text;
    if (images.size() > 1)
        text = Label("UIBlockLimitMultipleSelection");
    else if (images.size() == 1 && images.front())
        text = Label(images.front()->GetLimits().empty() ? "UIBlockImageDoesNotHaveLimits"
                                                         : "UIBlockImageHasLimits");
    m_summary->setText(text);
}

void QNLimitsBlock::OnAdd()
{
    // The command's entry: a failure of the catalogue is shown, never passed on.
    try {
        Add();
    } catch (const QNException& e) {
        QNPrompt::ReportException(Window(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(Window(), e.what());
    }
}

void QNLimitsBlock::Add()
{
    QNAddLimitDialog dialog(nullptr);
    const bool ok = DialogRunnerSlot() ? DialogRunnerSlot()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    const Limit limit = dialog.BuildLimit();
    std::vector<Image*> images = TraySelection();
    // Null entries go first, so that the count below decides by real pictures: one null and one
    // picture is the single case.
    images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
    if (images.size() == 1) {
        // The block is built on the stored limit that AddLimit returns, not on the local copy,
        // which ends with this method.
        Limit* stored = images.front()->AddLimit(limit);
        QNMetadataTree* tree = QNMetadataTree::Instance();
        // The tree owns the limit blocks; without its Limit item no block is made.
        if (stored && tree && tree->LimitItem()) {
            auto* block = new QNLimitBlock(stored, this);
            // The new block stands right below this block when the view shows this block (Add
            // may also come while another item's blocks are shown).
            QNMetadataView* view = QNMetadataView::Instance();
            if (view) {
                const int index = view->IndexOfBlock(this);
                // With three blocks shown and this one at index 0, the new block goes to 1; an
                // index of 3 fails the test and the view is left alone.
                if (index < static_cast<int>(view->ShownBlocks().size()))
                    view->InsertBlock(block, static_cast<unsigned>(index + 1));
            }
            tree->InsertLimitItem(block, true);
        }
    } else {
        // Several pictures get the limit but no blocks, as blocks are shown for one selected
        // picture only.
        for (Image* image : images)
            image->AddLimit(limit);
    }
    UpdateCaption();
}

void QNLimitsBlock::AppendBlocksOf(Image* image, QNMetadataTree* tree)
{
    if (!image || !tree || !tree->LimitItem())
        return;
    // Null if the tree's limits block is missing or of another type; the new blocks are then made
    // with a null owner.
    auto* owner = dynamic_cast<QNLimitsBlock*>(tree->GetLimitsBlock());
    for (Limit* limit : image->GetLimits())
        if (limit)
            tree->InsertLimitItem(new QNLimitBlock(limit, owner), false);
}
