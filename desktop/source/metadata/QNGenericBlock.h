#ifndef QN_UI_QNGENERICBLOCK_H
#define QN_UI_QNGENERICBLOCK_H

#include "metadata/QNMetadataBlock.h"

// The block of the tree's Content and Rights items: a caption and nothing to edit. It also
// stands for a category whose own block this build does not have yet. Always unchanged.
class QNGenericBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    // Full height 100, caption "UIBlockCaptionGeneric" (or the one given), header buttons,
    // the metadata view as parent.
    QNGenericBlock();
    explicit QNGenericBlock(const QString& caption);

    bool IsUnchanged() override { return true; }
    void SaveChanges() override {}
    void RevertChanges() override {}
    void ApplyEditable() override {}
};

#endif
