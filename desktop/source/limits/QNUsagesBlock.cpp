/*
 * Adds usage records to the selected pictures and makes the blocks that show them. Add leads from
 * the dialog through a temporary Usage and AddUsageToImages to a new QNUsageBlock, while
 * AppendBlocksOf makes blocks for records a picture already has. Both hand their blocks to the
 * tree and make none unless its Usage item exists.
 */
#include "limits/QNUsagesBlock.h"

#include "core/Image.h"
#include "model/records/Usage.h"
#include "limits/QNAddUsageDialog.h"
#include "metadata/QNBlockTree.h"
#include "metadata/QNBlockModalScope.h"
#include "limits/QNUsageBlock.h"
#include "limits/RecordAddition.h"
#include "text/TextConversion.h"

namespace {

// One runner serves all blocks of this class; while it is empty, Add runs the dialog itself.
QNUsagesBlock::DialogRunner& DialogRunnerSlot()
{
    static QNUsagesBlock::DialogRunner runner;
    return runner;
}

const QNRecordListBlock::Labels UsageLabels{"UIBlockCaptionUsages", "UIToolTipUsagesAdd",
                                            "UIBlockUsageMultipleSelection", "UIBlockImageHasUsages",
                                            "UIBlockImageDoesNotHaveUsages"};

} // namespace

QNUsagesBlock::QNUsagesBlock(QWidget* parent) : QNRecordListBlock(UsageLabels, parent) {}

QNUsagesBlock::~QNUsagesBlock() = default;

QNUsagesBlock::DialogRunner QNUsagesBlock::SetDialogRunner(DialogRunner runner)
{
    // The old runner is handed back so that the caller can restore it later.
    DialogRunner previous = std::move(DialogRunnerSlot());
    DialogRunnerSlot() = std::move(runner);
    return previous;
}

// Needs a picture that is not null, which UpdateCaption checks before calling.
bool QNUsagesBlock::HasRecords(Image* image) const { return !image->GetUsages().empty(); }

void QNUsagesBlock::Add()
{
    QNAddUsageDialog dialog(nullptr);
    {
        // The dialog runs a loop of its own; a refresh waits until it has closed.
        QNBlockModalScope scope(this);
        const bool ok = DialogRunnerSlot() ? DialogRunnerSlot()(dialog) : dialog.exec() == QDialog::Accepted;
        // Even after OK the block may have gone while the dialog was open, and then no member may
        // be used.
        if (!ok || scope.Gone())
            return;
    }
    Usage usage;
    usage.SetUsername(ToUtf8String(dialog.GetUser()));
    usage.SetMethod(ToUtf8String(dialog.GetMethod()));
    // Without a choice the usage keeps the medium it was constructed with.
    if (dialog.GetMedia())
        usage.SetMediaLabel(dialog.GetMedia());
    usage.SetUsageDateTime(dialog.GetUsageDateTime());

    // Read after the dialog has closed, so the selection of that moment counts.
    const std::vector<Image*> images = SelectedImages();
    // Every picture gets it or none does (a failure shows its message; a retry adds each once).
    const std::vector<Usage*> added = AddUsageToImages(images, usage);
    if (images.size() == 1 && added.size() == 1) {
        Usage* stored = added.front();
        QNBlockTree* tree = QNBlockTree::Instance();
        // The tree owns the usage blocks; without its Usage item no block is made.
        if (stored && tree && tree->UsageItem()) {
            auto* block = new QNUsageBlock(stored, this);
            ShowBelow(block);
            tree->InsertUsageItem(block, true);
        }
    }
    UpdateCaption();
}

void QNUsagesBlock::AppendBlocksOf(Image* image, QNBlockTree* tree)
{
    if (!image || !tree || !tree->UsageItem())
        return;
    // A null owner is allowed: deleting a record then has no summary to refresh.
    auto* owner = dynamic_cast<QNUsagesBlock*>(tree->GetUsagesBlock());
    for (Usage* usage : image->GetUsages())
        if (usage)
            tree->InsertUsageItem(new QNUsageBlock(usage, owner), false);
}
