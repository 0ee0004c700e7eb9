#ifndef QN_UI_TRAYENTRY_H
#define QN_UI_TRAYENTRY_H

namespace QN {
class Image;
}
using QN::Image;

// One cell of the image tray (visible or hidden list): the picture (owned by the image
// manager) and the selection mark (only visible entries are ever selected). Its thumbnail
// lives in the tray's bounded cache, by picture id, while the cell is on or near the screen.
// Entries move between the lists; they are not copied.
struct TrayEntry {
    TrayEntry() = default;
    explicit TrayEntry(Image* picture);
    TrayEntry(TrayEntry&&) noexcept = default;
    TrayEntry& operator=(TrayEntry&&) noexcept = default;
    TrayEntry(const TrayEntry&) = delete;
    TrayEntry& operator=(const TrayEntry&) = delete;

    Image* image = nullptr;
    bool selected = false;
};

#endif
