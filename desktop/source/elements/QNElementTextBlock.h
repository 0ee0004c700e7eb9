#ifndef QN_UI_QNELEMENTTEXTBLOCK_H
#define QN_UI_QNELEMENTTEXTBLOCK_H

#include "elements/QNMultiLanguageElementBlock.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QNAddElementDialog;
class QNHistoryCombo;
class QPlainTextEdit;

// What the five element blocks share beyond their base: a table of text fields (each with its
// data-element field key, control id, tooltip key and the element's getter and setter per
// language), created from top in table order when the field is active, shown and stored per
// language, laid out to the block width, and the Add language road through the add element
// dialog. The kinds differ only in their table, their full height and how their texts go into
// and come out of the add element dialog.
class QNElementTextBlock : public QNMultiLanguageElementBlock {
    Q_OBJECT

public:
    using Getter = std::function<std::string(const LanguageDefinition*)>;
    using Setter = std::function<bool(const LanguageDefinition*, const std::string&)>;

    // One text field. A combo field (Person title and name) is a remembered-entries combobox
    // with a read-only text that stands in for it while the block is read-only; any other
    // field is a multi-line edit.
    struct Field {
        const char* key;
        int id;
        const char* toolTipKey;
        const char* historyPrefix; // null: a multi-line edit
        Getter get;
        Setter set;
        QLabel* label = nullptr;
        QPlainTextEdit* edit = nullptr;
        QNHistoryCombo* combo = nullptr;
        QLabel* text = nullptr;
    };

    QNElementTextBlock(Image* image, Element* element, QNElementsBlock* owner, int fullHeight,
                       bool headerButtons, QWidget* parent, const char* category,
                       const char* languageFieldKey);
    ~QNElementTextBlock() override;

    int CreateFields(int top) override;
    void ApplyEditable() override;
    void ShowLanguage(LanguageDefinition* language) override;
    void StoreLanguage(LanguageDefinition* language) override;
    void LayoutFields(int type, int cx, int cy) override;
    void AddLanguage() override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // A field's control was edited by the user.
    void OnFieldChanged(int id);

    // The field of a control id (null when the kind has none).
    const Field* FieldById(int id) const;
    // The value control of a field (the combobox or the edit), null without a window.
    QWidget* ValueControl(int id) const;
    // The shown text of a field (the combobox's edit text or the edit's text).
    QString ValueText(int id) const;
    QPlainTextEdit* Edit(int id) const;
    QNHistoryCombo* Combo(int id) const;
    // The read-only text of a combo field.
    QLabel* ReadOnlyText(int id) const;
    QLabel* FieldLabel(int id) const;
    const std::vector<Field>& Fields() const { return m_fields; }

protected:
    void AddField(Field field) { m_fields.push_back(std::move(field)); }
    // The dialog's texts from the shown texts, and the dialog's chosen language and texts
    // merged into the block's element through its picture (false when the picture would not
    // take them).
    virtual void PrefillDialog(QNAddElementDialog& dialog) = 0;
    virtual bool MergeFromDialog(QNAddElementDialog& dialog) = 0;

private:
    void SetShownText(Field& field, const QString& text);

    const char* m_category;
    const char* m_languageFieldKey;
    std::vector<Field> m_fields;
    // Set while texts are put into the controls, which are no edits of the user.
    bool m_showing = false;
};

#endif
