#ifndef QN_UI_QNPERSONBLOCK_H
#define QN_UI_QNPERSONBLOCK_H

#include "elements/QNElementTextBlock.h"

namespace QN {
class PersonElement;
}
using QN::PersonElement;

// A person in the picture: title and name (each remembering recent entries), what is seen and what is not seen, per content language.
// Made by the metadata explorer and the elements block (with header buttons, the elements
// block as owner, the metadata view as parent) and by the element editor dialog (without
// header buttons or owner, the dialog as parent).
class QNPersonBlock : public QNElementTextBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 310;
    static constexpr int TitleId = 50002;
    static constexpr int NameId = 50003;
    static constexpr int SeenId = 50004;
    static constexpr int UnseenId = 50005;

    // Neither the element nor the picture is owned; a null owner means no elements block to
    // tell, a null parent the metadata view.
    QNPersonBlock(PersonElement* element, Image* image, QNElementsBlock* owner, bool hasButtons,
                  QWidget* parent = nullptr);
    ~QNPersonBlock() override;

    PersonElement* GetPersonElement() const { return m_person; }

protected:
    void PrefillDialog(QNAddElementDialog& dialog) override;
    bool MergeFromDialog(QNAddElementDialog& dialog) override;

private:
    PersonElement* m_person;
};

#endif
