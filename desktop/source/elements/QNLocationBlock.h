#ifndef QN_UI_QNLOCATIONBLOCK_H
#define QN_UI_QNLOCATIONBLOCK_H

#include "elements/QNElementTextBlock.h"

namespace QN {
class LocationElement;
}
using QN::LocationElement;

// A location of the picture: what is seen and what is not seen, per content language.
// Made by the metadata explorer and the elements block (with header buttons, the elements
// block as owner, the metadata view as parent) and by the element editor dialog (without
// header buttons or owner, the dialog as parent).
class QNLocationBlock : public QNElementTextBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 220;
    static constexpr int SeenId = 50002;
    static constexpr int UnseenId = 50003;

    // Neither the element nor the picture is owned; a null owner means no elements block to
    // tell, a null parent the metadata view.
    QNLocationBlock(LocationElement* element, Image* image, QNElementsBlock* owner, bool hasButtons,
                    QWidget* parent = nullptr);
    ~QNLocationBlock() override;

    LocationElement* GetLocationElement() const { return m_location; }

protected:
    void PrefillDialog(QNAddElementDialog& dialog) override;
    bool MergeFromDialog(QNAddElementDialog& dialog) override;

private:
    LocationElement* m_location;
};

#endif
