/*
 * Feeds the shared text block an element with two texts per content language, seen and unseen,
 * each as a pair of closures that read and write the element directly. The same two texts fill the
 * add dialog beforehand, and the dialog's result is merged back into this element through the
 * picture.
 */
#include "elements/QNOtherBlock.h"

#include "core/Image.h"
#include "model/elements/OtherElement.h"
#include "elements/QNAddElementDialog.h"

QNOtherBlock::QNOtherBlock(OtherElement* element, Image* image, QNElementsBlock* owner,
                           bool hasButtons, QWidget* parent)
    : QNElementTextBlock(image, element, owner, FullHeight, hasButtons, parent, "Other",
                         "MetadataOtherLanguage"),
      m_other(element)
{
    OtherElement* e = element;
    AddField({"MetadataOtherSeen", SeenId, "UIToolTipOtherSeen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetSeen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetSeen(l, t); }});
    AddField({"MetadataOtherUnseen", UnseenId, "UIToolTipOtherUnseen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetUnseen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetUnseen(l, t); }});
}

QNOtherBlock::~QNOtherBlock() = default;

void QNOtherBlock::PrefillDialog(QNAddElementDialog& dialog)
{
    dialog.m_seen = ValueText(SeenId);
    dialog.m_unseen = ValueText(UnseenId);
}

bool QNOtherBlock::MergeFromDialog(QNAddElementDialog& dialog)
{
    // Without a picture the answer is false and the dialog's element is not even built.
    return GetImage() && GetImage()->AddOrUpdateOtherElement(dialog.BuildOtherElement(), m_other);
}
