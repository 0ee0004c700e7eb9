#ifndef QN_UI_QNIMAGETRAYTARGET_H
#define QN_UI_QNIMAGETRAYTARGET_H

#include <vector>

namespace QN {
class Image;
}

// What the import needs of the image tray: a picture just imported is appended to it. The
// tray window derives from this and registers itself while it exists:
//     QNImageTray::QNImageTray() { QNImageTrayTarget::SetCurrent(this); }
//     QNImageTray::~QNImageTray() { QNImageTrayTarget::SetCurrent(nullptr); }
//     void QNImageTray::AddImageWithThumbnail(Image* image, bool redraw) override;
//     void QNImageTray::AddImagesWithThumbnails(const std::vector<Image*>& images, bool redraw) override;
// While no tray is registered, imported pictures reach the catalogue only (the tray shows them
// when it loads its lists). User-interface thread only.
class QNImageTrayTarget {
public:
    // Decodes the picture's stored thumbnail (when it has one) and appends an unselected entry
    // for it; redraws when asked.
    virtual void AddImageWithThumbnail(QN::Image* image, bool redraw) = 0;
    // The pictures of one committed batch, appended in order as AddImageWithThumbnail does;
    // the tray may lay out and redraw once for all of them. By default: one call each, the
    // last with the redraw flag.
    virtual void AddImagesWithThumbnails(const std::vector<QN::Image*>& images, bool redraw);

    // The registered tray, or null.
    static QNImageTrayTarget* Current();
    static void SetCurrent(QNImageTrayTarget* tray);

protected:
    QNImageTrayTarget() = default;
    QNImageTrayTarget(const QNImageTrayTarget&) = default;
    QNImageTrayTarget& operator=(const QNImageTrayTarget&) = default;
    virtual ~QNImageTrayTarget() = default;
};

#endif
