/*
 * Sets up the base block the same way in both constructors, except for the caption's source.
 */
#include "metadata/QNGenericBlock.h"

#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"

QNGenericBlock::QNGenericBlock()
    : QNMetadataBlock(100, LabelText(XercesLabelFile::Instance().GetLabel("UIBlockCaptionGeneric")),
                      true, nullptr)
{
}

// Passes the caption on unchanged, without a label lookup.
QNGenericBlock::QNGenericBlock(const QString& caption) : QNMetadataBlock(100, caption, true, nullptr) {}
