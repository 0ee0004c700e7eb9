#ifndef QN_UI_LOADTOOLBARIMAGES_H
#define QN_UI_LOADTOOLBARIMAGES_H

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>

class QToolBar;

// Toolbar pictures come as one strip: imageWidth-wide images side by side. The colour of the
// strip's first pixel in bitmap memory order (the bottom-left pixel of a bottom-up bitmap)
// is the transparent colour. Strips of 16, 24 and 32 bits a pixel are masked with it;
// palette strips (8 bits or fewer) keep every pixel, as the old image lists did.
struct ToolbarStrip {
    QList<QPixmap> images;  // width / imageWidth of them, left to right
    QColor transparent;
    bool masked = false;
};

// Reads the strip (a resource path such as ":/qncatalogue/toolbar-check.bmp" or a file).
// Nothing when it cannot be read, imageWidth is not positive or the strip is narrower than
// one image.
std::optional<ToolbarStrip> ReadToolbarStrip(const QString& path, int imageWidth);

// Replaces the toolbar's images with the strip's: the k-th button (separators and widgets
// not counted) gets image k, and the list stays with the toolbar for buttons added later
// (ToolbarImage). False, and the toolbar keeps its images, when the strip cannot be read.
bool LoadToolbarImages(QToolBar* toolbar, const QString& path, int imageWidth);

// Image index of the toolbar's current strip; a null icon when there is none.
QIcon ToolbarImage(const QToolBar* toolbar, int index);

#endif
