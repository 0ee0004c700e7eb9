#ifndef QN_UI_QNCOMMENTBLOCK_H
#define QN_UI_QNCOMMENTBLOCK_H

#include "elements/QNElementTextBlock.h"

namespace QN {
class CommentElement;
}
using QN::CommentElement;

// A comment on the picture: one text per content language.
// Made by the metadata explorer and the elements block (with header buttons, the elements
// block as owner, the metadata view as parent) and by the element editor dialog (without
// header buttons or owner, the dialog as parent).
class QNCommentBlock : public QNElementTextBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 155;
    static constexpr int TextId = 50002;

    // Neither the element nor the picture is owned; a null owner means no elements block to
    // tell, a null parent the metadata view.
    QNCommentBlock(CommentElement* element, Image* image, QNElementsBlock* owner, bool hasButtons,
                   QWidget* parent = nullptr);
    ~QNCommentBlock() override;

    CommentElement* GetCommentElement() const { return m_comment; }

protected:
    void PrefillDialog(QNAddElementDialog& dialog) override;
    bool MergeFromDialog(QNAddElementDialog& dialog) override;

private:
    CommentElement* m_comment;
};

#endif
