/*
 * Shows a one-line summary of the usage records of the pictures selected in the image tray, and
 * lets the user add one. The tray is asked afresh for each caption and each add, so no selection
 * is kept here. A click runs through OnAdd, which turns exceptions into prompts, to Add, which
 * runs the dialog, stores the record and refreshes the summary. The two control pointers are null
 * outside the span from CreateFields to OnDestroy, which is why other methods test them.
 */
#include "ui/QNUsagesBlock.h"

#include "core/Image.h"
#include "core/QNException.h"
#include "core/Usage.h"
#include "core/Xerces/XercesLabelFile.h"
#include "ui/LabelFormatter.h"
#include "ui/QNAddUsageDialog.h"
#include "ui/QNImageTray.h"
#include "ui/QNLimitsBlock.h"
#include "ui/QNMetadataTree.h"
#include "ui/QNMetadataView.h"
#include "ui/QNPrompt.h"
#include "ui/QNUsageBlock.h"
#include "ui/TextConversion.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Returns a reference, so SetDialogRunner and Add work on the same runner; it is empty until one
// is set.
QNUsagesBlock::DialogRunner& DialogRunnerSlot()
{
    static QNUsagesBlock::DialogRunner runner;
    return runner;
}

// Without a tray the selection is empty. Entries may be null, so callers check or drop them.
std::vector<Image*> TraySelection()
{
    QNImageTray* tray = QNImageTray::Instance();
    return tray ? tray->SelectedImages() : std::vector<Image*>();
}

} // namespace

QNUsagesBlock::QNUsagesBlock(QWidget* parent)
    : QNMetadataBlock(FullHeight, Label("UIBlockCaptionUsages"), true, parent)
{
}

QNUsagesBlock::~QNUsagesBlock() = default;

QNUsagesBlock::DialogRunner QNUsagesBlock::SetDialogRunner(DialogRunner runner)
{
    // The old runner is moved out before the slot is overwritten, so the caller can put it back
    // later.
    DialogRunner previous = std::move(DialogRunnerSlot());
    DialogRunnerSlot() = std::move(runner);
    return previous;
}

int QNUsagesBlock::CreateFields(int top)
{
    const int bottom = QNLimitsBlock::CreateListControls(*this, top, m_summary, m_add);
    // Must follow the creation of the controls: OnToolTipText recognises the button by comparing
    // it with m_add.
    m_add->setToolTip(OnToolTipText(m_add));
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    UpdateCaption();
    return bottom;
}

void QNUsagesBlock::ApplyEditable()
{
    if (m_add)
        m_add->setVisible(IsEditable());
}

void QNUsagesBlock::OnSize(int cx, int) { QNLimitsBlock::PlaceListControls(*this, m_summary, m_add, cx); }

void QNUsagesBlock::OnDestroy()
{
    m_summary = nullptr;
    m_add = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNUsagesBlock::OnToolTipText(QWidget* tool)
{
    // The null test matters once m_add is null, as a null tool would otherwise match it.
    if (tool && tool == m_add)
        return Label("UIToolTipUsagesAdd");
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNUsagesBlock::UpdateCaption()
{
    if (!m_summary)
        return;
    // With nothing selected, or a single null entry, the text stays empty and clears the label.
    const std::vector<Image*> images = TraySelection();
    QString text;
    if (images.size() > 1)
        text = Label("UIBlockUsageMultipleSelection");
    else if (images.size() == 1 && images.front())
        text = Label(images.front()->GetUsages().empty() ? "UIBlockImageDoesNotHaveUsages"
                                                         : "UIBlockImageHasUsages");
    m_summary->setText(text);
}

void QNUsagesBlock::OnAdd()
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

void QNUsagesBlock::Add()
{
    QNAddUsageDialog dialog(nullptr);
    // A set runner replaces the modal dialog, and its result counts as OK or Cancel.
    const bool ok = DialogRunnerSlot() ? DialogRunnerSlot()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    Usage usage;
    usage.SetUsername(ToUtf8String(dialog.GetUser()));
    usage.SetMethod(ToUtf8String(dialog.GetMethod()));
    if (dialog.GetMedia())
        usage.SetMediaLabel(dialog.GetMedia());
    usage.SetUsageDateTime(dialog.GetUsageDateTime());

    std::vector<Image*> images = TraySelection();
    // Nulls go before the count, so a null and one picture take the single-picture path.
    images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
    if (images.size() == 1) {
        Usage* stored = images.front()->AddUsage(usage);
        QNMetadataTree* tree = QNMetadataTree::Instance();
        // The tree owns the usage blocks; without its Usage item no block is made.
        if (stored && tree && tree->UsageItem()) {
            auto* block = new QNUsageBlock(stored, this);
            // Right below this block when the view shows it (the tree's menu may add a record
            // while another item's blocks are shown).
            QNMetadataView* view = QNMetadataView::Instance();
            if (view) {
                // Index 2 of 5 shown blocks inserts at 3; an index of 5 inserts nothing.
                const int index = view->IndexOfBlock(this);
                if (index < static_cast<int>(view->ShownBlocks().size()))
                    view->InsertBlock(block, static_cast<unsigned>(index + 1));
            }
            tree->InsertUsageItem(block, true);
        }
    } else {
        // An empty selection stores nothing.
        for (Image* image : images)
            image->AddUsage(usage);
    }
    // Runs after storing, so a first record switches the summary.
    UpdateCaption();
}

void QNUsagesBlock::AppendBlocksOf(Image* image, QNMetadataTree* tree)
{
    if (!image || !tree || !tree->UsageItem())
        return;
    // The cast gives null for another block type; the new blocks then get a null parent.
    auto* owner = dynamic_cast<QNUsagesBlock*>(tree->GetUsagesBlock());
    for (Usage* usage : image->GetUsages())
        if (usage)
            tree->InsertUsageItem(new QNUsageBlock(usage, owner), false);
}
