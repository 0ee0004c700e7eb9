#ifndef QN_UI_QNMULTILANGUAGEELEMENTBLOCK_H
#define QN_UI_QNMULTILANGUAGEELEMENTBLOCK_H

#include "metadata/QNMetadataBlock.h"

#include <QString>

namespace QN {
class Element;
class LanguageDefinition;
}
using QN::Element;
using QN::LanguageDefinition;

class QComboBox;
class QLabel;
class QLineEdit;
class QNElementsBlock;
class QPushButton;

// Base of the five element blocks (person, event, location, other, comment). An element keeps
// its texts per content language; the block shows one language at a time. The base holds what
// does not depend on the kind: the caption from the element, the language row (a sorted
// language choice with Add language and Delete language, or the read-only name of the one
// active language), the Delete element button, the switch of the shown language (asking about
// unsaved edits), removing a language, deleting the element, Save and Revert with their
// notifications, the layout of these controls and their tooltips, and the notice shown when
// every field of the element's category is hidden.
//
// A derived block's CreateFields calls CreateLanguageControls(top, language field active),
// creates its fields below and then calls LoadLanguages, which shows the starting language
// through ShowLanguage. StoreLanguage writes the edited texts of a language into the element
// (memory only). Every save (the Save button, the explorer's save all, Yes to a save question)
// goes through SaveChanges, which posts BlockSaved: on it the explorer stores the picture. The
// element and the picture stay the caller's; the block never deletes them.
class QNMultiLanguageElementBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int CaptionRightMargin = 119;

    // A null parent means the metadata view. The caption is the element's display text; the
    // all-fields-hidden flag comes from the element kind's category.
    QNMultiLanguageElementBlock(Image* image, Element* element, QNElementsBlock* owner,
                                int fullHeight, bool headerButtons, QWidget* parent = nullptr);
    ~QNMultiLanguageElementBlock() override;

    Element* GetElement() const { return m_element; }
    Image* GetImage() const { return m_image; }
    QNElementsBlock* GetOwner() const { return m_owner; }
    LanguageDefinition* GetCurrentLanguage() const { return m_currentLanguage; }
    // Active content languages when the block was made.
    int GetLanguageCount() const { return m_languageCount; }

    // --- operations of every element block ---------------------------------------------
    virtual bool IsBlockOfElement(const Element* element) const { return element == m_element; }
    // Caption = the element's display text; the tree relabels its element items.
    virtual void RefreshCaption();
    // Fills the language row from the element and shows the starting language (the language
    // of "DefaultLocale" when the element has it, else the first of the sorted choice; with
    // one active language, that language).
    virtual void LoadLanguages();
    // Makes the language current and selects it in the choice; derived blocks then show
    // their texts of it.
    virtual void ShowLanguage(LanguageDefinition* language);
    // Writes the edited texts of the language into the element and empties the modified map.
    virtual void StoreLanguage(LanguageDefinition* language) = 0;
    // Creates the language row (or only the all-hidden notice) and answers the next free top.
    virtual int CreateLanguageControls(int top, bool languageFieldShown);
    // Width, caption, header buttons and language row after a resize.
    virtual void LayoutFields(int type, int cx, int cy);
    // Asks for a further language and its texts (the add element dialog).
    virtual void AddLanguage() = 0;
    // Removes the shown language from the element after asking.
    virtual void RemoveLanguage();
    // The Save and Revert buttons (Save is SaveChanges).
    virtual void SaveAndNotify();
    virtual void RevertAndNotify();
    // The Delete element button: after asking, removes the element from every selected
    // picture (and from the block's own picture), takes the block out of the view and the
    // tree, tells the owner and deletes the block (deleteLater: the caller may still be in
    // one of its handlers).
    void DeleteElement();
    // The user picked another item of the language choice.
    void OnLanguageChange();
    // When fields of the shown language are edited, asks whether to store them into it
    // (Yes) or to show its stored texts again (No). False when the block went away while
    // the question was up.
    bool ResolveEditsOfShownLanguage();

    // --- the block base ---------------------------------------------------------------------
    bool IsUnchanged() override;
    void SaveChanges() override;
    void RevertChanges() override;
    void ApplyEditable() override;
    void OnSaveButton() override { SaveAndNotify(); }
    void OnRevertButton() override { RevertAndNotify(); }
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // --- controls (null while the window does not exist or the control was not made) -----
    QPushButton* AddLanguageButton() const { return m_addLanguage; }
    QPushButton* DeleteLanguageButton() const { return m_deleteLanguage; }
    QPushButton* DeleteElementButton() const { return m_deleteElement; }
    QLineEdit* LanguageName() const { return m_languageName; }
    QComboBox* LanguageChoice() const { return m_languageChoice; }
    QLabel* LanguageLabel() const { return m_languageLabel; }
    QLabel* AllHiddenNotice() const { return m_allHiddenNotice; }

    // How the elements block is told that one of its elements was deleted; without one set,
    // its UpdateCaption is called.
    using OwnerCaptionUpdate = void (*)(QNElementsBlock* owner);
    static void SetOwnerCaptionUpdate(OwnerCaptionUpdate update);

private:
    QPushButton* MakeButton(int id, const char* labelKey, const QPoint& at);

    int m_languageCount;
    QNElementsBlock* m_owner;
    Image* m_image;
    Element* m_element;
    LanguageDefinition* m_currentLanguage = nullptr;
    QPushButton* m_addLanguage = nullptr;
    QPushButton* m_deleteLanguage = nullptr;
    QPushButton* m_deleteElement = nullptr;
    QLineEdit* m_languageName = nullptr;
    QComboBox* m_languageChoice = nullptr;
    QLabel* m_languageLabel = nullptr;
    QLabel* m_allHiddenNotice = nullptr;
};

#endif
