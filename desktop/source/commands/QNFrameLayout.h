#ifndef QN_UI_QNFRAMELAYOUT_H
#define QN_UI_QNFRAMELAYOUT_H

#include <QKeySequence>

#include <vector>

// The fixed layout data of the main window: the menu bar, the accelerators, the tooltip map
// and the toolbar button layouts. Texts are label keys of QNUIStrings.xml.
class QNFrameLayout {
public:
    // One menu entry: an item (label, command id), a separator (no label, id 0) or a sub-menu
    // (label and the index of its popup in MenuPopups).
    struct MenuItem {
        const char* label;
        int id;
        int subMenu = -1;
    };
    struct MenuPopup {
        const char* label;
        std::vector<MenuItem> items;
        // True for a popup that only appears inside another one.
        bool nested = false;
    };
    struct Accelerator {
        QKeySequence keys;
        int id;
    };
    struct ToolTip {
        int id;
        const char* label;
    };

    // The popups of the menu bar in order (nested ones after the bar's).
    static const std::vector<MenuPopup>& MenuPopups();
    static const std::vector<Accelerator>& Accelerators();
    static const std::vector<ToolTip>& ToolTips();
    // The buttons of a toolbar resource (0 is a separator); empty for an unknown id.
    static const std::vector<int>& ToolbarButtons(int toolbarId);
    // The image strip of a toolbar resource (one 16-pixel image per button, separators not
    // counted).
    static const char* ToolbarStrip(int toolbarId);
};

#endif
