#ifndef QN_UI_QNLOCALEPAGE_H
#define QN_UI_QNLOCALEPAGE_H

#include "controls/QNWizardPage.h"

#include <vector>

namespace QN {
class LanguageDefinition;
class XercesConfigurationFile;
class XercesDataElementManager;
} // namespace QN

class QComboBox;
class QTreeWidget;

// Last page of the first-run wizard: the default description language and further ones to
// tick. Both lists hold the languages of the data elements with a code above 0, by name.
class QNLocalePage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20500;
    static constexpr int DefaultComboId = 20498;
    static constexpr int InfoId = 20501;
    static constexpr int TreeId = 20499;
    static constexpr int SelectAllId = 20502;
    static constexpr int DeselectAllId = 20503;

    QNLocalePage(QN::XercesConfigurationFile* config, QN::XercesDataElementManager* dataElements,
                 QWidget* parent = nullptr);

    // The language chosen in the combo box; before the lists were filled (or when they are
    // empty) the language of "DefaultLocale".
    QN::LanguageDefinition* GetDefaultLanguage() const;
    // The ticked languages in list order, with the default language added at the end when it
    // is not among them; before the lists were filled, just the default language.
    std::vector<QN::LanguageDefinition*> GetUsedLanguages() const;

    // Ticks or clears every language of the list.
    void SetAllChecked(bool checked);

    QComboBox* GetDefaultCombo() const { return m_combo; }
    QTreeWidget* GetTree() const { return m_tree; }
    bool IsFilled() const { return m_filled; }

    // The page became the current one: fills the lists the first time, selects the language of
    // "DefaultLocale" in the combo box (else the first).
    void OnSetActive();
    int nextId() const override;

private:
    void Fill();

    QN::XercesConfigurationFile* m_config;
    QN::XercesDataElementManager* m_dataElements;
    QComboBox* m_combo = nullptr;
    QTreeWidget* m_tree = nullptr;
    bool m_filled = false;
};

#endif
