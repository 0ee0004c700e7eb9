#ifndef QN_UI_QNUSAGESBLOCK_H
#define QN_UI_QNUSAGESBLOCK_H

#include "limits/QNRecordListBlock.h"

#include <functional>

class QNAddUsageDialog;
class QNBlockTree;

// The list block of the usage records (category "Usage"), the twin of the limits list block:
// Add stores the entered record for every selected picture at once (Image::AddUsage); for one
// picture the new record's block comes first below this block and in the tree.
class QNUsagesBlock : public QNRecordListBlock {
    Q_OBJECT

public:
    // Caption "UIBlockCaptionUsages", the metadata view (or the given parent) as parent.
    explicit QNUsagesBlock(QWidget* parent = nullptr);
    ~QNUsagesBlock() override;

    // The explorer's refresh for one selected picture: a usage block per record of the
    // picture, in list order, hung below the tree's Usage item (nothing without that item).
    static void AppendBlocksOf(Image* image, QNBlockTree* tree);

    // Runs the add dialog modally (true on OK); tests answer it instead.
    using DialogRunner = std::function<bool(QNAddUsageDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

protected:
    void Add() override;
    bool HasRecords(Image* image) const override;
};

#endif
