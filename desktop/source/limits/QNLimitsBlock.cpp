#include "limits/QNLimitsBlock.h"

#include "core/Image.h"
#include "model/records/Limit.h"
#include "limits/QNAddLimitDialog.h"
#include "limits/QNLimitBlock.h"
#include "limits/RecordAddition.h"
#include "metadata/QNBlockTree.h"
#include "metadata/QNBlockModalScope.h"

namespace {

QNLimitsBlock::DialogRunner& DialogRunnerSlot()
{
    static QNLimitsBlock::DialogRunner runner;
    return runner;
}

const QNRecordListBlock::Labels LimitLabels{"UIBlockCaptionLimits", "UIToolTipLimitsAdd",
                                            "UIBlockLimitMultipleSelection", "UIBlockImageHasLimits",
                                            "UIBlockImageDoesNotHaveLimits"};

} // namespace

QNLimitsBlock::QNLimitsBlock(QWidget* parent) : QNRecordListBlock(LimitLabels, parent) {}

QNLimitsBlock::~QNLimitsBlock() = default;

QNLimitsBlock::DialogRunner QNLimitsBlock::SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(DialogRunnerSlot());
    DialogRunnerSlot() = std::move(runner);
    return previous;
}

bool QNLimitsBlock::HasRecords(Image* image) const { return !image->GetLimits().empty(); }

void QNLimitsBlock::Add()
{
    QNAddLimitDialog dialog(nullptr);
    {
        // The dialog runs a loop of its own; a refresh waits until it has closed.
        QNBlockModalScope scope(this);
        const bool ok = DialogRunnerSlot() ? DialogRunnerSlot()(dialog) : dialog.exec() == QDialog::Accepted;
        if (!ok || scope.Gone())
            return;
    }
    const Limit limit = dialog.BuildLimit();
    const std::vector<Image*> images = SelectedImages();
    // Every picture gets it or none does (a failure shows its message; a retry adds each once).
    const std::vector<Limit*> added = AddLimitToImages(images, limit);
    if (images.size() == 1 && added.size() == 1) {
        Limit* stored = added.front();
        QNBlockTree* tree = QNBlockTree::Instance();
        // The tree owns the limit blocks; without its Limit item no block is made.
        if (stored && tree && tree->LimitItem()) {
            auto* block = new QNLimitBlock(stored, this);
            ShowBelow(block);
            tree->InsertLimitItem(block, true);
        }
    }
    UpdateCaption();
}

void QNLimitsBlock::AppendBlocksOf(Image* image, QNBlockTree* tree)
{
    if (!image || !tree || !tree->LimitItem())
        return;
    auto* owner = dynamic_cast<QNLimitsBlock*>(tree->GetLimitsBlock());
    for (Limit* limit : image->GetLimits())
        if (limit)
            tree->InsertLimitItem(new QNLimitBlock(limit, owner), false);
}
