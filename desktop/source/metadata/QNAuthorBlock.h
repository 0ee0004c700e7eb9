#ifndef QN_UI_QNAUTHORBLOCK_H
#define QN_UI_QNAUTHORBLOCK_H

#include "metadata/QNLinkedRecordBlock.h"

// One author for the selected pictures, chosen from the catalogue's authors, with the
// author's details (data-element category "Author").
class QNAuthorBlock : public QNLinkedRecordBlock<QN::Author> {
public:
    explicit QNAuthorBlock(QWidget* parent = nullptr);

    void ShowAuthorDetails(QN::Author* author) { ShowDetails(author); }
    void ClearAuthorDetails() { ClearDetails(); }
    void OnAuthorSelected() { OnRecordSelected(); }
};

#endif
