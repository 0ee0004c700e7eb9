/*
 * Supplies what is particular to a location element: a table of two multi-line texts, seen and
 * unseen, and their way through the add element dialog. The shared text block does the showing,
 * storing and layout by calling the accessors registered in the constructor.
 */
#include "elements/QNLocationBlock.h"

#include "core/Image.h"
#include "model/elements/LocationElement.h"
#include "elements/QNAddElementDialog.h"

QNLocationBlock::QNLocationBlock(LocationElement* element, Image* image, QNElementsBlock* owner,
                                 bool hasButtons, QWidget* parent)
    : QNElementTextBlock(image, element, owner, FullHeight, hasButtons, parent, "Location",
                         "MetadataLocationLanguage"),
      m_location(element)
{
    LocationElement* e = element;
    // The accessors take the language as an argument, so one table entry serves all languages of
    // the element. Their position in the table is also their order from top to bottom.
    AddField({"MetadataLocationSeen", SeenId, "UIToolTipLocationSeen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetSeen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetSeen(l, t); }});
    AddField({"MetadataLocationUnseen", UnseenId, "UIToolTipLocationUnseen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetUnseen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetUnseen(l, t); }});
}

QNLocationBlock::~QNLocationBlock() = default;

void QNLocationBlock::PrefillDialog(QNAddElementDialog& dialog)
{
    // The shown texts are used rather than the element's, which may be older while edits are
    // pending.
    dialog.m_seen = ValueText(SeenId);
    dialog.m_unseen = ValueText(UnseenId);
}

bool QNLocationBlock::MergeFromDialog(QNAddElementDialog& dialog)
{
    // The block's own element goes along as the one to update. A block without a picture reports
    // false before anything is built.
    return GetImage() &&
           GetImage()->AddOrUpdateLocationElement(dialog.BuildLocationElement(), m_location);
}
