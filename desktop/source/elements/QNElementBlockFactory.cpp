/*
 * Chooses the block class from the element's kind and then checks the object's real type before
 * building. Both must agree, since each block takes a pointer to its own element class. The block
 * comes back as a bare pointer.
 */
#include "elements/QNElementBlockFactory.h"

#include "model/elements/CommentElement.h"
#include "model/elements/Element.h"
#include "model/elements/EventElement.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "elements/QNCommentBlock.h"
#include "elements/QNEventBlock.h"
#include "elements/QNLocationBlock.h"
#include "elements/QNOtherBlock.h"
#include "elements/QNPersonBlock.h"

QNMultiLanguageElementBlock* QNElementBlockFactory::Create(QN::Element* element, Image* image,
                                                           QNElementsBlock* owner, bool headerButtons,
                                                           QWidget* parent)
{
    using QN::Element;
    // Tested first because the switch below calls into the element.
    if (!element)
        return nullptr;
    switch (element->GetKind()) {
    case Element::PersonKind:
        // An element that reports this kind but is of another class leaves the switch and ends at
        // the null return, so no block is built on a wrongly cast pointer. The other kinds work
        // the same way.
        if (auto* e = dynamic_cast<QN::PersonElement*>(element))
            return new QNPersonBlock(e, image, owner, headerButtons, parent);
        break;
    case Element::EventKind:
        if (auto* e = dynamic_cast<QN::EventElement*>(element))
            return new QNEventBlock(e, image, owner, headerButtons, parent);
        break;
    case Element::LocationKind:
        if (auto* e = dynamic_cast<QN::LocationElement*>(element))
            return new QNLocationBlock(e, image, owner, headerButtons, parent);
        break;
    case Element::OtherKind:
        if (auto* e = dynamic_cast<QN::OtherElement*>(element))
            return new QNOtherBlock(e, image, owner, headerButtons, parent);
        break;
    case Element::CommentKind:
        if (auto* e = dynamic_cast<QN::CommentElement*>(element))
            return new QNCommentBlock(e, image, owner, headerButtons, parent);
        break;
    default:
        break;
    }
    return nullptr;
}
