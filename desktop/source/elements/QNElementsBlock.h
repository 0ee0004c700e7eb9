#ifndef QN_UI_QNELEMENTSBLOCK_H
#define QN_UI_QNELEMENTSBLOCK_H

#include "metadata/QNMetadataBlock.h"

namespace QN {
class Element;
}

class QPushButton;

// The head of the elements category: a status line that says whether the selected pictures
// have elements, and an Add button that adds a new element to the selected pictures (read
// from the image tray whenever needed; the block holds no picture). With one picture selected
// the new element's block is shown right below this block and its tree item becomes the
// first child of the elements item; with several, each picture gets its own element and no
// block is shown. The block edits no field and never holds a pending change.
//
// The blocks of the element kinds are made through a factory (by default the block of the
// element's kind, QNElementBlockFactory::Create); tests install their own.
class QNElementsBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 80;

    explicit QNElementsBlock(QWidget* parent = nullptr);
    ~QNElementsBlock() override;

    // The block of an element of the given picture, with owner as its elements block (header
    // buttons on, the metadata view as parent); null when the kind has no block.
    using ElementBlockFactory = QNMetadataBlock* (*)(QN::Element* element, Image* image,
                                                     QNElementsBlock* owner);
    static ElementBlockFactory SetElementBlockFactory(ElementBlockFactory factory);
    static QNMetadataBlock* MakeElementBlock(QN::Element* element, Image* image, QNElementsBlock* owner);

    // The status line from the tray's selection: empty without a picture,
    // "UIBlockElementMultipleSelection" for several, "UIBlockImageHasElements" or
    // "UIBlockImageDoesNotHaveElements" for one.
    void UpdateCaption();
    // The Add button: the add-element dialog, then the new element(s) as above.
    void OnAddElement();

    bool IsUnchanged() override { return true; }
    void SaveChanges() override {}
    void RevertChanges() override {}
    bool IsContainer() const override { return true; }
    int CreateFields(int top) override;
    // The Add button is shown only while editable.
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    QPushButton* AddButton() const { return m_addButton; }
    QLabel* StatusStatic() const { return m_status; }

private:
    QPushButton* m_addButton = nullptr;
    QLabel* m_status = nullptr;
};

#endif
