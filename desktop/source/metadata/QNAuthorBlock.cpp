/*
 * Builds the author block by handing its caption label to the shared linked-record base.
 */
#include "metadata/QNAuthorBlock.h"

#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"

QNAuthorBlock::QNAuthorBlock(QWidget* parent)
    : QNLinkedRecordBlock<QN::Author>(
          LabelText(QN::XercesLabelFile::Instance().GetLabel("UIBlockCaptionAuthor")), parent)
{
}
