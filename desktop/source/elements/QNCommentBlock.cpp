/*
 * Gives the generic text block its single comment field: the constructor registers accessors that
 * read and write the element per language, and the two dialog hooks carry the text into the
 * add-language dialog and its result back to the picture.
 */
#include "elements/QNCommentBlock.h"

#include "core/Image.h"
#include "model/elements/CommentElement.h"
#include "elements/QNAddElementDialog.h"

QNCommentBlock::QNCommentBlock(CommentElement* element, Image* image, QNElementsBlock* owner,
                               bool hasButtons, QWidget* parent)
    : QNElementTextBlock(image, element, owner, FullHeight, hasButtons, parent, "Comment",
                         "MetadataCommentLanguage"),
      m_comment(element)
{
    CommentElement* e = element;
    // The accessors keep the bare element pointer, so the element has to outlive their use.
    AddField({"MetadataCommentCommentText", TextId, "UIToolTipCommentText", nullptr,
              [e](const LanguageDefinition* l) { return e->GetCommentText(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetCommentText(l, t); }});
}

QNCommentBlock::~QNCommentBlock() = default;

void QNCommentBlock::PrefillDialog(QNAddElementDialog& dialog)
{
    // The dialog's seen field carries the comment text for this kind.
    dialog.m_seen = ValueText(TextId);
}

bool QNCommentBlock::MergeFromDialog(QNAddElementDialog& dialog)
{
    const CommentElement value = dialog.BuildCommentElement();
    // Without a picture nothing is merged and the answer is false.
    return GetImage() && GetImage()->AddOrUpdateElement(value, m_comment);
}
