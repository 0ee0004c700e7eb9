#ifndef QN_UI_QNELEMENTEDITORDIALOG_H
#define QN_UI_QNELEMENTEDITORDIALOG_H

#include <QDialog>

namespace QN {
class Element;
class Image;
}
using QN::Element;
using QN::Image;

class QNMultiLanguageElementBlock;
class QPushButton;

// Edits one element outside the metadata view: a modal dialog hosting the one element block of
// the element's kind, without header buttons, sized to the block. OK stores the texts of the
// shown language into the element; Cancel drops unsaved texts (languages added meanwhile stay
// in the element). Nothing reaches the catalogue here: the caller stores the element.
//
//     QNElementEditorDialog dialog(&holder, element, this);
//     if (dialog.exec() == QDialog::Accepted)
//         Store(dialog.GetElement());
class QNElementEditorDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int DialogId = 707;
    // Below the block: 10 pixels, the OK and Cancel row, and the bottom margin.
    static constexpr int ButtonRowHeight = 45;

    // The picture holds the element (Add language merges through it); neither is owned.
    QNElementEditorDialog(Image* image, Element* element, QWidget* parent = nullptr);
    ~QNElementEditorDialog() override;

    Element* GetElement() const { return m_element; }
    // The hosted block (null for an element of no known kind).
    QNMultiLanguageElementBlock* GetBlock() const { return m_block; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    // The size the dialog gave itself: its block's height and width, the buttons below.
    QSize sizeHint() const override { return m_fitted; }

public slots:
    void accept() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    Element* m_element;
    Image* m_image;
    QNMultiLanguageElementBlock* m_block = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QSize m_fitted;
};

#endif
