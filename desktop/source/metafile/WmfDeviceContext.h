#ifndef QN_METAFILE_WMFDEVICECONTEXT_H
#define QN_METAFILE_WMFDEVICECONTEXT_H

#include "metafile/WmfObject.h"

#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

// The drawing state that metafile records change and SaveDC/RestoreDC keep: the mapping of
// logical units to the device, the selected pen, brush, font and palette, colours and modes,
// the current position and the clipping region (in picture pixels).
struct WmfDeviceContext {
    // A metafile is played the way programs show one: anisotropic, the window mapped onto
    // the frame.
    int mapMode = 8;
    std::int32_t windowOrgX = 0;
    std::int32_t windowOrgY = 0;
    std::int32_t windowExtX = 1;
    std::int32_t windowExtY = 1;
    std::int32_t viewportOrgX = 0;
    std::int32_t viewportOrgY = 0;
    std::int32_t viewportExtX = 1;
    std::int32_t viewportExtY = 1;
    // Until a record sets the viewport extent, one logical unit of the window is one device
    // unit (keeping the window's signs as flips).
    bool viewportExtSet = false;

    WmfObject::PenValue pen;
    WmfObject::BrushValue brush;
    WmfObject::FontValue font;
    std::shared_ptr<const std::vector<QRgb>> palette;

    std::uint32_t textColour = 0;
    std::uint32_t backgroundColour = 0x00FFFFFF;
    int backgroundMode = 2; // OPAQUE
    int rop2 = 13;          // R2_COPYPEN
    int polyFillMode = 1;   // ALTERNATE
    std::uint16_t textAlign = 0;

    double positionX = 0; // logical
    double positionY = 0;

    bool clipped = false;
    QRegion clip;
};

#endif
