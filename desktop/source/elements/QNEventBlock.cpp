/*
 * Ties the shared text block to an event element: its constructor fills the field table with the
 * seen and unseen texts, and the two dialog methods carry these texts into the add element dialog
 * and its result back into the picture.
 */
#include "elements/QNEventBlock.h"

#include "core/Image.h"
#include "model/elements/EventElement.h"
#include "elements/QNAddElementDialog.h"

QNEventBlock::QNEventBlock(EventElement* element, Image* image, QNElementsBlock* owner,
                           bool hasButtons, QWidget* parent)
    : QNElementTextBlock(image, element, owner, FullHeight, hasButtons, parent, "Event",
                         "MetadataEventLanguage"),
      m_event(element)
{
    // The accessors capture this pointer by value, so the element has to stay alive as long as
    // they may be called.
    EventElement* e = element;
    // Seen is added before unseen because the controls are created in table order. The null
    // history prefix makes it a multi-line edit.
    AddField({"MetadataEventSeen", SeenId, "UIToolTipEventSeen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetSeen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetSeen(l, t); }});
    AddField({"MetadataEventUnseen", UnseenId, "UIToolTipEventUnseen", nullptr,
              [e](const LanguageDefinition* l) { return e->GetUnseen(l); },
              [e](const LanguageDefinition* l, const std::string& t) { return e->SetUnseen(l, t); }});
}

QNEventBlock::~QNEventBlock() = default;

void QNEventBlock::PrefillDialog(QNAddElementDialog& dialog)
{
    // Takes what the controls show, so edits not yet saved reach the dialog too.
    dialog.m_seen = ValueText(SeenId);
    dialog.m_unseen = ValueText(UnseenId);
}

bool QNEventBlock::MergeFromDialog(QNAddElementDialog& dialog)
{
    // Without a picture the result is false and no element is built from the dialog.
    return GetImage() && GetImage()->AddOrUpdateEventElement(dialog.BuildEventElement(), m_event);
}
