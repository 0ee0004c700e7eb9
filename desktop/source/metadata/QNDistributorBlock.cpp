/*
 * Hands the distributor caption label to the linked-record base, which works on Company records
 * here.
 */
#include "metadata/QNDistributorBlock.h"

#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"

QNDistributorBlock::QNDistributorBlock(QWidget* parent)
    : QNLinkedRecordBlock<QN::Company>(
          LabelText(QN::XercesLabelFile::Instance().GetLabel("UIBlockCaptionDistributor")), parent)
{
}
