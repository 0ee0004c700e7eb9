#ifndef QN_METAFILE_WMFPLAYER_H
#define QN_METAFILE_WMFPLAYER_H

#include "metafile/WmfBytes.h"
#include "metafile/WmfCostEstimate.h"
#include "metafile/WmfDeviceContext.h"
#include "metafile/WmfObject.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QPainterPath;
class WmfDib;

// Plays a Windows metafile into a raster picture over QPainter. The constructor reads every
// record once without drawing: each record length and each field read is checked against the
// bytes there are (damage throws QNImagingException LoadFailed), the frame (the
// window as it stands when the drawing starts, which is the placeable bounds unless the file
// sets a window of its own, else what the records draw) and the picture's natural size are
// found (the placeable bounds in inches, else the frame), and the play's cost is estimated:
// a size beyond the pixel limit, a picture and bitmaps that need more pixels than the limit
// admits, or a drawing that would take more than a couple of seconds are refused
// (PictureTooLarge) before anything is drawn. Render then plays the records again onto a
// white picture of any size.
//
// A metafile that only wraps one bitmap filling its frame is given at the bitmap's own
// resolution and depth, so that a picture stored as a metafile comes back pixel for pixel.
class WmfPlayer {
public:
    WmfPlayer(const QByteArray& wmf, std::int64_t pixelLimit);
    ~WmfPlayer();
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;

    QSize NaturalSize() const { return m_naturalSize; }
    // 24 for a drawing; a wrapped bitmap's own depth.
    int BitsPerPixel() const;
    // The pixels its bitmaps hold at most while it plays (an embedded JPEG's decoder counted).
    std::int64_t BitmapPixels() const { return m_bitmapPixels; }
    bool IsWrappedBitmap() const { return m_wrapped != nullptr; }

    // The picture at the given size (the natural size when the size is not valid). Throws
    // PictureTooLarge beyond the pixel limit and LoadFailed for a bitmap that cannot be decoded.
    QImage Render(const QSize& size);

    // Device pixels per logical unit and offset: picture x = x * sx + tx.
    struct Affine {
        double sx = 1;
        double sy = 1;
        double tx = 0;
        double ty = 0;
    };

private:
    struct Record;
    struct WrappedBitmap;

    void Play(QPainter* painter, const Affine& frameToPicture);
    void Dispatch(const Record& r);

    QSize PlaceableSize() const;
    void CheckCost(const QSize& target) const;

    // Mapping
    Affine LogicalToDevice() const;
    Affine LogicalToPicture() const;
    double DefaultViewportExtX() const;
    double DefaultViewportExtY() const;
    QPointF Map(double x, double y) const;
    QRectF MapRect(double left, double top, double right, double bottom) const;

    // State and objects (WmfPlayerObjects.cpp)
    void AddObject(WmfObject object);
    const WmfObject* ObjectAt(int index) const;
    void SelectObject(int index);
    void DeleteObject(int index);
    void SelectPalette(int index);
    void SaveDC();
    void RestoreDC(int which);
    void ScaleExtent(const Record& r, bool window);
    QRgb Colour(std::uint32_t colourRef) const;
    void CreatePen(const Record& r);
    void CreateBrush(const Record& r);
    void CreatePatternBrush(const Record& r);
    void CreateDevicePatternBrush();
    void CreateFont(const Record& r);
    void CreatePalette(const Record& r);

    // Regions and clipping (WmfPlayerRegions.cpp)
    enum RegionDraw { RegionFill, RegionPaint, RegionInvert };
    void CreateRegion(const Record& r);
    QRegion MapRegion(const WmfObject& region) const;
    void SetClip(const QRegion& region);
    void SelectClipRegion(int index);
    void ClipRect(const Record& r, bool intersect);
    void OffsetClip(const Record& r);
    void DrawRegion(const Record& r, RegionDraw how);
    static double RegionNanoseconds(const WmfObject& region);
    void ClipGrows(std::int64_t rects);

    // Drawing (WmfPlayerDrawing.cpp). BeginDraw counts and measures; it returns true only
    // when painting.
    bool BeginDraw(const QRectF& bounds);
    bool PrepareRop2();
    void ApplyClip();
    void PaintPath(const QPainterPath& path, bool fill, bool stroke);
    void FillRect(const QRectF& rect, std::uint32_t rop);
    void LineTo(const Record& r);
    void RectangleOrEllipse(const Record& r, bool ellipse);
    void RoundRect(const Record& r);
    void SetPixel(const Record& r);
    void PatBlt(const Record& r);
    void Polygon(const Record& r, bool closed);
    void PolyPolygon(const Record& r);
    void DrawArc(const Record& r, int kind);
    bool Stroked() const;
    double PenWidth() const;
    void CurveCost(const QPainterPath& path, bool fill);

    // Text (WmfPlayerText.cpp)
    static QString DecodeText(const QByteArray& bytes, int charset);
    void TextOut(const Record& r);
    void ExtTextOut(const Record& r);
    void DrawText(double x, double y, const QByteArray& text, const std::vector<int>* dx,
                  std::uint16_t options, const QRectF* rect);

    // Bitmaps (WmfPlayerBitmaps.cpp)
    void DrawBitmapRecord(const Record& r);
    void DrawSetDIBitsToDevice(const Record& r);
    void DrawBitmap(const WmfDib& dib, const QRectF& dest, double srcX, double srcY,
                    double srcW, double srcH, std::uint32_t rop);
    // The bitmap pixels held at once: all of them, and those of bitmaps that are no embedded
    // JPEG or PNG file (which are held to the limits of their own files instead).
    void NeedBitmapPixels(std::int64_t pixels, std::int64_t own);
    void DrawnBitmapCost(const WmfDib& dib, const QRectF& dest);
    // The pixels the picture may have.
    std::int64_t PictureLimit() const;

    const QByteArray& m_wmf;
    std::int64_t m_pixelLimit;
    // An embedded JPEG or PNG file is admitted as far as the same file on its own.
    std::int64_t m_filePixelLimit;
    qsizetype m_recordsAt = 0;
    std::uint16_t m_declaredObjects = 0;
    bool m_placeable = false;
    WmfObject::Rect m_bounds = {0, 0, 0, 0};
    int m_inch = 0;

    // Found by the reading pass.
    QRectF m_frame; // in device units
    QSize m_naturalSize;
    std::unique_ptr<WrappedBitmap> m_wrapped;

    // One play.
    QPainter* m_painter = nullptr;
    Affine m_frameToPicture;
    QSize m_pictureSize;
    WmfDeviceContext m_dc;
    std::vector<WmfDeviceContext> m_saved;
    int m_lostSaves = 0;
    std::vector<WmfObject> m_objects;
    std::size_t m_firstFree = 0;
    int m_draws = 0;
    bool m_windowSet = false;
    // The window's extent when the drawing started (found by the reading pass).
    bool m_referenceSet = false;
    double m_referenceExtX = 1;
    double m_referenceExtY = 1;
    bool m_haveFrame = false;
    QRectF m_firstFrame;
    QRectF m_drawn;
    bool m_textPossible = false;

    // Cost of a play, found by the reading pass: the estimate, the bitmap pixels held at
    // most at once besides the picture, those of the pattern brushes made so far, and the
    // most rectangles the clipping region may have.
    WmfCostEstimate m_cost;
    std::int64_t m_bitmapPixels = 0;
    std::int64_t m_ownBitmapPixels = 0;
    std::int64_t m_patternPixels = 0;
    std::int64_t m_patternOwnPixels = 0;
    std::int64_t m_clipRects = 0;
};

#endif
