#ifndef QN_UI_QNDISTRIBUTORBLOCK_H
#define QN_UI_QNDISTRIBUTORBLOCK_H

#include "metadata/QNLinkedRecordBlock.h"

// One distributor (a Company of the catalogue) for the selected pictures, with its details
// (data-element category "Distributor").
class QNDistributorBlock : public QNLinkedRecordBlock<QN::Company> {
public:
    explicit QNDistributorBlock(QWidget* parent = nullptr);

    void ShowDistributorDetails(QN::Company* company) { ShowDetails(company); }
    void ClearDistributorDetails() { ClearDetails(); }
    void OnDistributorSelected() { OnRecordSelected(); }
};

#endif
