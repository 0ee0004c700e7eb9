/*
 * Ties a person element to the shared text block by registering four fields, each with closures
 * that read and write the element for a given language. When a further language is added, the
 * block's current values go into the dialog first, and the element built from it is then merged
 * into the block's own one.
 */
#include "elements/QNPersonBlock.h"

#include "core/Image.h"
#include "model/elements/PersonElement.h"
#include "elements/QNAddElementDialog.h"

QNPersonBlock::QNPersonBlock(PersonElement* element, Image* image, QNElementsBlock* owner,
                             bool hasButtons, QWidget* parent)
    : QNElementTextBlock(image, element, owner, FullHeight, hasButtons, parent, "Person",
                         "MetadataPersonLanguage"),
      m_person(element)
{
    // The closures keep this raw pointer by value, so the element has to outlive the block.
    PersonElement* e = element;
    // Title and name also pass a combo key, the fourth value; seen and unseen pass null there.
    AddField({"MetadataPersonTitle", TitleId, "UIToolTipPersonTitle", "PersonTitleCombo",
              [e](const LanguageDefinition* l) { return e->GetTitle(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetTitle(l, t); }});
    AddField({"MetadataPersonName", NameId, "UIToolTipPersonName", "PersonNameCombo",
              [e](const LanguageDefinition* l) { return e->GetName(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetName(l, t); }});
    AddField({"MetadataPersonSeen", SeenId, "UIToolTipPersonSeen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetSeen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetSeen(l, t); }});
    AddField({"MetadataPersonUnseen", UnseenId, "UIToolTipPersonUnseen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetUnseen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetUnseen(l, t); }});
}

QNPersonBlock::~QNPersonBlock() = default;

void QNPersonBlock::PrefillDialog(QNAddElementDialog& dialog)
{
    dialog.m_title = ValueText(TitleId);
    dialog.m_name = ValueText(NameId);
    dialog.m_seen = ValueText(SeenId);
    dialog.m_unseen = ValueText(UnseenId);
}

bool QNPersonBlock::MergeFromDialog(QNAddElementDialog& dialog)
{
    // The picture check runs first, so without a picture no element is built and the answer is
    // false.
    return GetImage() && GetImage()->AddOrUpdatePersonElement(dialog.BuildPersonElement(), m_person);
}
