#ifndef QN_UI_QNSLIDESHOWSETTINGSPAGE_H
#define QN_UI_QNSLIDESHOWSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"

class QCheckBox;
class QSpinBox;

// Third page of the settings sheet: how the slideshow runs ("SlideshowLoop", "SlideshowZoom",
// "SlideshowShuffle" and "SlideshowDelay" in seconds, 1 to 300, of the configuration). Its
// edits do not mark the page modified; OK and Apply write all four values.
class QNSlideshowSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int LoopId = 20301;
    static constexpr int ZoomId = 20302;
    static constexpr int ShuffleId = 20305;
    static constexpr int DelayTextId = 20306;
    // The delay edit and its up-down arrows are one spin box here.
    static constexpr int DelayId = 20303;
    static constexpr int DelayUnitsId = 20307;
    static constexpr int MinDelay = 1;
    static constexpr int MaxDelay = 300;

    QNSlideshowSettingsPage();
    ~QNSlideshowSettingsPage() override;

    void OnOK() override;

protected:
    void OnInitDialog() override;

private:
    QCheckBox* m_loop = nullptr;
    QCheckBox* m_zoom = nullptr;
    QCheckBox* m_shuffle = nullptr;
    QSpinBox* m_delay = nullptr;
};

#endif
