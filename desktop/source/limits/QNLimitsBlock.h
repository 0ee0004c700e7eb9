#ifndef QN_UI_QNLIMITSBLOCK_H
#define QN_UI_QNLIMITSBLOCK_H

#include "limits/QNRecordListBlock.h"

#include <functional>

class QNAddLimitDialog;
class QNBlockTree;

// The list block of the usage limits (category "Limit"). Add stores the new limit of every
// selected picture at once (Image::AddLimit); for one picture the new limit's block comes
// first below this block and in the tree.
class QNLimitsBlock : public QNRecordListBlock {
    Q_OBJECT

public:
    // Caption "UIBlockCaptionLimits", the metadata view (or the given parent) as parent.
    explicit QNLimitsBlock(QWidget* parent = nullptr);
    ~QNLimitsBlock() override;

    // The explorer's refresh for one selected picture: a limit block per limit of the
    // picture, in list order, hung below the tree's Limit item (nothing without that item).
    static void AppendBlocksOf(Image* image, QNBlockTree* tree);

    // Runs the add dialog modally (true on OK); tests answer it instead. An empty runner
    // brings the real dialog back; the previous runner is returned.
    using DialogRunner = std::function<bool(QNAddLimitDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

protected:
    void Add() override;
    bool HasRecords(Image* image) const override;
};

#endif
