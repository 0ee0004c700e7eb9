#ifndef QN_UI_QNADDELEMENTDIALOG_H
#define QN_UI_QNADDELEMENTDIALOG_H

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

namespace QN {
class Element;
class Image;
class LanguageDefinition;
}
using QN::LanguageDefinition;

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

// Asks for a new descriptive element, or for one more language of an existing one: the kind
// (person, event, location, other, comment), one content language and the texts of that kind
// in that language. After OK the caller reads the kind and the texts, builds the element value
// of its kind (BuildPersonElement ...) or adds a new element to one picture or to each picture
// of a list (stored at once by the picture).
//
// The controls are filled when the dialog is first shown (InitDialog): callers set the texts
// and the languages to leave out before that. Only languages that are active and not the
// not-set language (DBCode 0) are offered, sorted by their labels; the languages left out are
// dropped only while more than one language is active. The language of "DefaultLocale" is
// selected, else the first one. Edits whose field is not active for the chosen kind are
// disabled and emptied. The edits take no more than their limits; a text prefilled longer is
// shown, and OK refuses it until it is shortened.
//
// Control ids (ControlId): group box 20470, radio buttons 20585 (person) to 20589 (comment),
// language label 20471, language list 10201, title label 20472 and edit 10202, name label
// 20473 and edit 10203, seen label 10206 and edit 10204, unseen label 20474 and edit 10205,
// OK 1, Cancel 2.
class QNAddElementDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int TypeGroupId = 20470;
    static constexpr int FirstKindRadioId = 20585;
    static constexpr int LanguageLabelId = 20471;
    static constexpr int LanguageListId = 10201;
    static constexpr int TitleLabelId = 20472;
    static constexpr int TitleEditId = 10202;
    static constexpr int NameLabelId = 20473;
    static constexpr int NameEditId = 10203;
    static constexpr int SeenLabelId = 10206;
    static constexpr int SeenEditId = 10204;
    static constexpr int UnseenLabelId = 20474;
    static constexpr int UnseenEditId = 10205;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;

    static constexpr int TitleMaxLength = 50;
    static constexpr int NameMaxLength = 50;
    static constexpr int SeenMaxLength = 5000;
    static constexpr int UnseenMaxLength = 5000;

    QNAddElementDialog(int kind, bool allowKindChange, QWidget* parent = nullptr);
    ~QNAddElementDialog() override;

    // Languages not to offer; before the dialog is shown.
    void SetExcludedLanguages(std::vector<LanguageDefinition*> languages);

    // Runs the dialog modally (or hands it to the runner that tests install); true on OK.
    bool Run();
    using Runner = std::function<bool(QNAddElementDialog&)>;
    // Installs a runner (an empty one brings the modal run back); returns the previous one.
    static Runner SetRunner(Runner runner);

    // The element values of the dialog's entries; a builder of another kind than the chosen
    // one gives the empty element of its kind. After OK.
    PersonElement BuildPersonElement() const;
    EventElement BuildEventElement() const;
    LocationElement BuildLocationElement() const;
    OtherElement BuildOtherElement() const;
    CommentElement BuildCommentElement() const;
    // The value of the chosen kind (owned by the caller); null for a kind outside 0 to 4.
    QN::Element* BuildElement() const;

    // Adds a new element of the chosen kind with the entered texts to the picture; the picture
    // stores it at once and owns it. Null for a null picture or a kind outside 0 to 4.
    // Failures of the catalogue are exceptions of the QNException family; the picture then
    // keeps no new element.
    QN::Element* AddElementToImage(QN::Image* image) const;
    // The same for each picture of the list, in list order and in one transaction: every
    // picture gets its element or none does (AddElementsToImages). Answers the new elements.
    std::vector<QN::Element*> AddElementToImages(const std::vector<QN::Image*>& images) const;

    // Marks the kind's radio button, sets the seen label and the edits' states by the kind's
    // fields, and remembers the kind (also run by each radio button's click).
    void SelectElementKind(int kind);

    // Fills the controls (run once, when the dialog is first shown).
    void InitDialog();

    // OK: refused with "UIDialogInvalidLanguage" while no language is chosen, and while a text
    // is longer than its limit.
    void accept() override;

    LanguageDefinition* GetChosenLanguage() const { return m_language; }
    QListWidget* LanguageList() const { return m_languageList; }
    QRadioButton* KindRadio(int kind) const;
    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPlainTextEdit* SeenEdit() const { return m_seenEdit; }
    QPlainTextEdit* UnseenEdit() const { return m_unseenEdit; }
    QLabel* SeenLabel() const { return m_seenLabel; }

    // The chosen kind (0 person, 1 event, 2 location, 3 other, 4 comment) and the four texts:
    // written before the dialog runs (prefilled texts), read after OK.
    int m_kind;
    QString m_title;
    QString m_name;
    QString m_seen;
    QString m_unseen;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void RemoveExcludedLanguages();
    void SelectDefaultLanguage();
    // Reads the edits back into the texts; false (with the message shown and the edit
    // focused) when one is longer than its limit.
    bool ExchangeTexts();
    template <class ElementT> void FillTexts(ElementT& element) const;

    bool m_allowKindChange;
    bool m_initialised = false;
    int m_activeLanguageCount = 0;
    LanguageDefinition* m_language = nullptr;
    std::vector<LanguageDefinition*> m_excluded;

    QGroupBox* m_typeGroup = nullptr;
    QButtonGroup* m_kindButtons = nullptr;
    QRadioButton* m_kindRadios[5] = {};
    QLabel* m_languageLabel = nullptr;
    QListWidget* m_languageList = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_seenLabel = nullptr;
    QPlainTextEdit* m_seenEdit = nullptr;
    QLabel* m_unseenLabel = nullptr;
    QPlainTextEdit* m_unseenEdit = nullptr;
};

#endif
