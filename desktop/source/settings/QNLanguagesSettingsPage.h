#ifndef QN_UI_QNLANGUAGESSETTINGSPAGE_H
#define QN_UI_QNLANGUAGESSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"

namespace QN {
class LanguageDefinition;
}

class QComboBox;
class QTreeWidget;

// Fourth page of the settings sheet: the language of the user interface (configuration
// "UILocale", and "UsedUILocale" that the label file loads at the next start), the default
// content language ("DefaultLocale") and the content languages in use (the languages' Active
// flags). Only languages with a DBCode above 0 are offered; the interface box offers those with
// UI support. OK and Apply write the ticks, the two choices, and make the default language
// active even when its tick was cleared.
//
// A box without any entry (no language offered) writes nothing for its keys; a stored locale
// that names no entry selects the box's first entry.
class QNLanguagesSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int UILocaleLabelId = 20320;
    static constexpr int UILocaleBoxId = 20317;
    static constexpr int UILocaleInfoId = 20323;
    static constexpr int DefaultLabelId = 20319;
    static constexpr int DefaultBoxId = 20315;
    static constexpr int LanguagesLabelId = 20318;
    static constexpr int TreeId = 20316;
    static constexpr int SelectAllId = 20321;
    static constexpr int DeselectAllId = 20322;

    QNLanguagesSettingsPage();
    ~QNLanguagesSettingsPage() override;

    void OnOK() override;
    void OnSelectAll();
    void OnDeselectAll();
    // Sets every tree item's tick from its language's Active flag.
    void RefreshLanguageChecks();

    // The language an entry or item carries.
    static QN::LanguageDefinition* Language(const QVariant& data);

protected:
    void OnInitDialog() override;

private:
    void SetAllTicks(bool ticked);

    QComboBox* m_uiLocale = nullptr;
    QComboBox* m_defaultLocale = nullptr;
    QTreeWidget* m_tree = nullptr;
};

#endif
