#ifndef QN_UI_QNELEMENTBLOCKFACTORY_H
#define QN_UI_QNELEMENTBLOCKFACTORY_H

#include "core/Image.h"

class QNElementsBlock;
class QNMultiLanguageElementBlock;
class QWidget;

namespace QN {
class Element;
}

// Makes the block of an element's kind (QNPersonBlock, QNEventBlock, QNLocationBlock,
// QNOtherBlock, QNCommentBlock): the one place that names every element block, so that the
// blocks and their base know none of their siblings.
class QNElementBlockFactory {
public:
    // Null for a null element or an unknown kind. A null parent means the metadata view.
    static QNMultiLanguageElementBlock* Create(QN::Element* element, Image* image,
                                               QNElementsBlock* owner, bool headerButtons,
                                               QWidget* parent = nullptr);
};

#endif
