#ifndef QN_UI_QNADVANCEDSETTINGSPAGE_H
#define QN_UI_QNADVANCEDSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"

class QCheckBox;
class QRadioButton;

// Seventh page of the settings sheet: advanced mode and the image tray's selection style
// (configuration "AdvancedMode", "WindowsSelectionStyle") and the automatic update check with
// its interval of 15, 30 or 50 days (user file "UpdateCheck", "UpdateCheckInterval"; a stored
// interval of any other value shows and is written as 15). A click on one of the three check
// boxes marks the page modified; the interval choices are enabled while the update check is
// ticked.
class QNAdvancedSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int AdvancedModeId = 20537;
    static constexpr int AdvancedInfoId = 20555;
    static constexpr int SelectionStyleId = 20554;
    static constexpr int SelectionInfoId = 20556;
    static constexpr int UpdateCheckId = 20557;
    static constexpr int Interval15Id = 20615;
    static constexpr int Interval30Id = 20617;
    static constexpr int Interval50Id = 20619;

    QNAdvancedSettingsPage();
    ~QNAdvancedSettingsPage() override;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    void OnCheckBoxClicked();
    void EnableIntervals();

    QCheckBox* m_advancedMode = nullptr;
    QCheckBox* m_selectionStyle = nullptr;
    QCheckBox* m_updateCheck = nullptr;
    QRadioButton* m_interval15 = nullptr;
    QRadioButton* m_interval30 = nullptr;
    QRadioButton* m_interval50 = nullptr;
};

#endif
