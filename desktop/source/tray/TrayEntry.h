#ifndef QN_UI_TRAYENTRY_H
#define QN_UI_TRAYENTRY_H

#include <QImage>

#include <memory>

namespace QN {
class Image;
}
using QN::Image;

// One cell of the image tray (visible or hidden list): the picture (owned by the image
// manager), its decoded thumbnail (owned by the entry; null when the picture has no stored
// thumbnail or it could not be decoded) and the selection mark (only visible entries are ever
// selected). Entries move between the lists; they are not copied.
struct TrayEntry {
    TrayEntry() = default;
    TrayEntry(Image* picture, std::unique_ptr<QImage> decoded);
    TrayEntry(TrayEntry&&) noexcept = default;
    TrayEntry& operator=(TrayEntry&&) noexcept = default;
    TrayEntry(const TrayEntry&) = delete;
    TrayEntry& operator=(const TrayEntry&) = delete;

    Image* image = nullptr;
    std::unique_ptr<QImage> thumbnail;
    bool selected = false;
};

#endif
