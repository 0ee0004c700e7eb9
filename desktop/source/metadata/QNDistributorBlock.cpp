#include "metadata/QNDistributorBlock.h"

#include "core/Xerces/XercesLabelFile.h"
#include "controls/LabelFormatter.h"

QNDistributorBlock::QNDistributorBlock(QWidget* parent)
    : QNLinkedRecordBlock<QN::Company>(
          LabelText(QN::XercesLabelFile::Instance().GetLabel("UIBlockCaptionDistributor")), parent)
{
}
