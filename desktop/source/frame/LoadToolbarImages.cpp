/*
 * Cuts one wide picture into equal slices and puts them on a toolbar's buttons. ReadToolbarStrip
 * decodes, masks and slices without touching a widget; LoadToolbarImages turns the slices into
 * icons, keeps the list in a dynamic property of the toolbar and hands it out in button order.
 * ToolbarImage reads that same property, so it gives null icons until a load has succeeded.
 */
#include "frame/LoadToolbarImages.h"

#include <QAction>
#include <QImage>
#include <QImageReader>
#include <QToolBar>
#include <QVariant>
#include <QWidgetAction>

namespace {

const char* const StripProperty = "qnToolbarStrip";

} // namespace

std::optional<ToolbarStrip> ReadToolbarStrip(const QString& path, int imageWidth)
{
    if (imageWidth <= 0)
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage strip = reader.read();
    if (strip.isNull())
        return std::nullopt;
    // Whole images only: a strip 100 wide with imageWidth 16 gives 6, and the last 4 columns are
    // dropped.
    const int count = strip.width() / imageWidth;
    if (count <= 0)
        return std::nullopt;

    ToolbarStrip result;
    // The first pixel of a bottom-up bitmap is its bottom-left one.
    result.transparent = QColor::fromRgb(strip.pixel(0, strip.height() - 1));
    // Taken before the conversion below, after which palette strips would report 32 bits and be
    // masked too.
    const int depth = strip.depth();
    result.masked = depth == 16 || depth == 24 || depth == 32;

    QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    if (result.masked) {
        // Compared without the alpha byte; a match becomes 0, fully transparent.
        const QRgb key = result.transparent.rgb() & 0x00FFFFFF;
        for (int y = 0; y < argb.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == key)
                    line[x] = 0;
        }
    }
    for (int i = 0; i < count; ++i)
        result.images.push_back(QPixmap::fromImage(argb.copy(i * imageWidth, 0, imageWidth, argb.height())));
    return result;
}

bool LoadToolbarImages(QToolBar* toolbar, const QString& path, int imageWidth)
{
    if (!toolbar)
        return false;
    std::optional<ToolbarStrip> strip = ReadToolbarStrip(path, imageWidth);
    if (!strip)
        return false;
    QList<QIcon> icons;
    for (const QPixmap& p : strip->images)
        icons.push_back(QIcon(p));
    toolbar->setProperty(StripProperty, QVariant::fromValue(icons));
    int index = 0;
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator() || qobject_cast<QWidgetAction*>(action))
            continue;
        if (index < icons.size())
            action->setIcon(icons[index]);
        // Counts on past the end of the strip; buttons there keep the icon they had.
        ++index;
    }
    return true;
}

QIcon ToolbarImage(const QToolBar* toolbar, int index)
{
    if (!toolbar)
        return {};
    const QList<QIcon> icons = toolbar->property(StripProperty).value<QList<QIcon>>();
    return index >= 0 && index < icons.size() ? icons[index] : QIcon();
}
