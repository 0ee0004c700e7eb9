/*
 * Works out for each bitmap record a source rectangle, a signed destination and a raster code,
 * then measures or paints as BeginDraw tells it. While reading, DrawnBitmapCost passes the pixels
 * held to NeedBitmapPixels, which keeps the peaks and refuses what goes beyond the limits, and the
 * bitmap of the first draw is kept in m_wrapped. While painting, DrawBitmap decodes, cuts, mirrors
 * and draws, and raster codes that need no source go to FillRect. The destination keeps its sign
 * up to DrawBitmap, because mirroring is recognised from it.
 */
#include "metafile/WmfPlayer.h"

// Bitmaps: the bitmap records (StretchDIB, the blits, SetDIBitsToDevice), their raster
// operations, the one bitmap a metafile may wrap, and what their pixels cost.

#include "metafile/WmfPlayerRecords.h"
#include "picture/QNImagingException.h"

#include <QPainter>

using namespace WmfRecords;

namespace {

// The operation of a bitmap raster code on source and destination (its ternary index).
QPainter::CompositionMode Rop3Mode(int ternary)
{
    // The index is bits 16 to 23 of the raster code: 0x00CC0020 gives 0xCC, which takes the
    // default and replaces the destination.
    switch (ternary) {
    case 0xEE: return QPainter::RasterOp_SourceOrDestination;         // SRCPAINT
    case 0x88: return QPainter::RasterOp_SourceAndDestination;        // SRCAND
    case 0x66: return QPainter::RasterOp_SourceXorDestination;        // SRCINVERT
    case 0x44: return QPainter::RasterOp_SourceAndNotDestination;     // SRCERASE
    case 0x33: return QPainter::RasterOp_NotSource;                   // NOTSRCCOPY
    case 0x11: return QPainter::RasterOp_NotSourceAndNotDestination;  // NOTSRCERASE
    case 0xBB: return QPainter::RasterOp_NotSourceOrDestination;      // MERGEPAINT
    default: return QPainter::CompositionMode_SourceOver;             // SRCCOPY and the rest
    }
}

// Raster codes that use no source bitmap.
bool IsPatternRop(int ternary)
{
    // The result of these codes is the same whatever the source holds: black, white, the inverted
    // destination, brush XOR destination, the brush alone, or the destination as it is.
    return ternary == 0x00 || ternary == 0xFF || ternary == 0x55 || ternary == 0x5A ||
           ternary == 0xF0 || ternary == 0xAA;
}

} // namespace

// The parameter words stand in reverse order, heights before widths and y before x, and their
// positions depend on the function and on whether a bitmap follows. dibAt is the byte where the
// bitmap starts and stays -1 when there is none, which sends the record to the operations without
// a source.
void WmfPlayer::DrawBitmapRecord(const Record& r)
{
    const std::uint32_t rop = r.L(0);
    double srcX = 0, srcY = 0, srcW = 0, srcH = 0, destX, destY, destW, destH;
    qsizetype dibAt = -1;
    bool paletteIndices = false;
    bool bottomOrigin = false; // StretchDIBits counts source rows from the bottom
    if (r.function == kStretchDib) {
        paletteIndices = r.U(2) == 1;
        srcH = r.S(3);
        srcW = r.S(4);
        srcY = r.S(5);
        srcX = r.S(6);
        destH = r.S(7);
        destW = r.S(8);
        destY = r.S(9);
        destX = r.S(10);
        dibAt = 22;
        bottomOrigin = true;
    } else if (r.function == kDibStretchBlt || r.function == kStretchBlt) {
        if (r.WithoutBitmap()) {
            destH = r.S(7);
            destW = r.S(8);
            destY = r.S(9);
            destX = r.S(10);
        } else {
            srcH = r.S(2);
            srcW = r.S(3);
            srcY = r.S(4);
            srcX = r.S(5);
            destH = r.S(6);
            destW = r.S(7);
            destY = r.S(8);
            destX = r.S(9);
            dibAt = 20;
        }
    } else { // DIBBitBlt, BitBlt
        // Without a bitmap the destination starts one word later than the size does in the other
        // form, and no source position is read.
        if (r.WithoutBitmap()) {
            destH = r.S(5);
            destW = r.S(6);
            destY = r.S(7);
            destX = r.S(8);
        } else {
            // A blit does not scale, so one width and one height serve both source and
            // destination.
            srcY = r.S(2);
            srcX = r.S(3);
            destH = srcH = r.S(4);
            destW = srcW = r.S(5);
            destY = r.S(6);
            destX = r.S(7);
            dibAt = 16;
        }
    }
    const QRectF dest(Map(destX, destY), Map(destX + destW, destY + destH)); // signed
    const int ternary = (rop >> 16) & 0xFF;
    if (dibAt < 0 || r.function == kStretchBlt || r.function == kBitBlt) {
        // Without a bitmap (or with an old device-dependent one, which is not read): only
        // the raster operations that need no source.
        if (!IsPatternRop(ternary))
            return;
        if (BeginDraw(dest.normalized()))
            FillRect(dest.normalized(), rop);
        else
            m_cost.Shape(dest, 0);
        return;
    }
    // The bitmap is set up in both passes and before BeginDraw, since the measuring branch needs
    // its size and pixel counts as well.
    auto dib = std::make_unique<WmfDib>(
        r.params.Sub(dibAt, r.params.Size() - dibAt, r.params.What()), paletteIndices,
        m_pixelLimit, m_filePixelLimit);
    // Turns the row counted from the bottom into one counted from the top, as the decoded image
    // has it: with 100 rows, srcY 10 and srcH 20 the source starts at row 70.
    if (bottomOrigin && dib->IsBottomUp())
        srcY = dib->Height() - srcY - srcH;
    if (!BeginDraw(dest.normalized())) {
        DrawnBitmapCost(*dib, dest);
        // BeginDraw has already counted this draw, so 1 means that nothing was drawn before it.
        // The palette is copied because a later record may select another one.
        if (m_draws == 1) {
            m_wrapped = std::make_unique<WrappedBitmap>();
            if (m_dc.palette)
                m_wrapped->palette = *m_dc.palette;
            m_wrapped->dest = dest;
            m_wrapped->wholeSource = srcX == 0 && srcY == 0 && srcW == dib->Width() &&
                                     srcH == dib->Height();
            m_wrapped->copy = ternary == 0xCC;
            m_wrapped->dib = std::move(dib);
        }
        return;
    }
    DrawBitmap(*dib, dest, srcX, srcY, srcW, srcH, rop);
}

// The record may hold just a band of the bitmap's rows: scanCount rows from startScan on. The
// source position refers to the whole bitmap and has to be moved into that band before drawing.
void WmfPlayer::DrawSetDIBitsToDevice(const Record& r)
{
    const bool paletteIndices = r.U(0) == 1;
    const int scanCount = r.U(1);
    const int startScan = r.U(2);
    const double yDib = r.S(3);
    const double xDib = r.S(4);
    const double height = r.S(5);
    const double width = r.S(6);
    const double yDest = r.S(7);
    const double xDest = r.S(8);
    auto dib = std::make_unique<WmfDib>(r.params.Sub(18, r.params.Size() - 18, r.params.What()),
                                        paletteIndices, m_pixelLimit, m_filePixelLimit, scanCount);
    // The size is in device units: only the frame's scale applies.
    const QPointF origin = Map(xDest, yDest);
    // A width of 200 at a frame scale of 0.5 covers 100 picture pixels, whatever window and
    // viewport are set; the origin alone goes through the full mapping.
    const QRectF dest(origin, QSizeF(width * m_frameToPicture.sx, height * m_frameToPicture.sy));
    // Source rows of the whole bitmap, then of the band the record holds.
    const int rows = dib->Rows();
    double top = dib->IsBottomUp() ? dib->Height() - yDib - height : yDib;
    // For a bottom-up bitmap of 100 rows with startScan 20 and 30 rows held, the band starts at
    // row 50 from the top. With yDib 20 and height 30, top is also 50 and becomes 0 within the
    // band.
    const double bandTop = dib->IsBottomUp() ? double(dib->Height()) - startScan - rows : startScan;
    top -= bandTop;
    if (!BeginDraw(dest.normalized())) {
        DrawnBitmapCost(*dib, dest);
        if (m_draws == 1) {
            m_wrapped = std::make_unique<WrappedBitmap>();
            if (m_dc.palette)
                m_wrapped->palette = *m_dc.palette;
            m_wrapped->dest = dest;
            m_wrapped->wholeSource = xDib == 0 && top == 0 && width == dib->Width() &&
                                     height == rows;
            m_wrapped->copy = true;
            m_wrapped->dib = std::move(dib);
        }
        return;
    }
    // The record carries no raster code, so the plain copy is passed.
    DrawBitmap(*dib, dest, xDib, top, width, height, 0x00CC0020u);
}

void WmfPlayer::DrawBitmap(const WmfDib& dib, const QRectF& dest, double srcX, double srcY,
                           double srcW, double srcH, std::uint32_t rop)
{
    const int ternary = (rop >> 16) & 0xFF;
    const QRectF target = dest.normalized();
    // Tested before decoding, as these codes would not look at the decoded pixels.
    if (IsPatternRop(ternary)) {
        FillRect(target, rop);
        return;
    }
    if (target.isEmpty() || srcW == 0 || srcH == 0)
        return;
    const std::vector<QRgb> none;
    // The 32-bit format has no alpha, so SourceOver replaces the destination and the bitwise modes
    // combine plain colour values.
    QImage image =
        dib.Decode(m_dc.palette ? *m_dc.palette : none).convertToFormat(QImage::Format_RGB32);
    QRectF source = QRectF(srcX, srcY, srcW, srcH).normalized().intersected(QRectF(image.rect()));
    if (source.isEmpty())
        return;
    // A negative extent flips its axis, and two flips cancel out: the image is mirrored just when
    // one of source and destination is negative.
    const bool mirrorX = (dest.width() < 0) != (srcW < 0);
    const bool mirrorY = (dest.height() < 0) != (srcH < 0);
    if (mirrorX || mirrorY) {
        image = image.mirrored(mirrorX, mirrorY);
        // The source rectangle moves with the mirrored pixels: in an image 100 wide, columns 10 to
        // 30 are found at 70 to 90.
        source = QRectF(mirrorX ? image.width() - source.right() : source.left(),
                        mirrorY ? image.height() - source.bottom() : source.top(), source.width(),
                        source.height());
    }
    ApplyClip();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    // Smoothing is for shrinking in either direction; enlarged pixels keep their hard edges.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform,
                             target.width() < source.width() || target.height() < source.height());
    m_painter->setCompositionMode(Rop3Mode(ternary));
    m_painter->drawImage(target, image, source);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void WmfPlayer::NeedBitmapPixels(std::int64_t pixels, std::int64_t own)
{
    // The peaks are raised before the test, so the message names the amount that was refused.
    m_bitmapPixels = std::max(m_bitmapPixels, pixels);
    m_ownBitmapPixels = std::max(m_ownBitmapPixels, own);
    if (m_ownBitmapPixels > m_pixelLimit || m_bitmapPixels > m_filePixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile's bitmaps need more memory than the decoding limit admits (" +
                             std::to_string(m_bitmapPixels) + " pixels)");
}

// A drawn bitmap is decoded and converted (two copies) while the pattern brushes are kept; an
// embedded file's decoder lets go of its own buffers (a JPEG's coefficients) before the copy.
void WmfPlayer::DrawnBitmapCost(const WmfDib& dib, const QRectF& dest)
{
    // A plain bitmap of 1000 pixels counts 2000 against both limits, on top of the pattern
    // brushes; an embedded file adds nothing to its own-pixel share.
    const std::int64_t pixels = dib.HeldPixels();
    const bool file = dib.IsEmbeddedFile();
    const std::int64_t held = file ? pixels + dib.PicturePixels() : 2 * pixels;
    NeedBitmapPixels(m_patternPixels + held, m_patternOwnPixels + (file ? 0 : held));
    m_cost.Bitmap(pixels, dest);
}
