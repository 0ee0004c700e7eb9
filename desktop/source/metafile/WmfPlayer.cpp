/*
 * Plays a Windows metafile in two passes over the same records. The constructor runs Play without
 * a painter, which finds the frame, counts the draws and sums up their cost; from that it settles
 * the natural size and refuses what is too large or too slow. Render checks the cost again for the
 * size asked for and runs Play with a painter, mapping the frame onto the picture. A metafile that
 * only wraps one bitmap filling its frame skips the second pass, and the bitmap itself is decoded.
 * Both passes go through Dispatch and share the members that Play resets, so one player must not
 * render twice at the same time.
 */
#include "metafile/WmfPlayer.h"

// Construction (the reading pass and what it finds), playing the records, and the mapping
// of logical units. The record families are played in WmfPlayerObjects.cpp (state and
// objects), WmfPlayerDrawing.cpp, WmfPlayerText.cpp, WmfPlayerBitmaps.cpp and
// WmfPlayerRegions.cpp.

#include "metafile/WmfPlayerRecords.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

using namespace WmfRecords;

namespace {

// Names a record for error messages. A function without a name here is given as four hexadecimal
// digits, highest first, as in 0x0626.
std::string RecordName(std::uint16_t f)
{
    switch (f) {
    case kSaveDC: return "SaveDC";
    case kCreatePalette: return "CreatePalette";
    case kSetBkMode: return "SetBkMode";
    case kSetMapMode: return "SetMapMode";
    case kSetROP2: return "SetROP2";
    case kSetPolyFillMode: return "SetPolyFillMode";
    case kRestoreDC: return "RestoreDC";
    case kInvertRegion: return "InvertRegion";
    case kPaintRegion: return "PaintRegion";
    case kSelectClipRegion: return "SelectClipRegion";
    case kSelectObject: return "SelectObject";
    case kSetTextAlign: return "SetTextAlign";
    case kDibCreatePatternBrush: return "DIBCreatePatternBrush";
    case kDeleteObject: return "DeleteObject";
    case kCreatePatternBrush: return "CreatePatternBrush";
    case kSetBkColor: return "SetBkColor";
    case kSetTextColor: return "SetTextColor";
    case kSetWindowOrg: return "SetWindowOrg";
    case kSetWindowExt: return "SetWindowExt";
    case kSetViewportOrg: return "SetViewportOrg";
    case kSetViewportExt: return "SetViewportExt";
    case kOffsetWindowOrg: return "OffsetWindowOrg";
    case kOffsetViewportOrg: return "OffsetViewportOrg";
    case kLineTo: return "LineTo";
    case kMoveTo: return "MoveTo";
    case kOffsetClipRgn: return "OffsetClipRgn";
    case kFillRegion: return "FillRegion";
    case kSelectPalette: return "SelectPalette";
    case kCreatePenIndirect: return "CreatePenIndirect";
    case kCreateFontIndirect: return "CreateFontIndirect";
    case kCreateBrushIndirect: return "CreateBrushIndirect";
    case kPolygon: return "Polygon";
    case kPolyline: return "Polyline";
    case kScaleWindowExt: return "ScaleWindowExt";
    case kScaleViewportExt: return "ScaleViewportExt";
    case kExcludeClipRect: return "ExcludeClipRect";
    case kIntersectClipRect: return "IntersectClipRect";
    case kEllipse: return "Ellipse";
    case kRectangle: return "Rectangle";
    case kSetPixel: return "SetPixel";
    case kTextOut: return "TextOut";
    case kPolyPolygon: return "PolyPolygon";
    case kRoundRect: return "RoundRect";
    case kPatBlt: return "PatBlt";
    case kCreateRegion: return "CreateRegion";
    case kArc: return "Arc";
    case kPie: return "Pie";
    case kChord: return "Chord";
    case kBitBlt: return "BitBlt";
    case kDibBitBlt: return "DIBBitBlt";
    case kExtTextOut: return "ExtTextOut";
    case kStretchBlt: return "StretchBlt";
    case kDibStretchBlt: return "DIBStretchBlt";
    case kSetDibToDev: return "SetDIBitsToDevice";
    case kStretchDib: return "StretchDIB";
    default: {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex = "0x";
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += digits[(f >> shift) & 0xF];
        return hex;
    }
    }
}

} // namespace

// The limit for a played picture is the caller's, but no more than the larger of MetafileMaxPixels
// and the file's size in bytes, so a long file may have a larger picture. The limit for embedded
// files is computed from it and is never the lower of the two; m_pixelLimit therefore has to be
// initialised first.
WmfPlayer::WmfPlayer(const QByteArray& wmf, std::int64_t pixelLimit)
    : m_wmf(wmf),
      m_pixelLimit(std::min(pixelLimit, std::max<std::int64_t>(ImagingLimits::MetafileMaxPixels,
                                                               wmf.size()))),
      m_filePixelLimit(std::max(m_pixelLimit, std::min(pixelLimit, ImagingLimits::MaxPixels)))
{
    const WmfBytes file(m_wmf, 0, m_wmf.size(), "file");
    qsizetype at = 0;
    // The placeable header is optional. When it is there, the standard header and the records
    // simply start that much later.
    if (file.Has(0, 4) && file.U32(0) == kPlaceableKey) {
        if (!file.Has(0, kPlaceableSize))
            WmfBytes::Damaged("placeable header is cut short");
        m_placeable = true;
        m_bounds = {file.S16(6), file.S16(8), file.S16(10), file.S16(12)};
        m_inch = file.U16(14);
        at = kPlaceableSize;
    }
    if (!file.Has(at, kHeaderSize))
        WmfBytes::Damaged("header is cut short");
    const std::uint16_t type = file.U16(at);
    const std::uint16_t version = file.U16(at + 4);
    // The 9 is the header's own length in 16-bit words, 18 bytes.
    if ((type != 1 && type != 2) || file.U16(at + 2) != 9 ||
        (version != 0x0100 && version != 0x0300))
        WmfBytes::Damaged("header is not understood");
    m_declaredObjects = file.U16(at + 10);
    m_recordsAt = at + kHeaderSize;
    // Must come before the reading pass: Play makes the window extents from these bounds, and
    // LogicalToDevice divides by them. Reversed bounds are accepted, as the extents take the
    // absolute difference.
    if (m_placeable && (m_bounds.right == m_bounds.left || m_bounds.bottom == m_bounds.top))
        WmfBytes::Damaged("bounds are empty");

    // The reading pass. The draw count, frame, wrapped bitmap and cost used below come from it.
    Play(nullptr, Affine());
    if (m_draws == 0)
        WmfBytes::Damaged("draws nothing");

    // Without a frame found by the pass, the area that the records drew on serves as one.
    QRectF frame = m_haveFrame ? m_firstFrame : m_drawn;
    // Written as a negated comparison so that a NaN is caught too. Render divides by these sides,
    // so neither may be zero.
    if (!(frame.width() > 1e-9))
        frame.setWidth(1);
    if (!(frame.height() > 1e-9))
        frame.setHeight(1);
    m_frame = frame;

    std::int64_t width;
    std::int64_t height;
    // Placeable bounds come with a scale in units per inch; otherwise one unit of the frame
    // becomes one pixel, with at least one pixel a side.
    if (m_placeable) {
        const QSize size = PlaceableSize();
        width = size.width();
        height = size.height();
    } else {
        width = std::max<std::int64_t>(1, std::llround(frame.width()));
        height = std::max<std::int64_t>(1, std::llround(frame.height()));
    }

    // A single draw that copies a whole bitmap over the whole frame makes the metafile a mere
    // wrapper, and the bitmap's own size then replaces the one computed above. The edges may be
    // off by a thousandth of the frame's longer side but at least half a unit: 2 units for a frame
    // of 2000 x 1000, 0.5 for one of 100 x 100.
    if (m_draws == 1 && m_wrapped && m_wrapped->copy && m_wrapped->wholeSource) {
        const QRectF& d = m_wrapped->dest;
        const double tolerance = std::max(0.5, 1e-3 * std::max(frame.width(), frame.height()));
        const bool fills = d.width() > 0 && d.height() > 0 &&
                           std::abs(d.left() - frame.left()) <= tolerance &&
                           std::abs(d.top() - frame.top()) <= tolerance &&
                           std::abs(d.right() - frame.right()) <= tolerance &&
                           std::abs(d.bottom() - frame.bottom()) <= tolerance;
        if (fills) {
            width = m_wrapped->dib->Width();
            height = m_wrapped->dib->Rows();
            // Decoded, then scaled when another size is asked for.
            m_bitmapPixels = m_wrapped->dib->HeldPixels();
            // An embedded file is held to the file limit alone, through m_bitmapPixels; other
            // bitmaps count against both limits in CheckCost.
            m_ownBitmapPixels = m_wrapped->dib->IsEmbeddedFile() ? 0 : m_bitmapPixels;
        } else {
            m_wrapped.reset();
        }
    } else {
        // The wrapper has to be dropped before PictureLimit is asked below, since that picks its
        // limit by m_wrapped, and Render decides by it whether to play the records.
        m_wrapped.reset();
    }

    const std::int64_t limit = PictureLimit();
    // The sides are tested singly first, so the product is formed only from two numbers within the
    // limit.
    if (width > limit || height > limit || width * height > limit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile is too large to load (" + std::to_string(width) + " x " +
                             std::to_string(height) + ")");
    // Set before CheckCost, which compares its target with the natural size.
    m_naturalSize = QSize(static_cast<int>(width), static_cast<int>(height));
    CheckCost(m_naturalSize);
}

// Converts the bounds to pixels at 96 an inch, rounded to the nearest: 2000 units at 1000 an inch
// give (192000 + 500) / 1000 = 192. A scale of 0 counts as 96, one unit a pixel. The clamp keeps
// the result at 1 or more and within an int; too large a size is refused by the caller's limit
// check.
QSize WmfPlayer::PlaceableSize() const
{
    const std::int64_t w = std::llabs(std::int64_t(m_bounds.right) - m_bounds.left);
    const std::int64_t h = std::llabs(std::int64_t(m_bounds.bottom) - m_bounds.top);
    const int inch = m_inch > 0 ? m_inch : 96;
    const std::int64_t limit = std::int64_t(1) << 30;
    return QSize(static_cast<int>(std::clamp<std::int64_t>((w * 96 + inch / 2) / inch, 1, limit)),
                 static_cast<int>(std::clamp<std::int64_t>((h * 96 + inch / 2) / inch, 1, limit)));
}

// Refuses a play at that size whose picture and bitmaps together would pass the pixel limit,
// or whose drawing would take too long (the estimate is for the natural size; a larger
// picture costs more in proportion).
void WmfPlayer::CheckCost(const QSize& target) const
{
    const std::int64_t pixels = std::int64_t(target.width()) * target.height();
    if (pixels + m_ownBitmapPixels > PictureLimit() || pixels + m_bitmapPixels > m_filePixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile needs more memory than the decoding limit admits (" +
                             std::to_string(pixels + m_bitmapPixels) +
                             " pixels for its picture and bitmaps)");
    const double natural = double(m_naturalSize.width()) * m_naturalSize.height();
    // The factor never falls below 1, so a smaller picture is charged as much as the natural size.
    // An estimate of 4 seconds at 1000 x 1000 becomes 16 at 2000 x 2000.
    const double seconds =
        m_cost.Nanoseconds() * 1e-9 * std::max(1.0, natural > 0 ? double(pixels) / natural : 1.0);
    if (seconds > ImagingLimits::MetafileMaxDrawSeconds)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile would take too long to draw (about " +
                             std::to_string(static_cast<long>(std::ceil(seconds))) +
                             " seconds of drawing)");
}

WmfPlayer::~WmfPlayer() = default;

std::int64_t WmfPlayer::PictureLimit() const
{
    // A metafile that wraps an embedded JPEG or PNG file is that file.
    return m_wrapped && m_wrapped->dib->IsEmbeddedFile() ? m_filePixelLimit : m_pixelLimit;
}

int WmfPlayer::BitsPerPixel() const
{
    // An embedded JPEG or PNG has a depth of 0 in its header, so it gets the same 24 as a metafile
    // whose records are played.
    if (m_wrapped && m_wrapped->dib->BitsPerPixel() > 0)
        return m_wrapped->dib->BitsPerPixel();
    return 24;
}

// An invalid size asks for the natural one. The limits are checked before the picture is
// allocated, because the target may be larger than the size the constructor admitted.
QImage WmfPlayer::Render(const QSize& size)
{
    const QSize target = size.isValid() ? size : m_naturalSize;
    if (target.width() <= 0 || target.height() <= 0 ||
        std::int64_t(target.width()) * target.height() > PictureLimit())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile is too large to load (" + std::to_string(target.width()) +
                             " x " + std::to_string(target.height()) + ")");
    CheckCost(target);
    if (m_wrapped) {
        const QSize own = m_naturalSize;
        // At the natural size no scaling is asked of the reader.
        QImage image = m_wrapped->dib->Decode(m_wrapped->palette, target == own ? QSize() : target);
        // The decoded picture can still differ in size: Decode refuses an embedded file with more
        // pixels than its header says, but not one with fewer.
        if (image.size() != target)
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Not enough memory for the metafile's picture");
    // A new QImage has undefined contents, and the records may leave parts of it untouched.
    image.fill(Qt::white);
    Affine frameToPicture;
    // Moves the frame's top left corner to 0, 0 and stretches the frame over the target. With a
    // left edge of 100, a width of 400 and a target 800 wide, sx is 2 and tx is -200, so 100 lands
    // on 0 and 500 on 800.
    frameToPicture.sx = target.width() / m_frame.width();
    frameToPicture.sy = target.height() / m_frame.height();
    frameToPicture.tx = -m_frame.left() * frameToPicture.sx;
    frameToPicture.ty = -m_frame.top() * frameToPicture.sy;
    QPainter painter(&image);
    m_pictureSize = target;
    Play(&painter, frameToPicture);
    painter.end();
    // The painter belongs to this call, so the pointer to it is cleared before returning.
    m_painter = nullptr;
    return image;
}

// ---- playing

void WmfPlayer::Play(QPainter* painter, const Affine& frameToPicture)
{
    // A null painter marks the reading pass. The state below is put back to its start in both
    // passes, so that the second meets the same context and object table at each record as the
    // first.
    m_painter = painter;
    m_frameToPicture = frameToPicture;
    m_dc = WmfDeviceContext();
    if (m_placeable) {
        // The player sets the window to the bounds before the records play; the file's own
        // window records replace it.
        m_dc.windowOrgX = std::min(m_bounds.left, m_bounds.right);
        m_dc.windowOrgY = std::min(m_bounds.top, m_bounds.bottom);
        m_dc.windowExtX = std::abs(m_bounds.right - m_bounds.left);
        m_dc.windowExtY = std::abs(m_bounds.bottom - m_bounds.top);
    }
    // Cleared by the reading pass alone: the drawing pass still needs the reference extents for
    // the default viewport, and a later Render needs the cost and pixel counts for CheckCost.
    if (!painter) {
        m_referenceSet = false; // found again by the reading pass
        m_cost = WmfCostEstimate();
        m_bitmapPixels = 0;
        m_ownBitmapPixels = 0;
        m_patternPixels = 0;
        m_patternOwnPixels = 0;
        m_clipRects = 0;
    }
    m_saved.clear();
    m_lostSaves = 0;
    m_objects.clear();
    m_firstFree = 0;
    m_draws = 0;
    // Placeable bounds count as a window already set.
    m_windowSet = m_placeable;
    m_haveFrame = false;
    m_drawn = QRectF();
    // Text needs the font database, which only a running GUI application has.
    m_textPossible = painter && qobject_cast<QGuiApplication*>(QCoreApplication::instance());

    const qsizetype size = m_wmf.size();
    qsizetype at = m_recordsAt;
    while (at < size) {
        // A record head takes 6 bytes, a 32-bit size and a 16-bit function. A shorter rest is
        // accepted as padding if it is all zeros, and a file may end without an end record.
        if (size - at < 6) {
            for (qsizetype i = at; i < size; ++i)
                if (m_wmf[i] != '\0')
                    WmfBytes::Damaged("ends inside a record");
            break;
        }
        const WmfBytes head(m_wmf, at, 6, "record");
        const std::uint32_t words = head.U32(0);
        const std::uint16_t function = head.U16(4);
        // Whatever follows the end record is ignored, and so is that record's own size.
        if (function == kEof)
            break;
        const std::string what =
            "record " + RecordName(function) + " at byte " + std::to_string(at);
        // The size counts 16-bit words and includes the 3 of the head. A smaller one would give
        // the parameters a negative length, and a size of 0 would keep the loop at the same record
        // for ever.
        if (words < 3)
            WmfBytes::Damaged(what + " has an impossible size (" + std::to_string(words) +
                              " words)");
        // Compared in words, so the size from the file is not doubled before it is known to fit.
        if (qsizetype(words) > (size - at) / 2)
            WmfBytes::Damaged(what + " claims more bytes than the file holds");
        const qsizetype bytes = qsizetype(words) * 2;
        // The parameters are what follows the head: a record of 5 words has 10 bytes, 4 of them
        // parameters.
        const Record r{function, WmfBytes(m_wmf, at + 6, bytes - 6, what)};
        // The reading pass books the record's cost, while the drawing pass asks the deadline
        // before it dispatches. The byte in the message is therefore that of the first record not
        // drawn.
        if (!painter)
            m_cost.Record();
        else if (DecodeDeadline::Stopped())
            DecodeDeadline::Check("metafile at byte " + std::to_string(at));
        else if (DecodeDeadline::Passed())
            QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                             "Metafile takes longer than " +
                                 std::to_string(static_cast<long>(DecodeDeadline::Seconds())) +
                                 " seconds to draw (stopped at byte " + std::to_string(at) + ")");
        Dispatch(r);
        at += bytes;
    }
    // More than one draw, or none, rules out a wrapper, so the bitmap need not be kept.
    if (!painter && m_wrapped && m_draws != 1)
        m_wrapped.reset();
}

// Carries out one record: simple state goes straight into the context, the rest to the method for
// its family. Modes out of range are passed over and the earlier value stays, so later code can
// rely on valid ones. Coordinates come with y before x, which is why parameter 0 is the vertical
// one.
void WmfPlayer::Dispatch(const Record& r)
{
    WmfDeviceContext& dc = m_dc;
    switch (r.function) {
    case kSaveDC: SaveDC(); break;
    case kRestoreDC: RestoreDC(r.S(0)); break;
    case kSetBkMode:
        if (r.U(0) == 1 || r.U(0) == 2)
            dc.backgroundMode = r.U(0);
        break;
    case kSetMapMode:
        if (r.U(0) >= 1 && r.U(0) <= 8)
            dc.mapMode = r.U(0);
        break;
    case kSetROP2:
        if (r.U(0) >= 1 && r.U(0) <= 16)
            dc.rop2 = r.U(0);
        break;
    case kSetPolyFillMode:
        if (r.U(0) == 1 || r.U(0) == 2)
            dc.polyFillMode = r.U(0);
        break;
    case kSetTextAlign: dc.textAlign = r.U(0); break;
    case kSetBkColor: dc.backgroundColour = r.L(0); break;
    case kSetTextColor: dc.textColour = r.L(0); break;
    case kSetWindowOrg:
        dc.windowOrgY = r.S(0);
        dc.windowOrgX = r.S(1);
        break;
    case kSetWindowExt:
        // Both extents are taken or neither. LogicalToDevice divides by them, so a zero must not
        // reach the context.
        if (r.S(0) != 0 && r.S(1) != 0) { // a zero extent is refused, as GDI does
            dc.windowExtY = r.S(0);
            dc.windowExtX = r.S(1);
            m_windowSet = true;
        }
        break;
    case kSetViewportOrg:
        dc.viewportOrgY = r.S(0);
        dc.viewportOrgX = r.S(1);
        break;
    case kSetViewportExt:
        if (r.S(0) != 0 && r.S(1) != 0) {
            dc.viewportExtY = r.S(0);
            dc.viewportExtX = r.S(1);
            // From here on the mapping uses the file's viewport extents instead of the default
            // ones.
            dc.viewportExtSet = true;
        }
        break;
    case kOffsetWindowOrg:
        // Added in 64 bits and then limited, so that a long run of offset records cannot overflow
        // the 32-bit origin.
        dc.windowOrgY = Clamp30(std::int64_t(dc.windowOrgY) + r.S(0));
        dc.windowOrgX = Clamp30(std::int64_t(dc.windowOrgX) + r.S(1));
        break;
    case kOffsetViewportOrg:
        dc.viewportOrgY = Clamp30(std::int64_t(dc.viewportOrgY) + r.S(0));
        dc.viewportOrgX = Clamp30(std::int64_t(dc.viewportOrgX) + r.S(1));
        break;
    case kScaleWindowExt: ScaleExtent(r, true); break;
    case kScaleViewportExt: ScaleExtent(r, false); break;
    case kMoveTo:
        // Kept in logical units, so a mapping record that follows also changes where this position
        // falls in the picture.
        dc.positionY = r.S(0);
        dc.positionX = r.S(1);
        break;
    case kLineTo: LineTo(r); break;
    case kPolygon: Polygon(r, true); break;
    case kPolyline: Polygon(r, false); break;
    case kPolyPolygon: PolyPolygon(r); break;
    case kRectangle: RectangleOrEllipse(r, false); break;
    case kEllipse: RectangleOrEllipse(r, true); break;
    case kRoundRect: RoundRect(r); break;
    case kArc: DrawArc(r, 0); break;
    case kPie: DrawArc(r, 1); break;
    case kChord: DrawArc(r, 2); break;
    case kTextOut: TextOut(r); break;
    case kExtTextOut: ExtTextOut(r); break;
    case kSetPixel: SetPixel(r); break;
    case kPatBlt: PatBlt(r); break;
    // These five share one method, which can tell them apart by the function that the record
    // carries.
    case kStretchDib:
    case kDibStretchBlt:
    case kDibBitBlt:
    case kStretchBlt:
    case kBitBlt: DrawBitmapRecord(r); break;
    case kSetDibToDev: DrawSetDIBitsToDevice(r); break;
    case kCreatePenIndirect: CreatePen(r); break;
    case kCreateBrushIndirect: CreateBrush(r); break;
    case kDibCreatePatternBrush: CreatePatternBrush(r); break;
    case kCreatePatternBrush: CreateDevicePatternBrush(); break;
    case kCreateFontIndirect: CreateFont(r); break;
    case kCreatePalette: CreatePalette(r); break;
    case kCreateRegion: CreateRegion(r); break;
    case kSelectObject: SelectObject(r.U(0)); break;
    case kDeleteObject: DeleteObject(r.U(0)); break;
    case kSelectPalette: SelectPalette(r.U(0)); break;
    case kIntersectClipRect: ClipRect(r, true); break;
    case kExcludeClipRect: ClipRect(r, false); break;
    case kOffsetClipRgn: OffsetClip(r); break;
    case kSelectClipRegion: SelectClipRegion(r.U(0)); break;
    case kFillRegion: DrawRegion(r, RegionFill); break;
    case kPaintRegion: DrawRegion(r, RegionPaint); break;
    case kInvertRegion: DrawRegion(r, RegionInvert); break;
    default:
        // Palette animation, escapes, flood fills, stretch modes and the like change nothing
        // that a still picture shows.
        break;
    }
}

// ---- mapping

WmfPlayer::Affine WmfPlayer::LogicalToDevice() const
{
    // Worked out afresh from the context at each call, so a change of window, viewport or mode
    // takes effect with the next point mapped.
    const WmfDeviceContext& dc = m_dc;
    Affine a;
    // The metric, English and twips modes have fixed scales at 96 pixels an inch, and their y axis
    // points up, hence the negative sy. In mode 2 a unit is a tenth of a millimetre, so 254 units
    // make 96 pixels; in mode 6, 1440 do.
    switch (dc.mapMode) {
    case 1: break; // MM_TEXT: one unit a pixel
    case 2: a.sx = 96.0 / 254; a.sy = -a.sx; break;     // LOMETRIC
    case 3: a.sx = 96.0 / 2540; a.sy = -a.sx; break;    // HIMETRIC
    case 4: a.sx = 0.96; a.sy = -a.sx; break;           // LOENGLISH
    case 5: a.sx = 0.096; a.sy = -a.sx; break;          // HIENGLISH
    case 6: a.sx = 96.0 / 1440; a.sy = -a.sx; break;    // TWIPS
    default: {                                          // ISOTROPIC, ANISOTROPIC
        const double vx = dc.viewportExtSet ? dc.viewportExtX : DefaultViewportExtX();
        const double vy = dc.viewportExtSet ? dc.viewportExtY : DefaultViewportExtY();
        a.sx = vx / dc.windowExtX;
        a.sy = vy / dc.windowExtY;
        // The isotropic mode takes the smaller scale for both axes and keeps each axis's sign. A
        // window of 1000 x 500 on a viewport of 500 x 500 gives 0.5 and 1, which become 0.5 and
        // 0.5.
        if (dc.mapMode == 7) {
            const double m = std::min(std::abs(a.sx), std::abs(a.sy));
            a.sx = std::copysign(m, a.sx);
            a.sy = std::copysign(m, a.sy);
        }
        break;
    }
    }
    // Chosen so that the window origin lands on the viewport origin: with a window origin of 100,
    // a scale of 2 and a viewport origin of 10, tx is -190 and 100 maps to 200 - 190 = 10.
    a.tx = dc.viewportOrgX - dc.windowOrgX * a.sx;
    a.ty = dc.viewportOrgY - dc.windowOrgY * a.sy;
    return a;
}

// Until the file sets a viewport, the viewport is where the window stood when the drawing
// started: the frame. A window changed later maps the following records into that same
// frame, at its own scale. Without a window at the start, one logical unit of the window is
// one device unit.
double WmfPlayer::DefaultViewportExtX() const
{
    // The absolute value leaves the window's sign to the division in LogicalToDevice: an extent of
    // -500 without a reference gives 500 / -500 = -1, a mirrored axis at full scale.
    return m_referenceSet ? m_referenceExtX : std::abs(double(m_dc.windowExtX));
}

double WmfPlayer::DefaultViewportExtY() const
{
    return m_referenceSet ? m_referenceExtY : std::abs(double(m_dc.windowExtY));
}

WmfPlayer::Affine WmfPlayer::LogicalToPicture() const
{
    // Joins the two steps into one, logical to device first and then device to picture, so the
    // device offset is scaled by the frame's factor as well. In the reading pass the second step
    // is the default Affine, and the results are in device units.
    const Affine d = LogicalToDevice();
    const Affine& f = m_frameToPicture;
    Affine a;
    a.sx = f.sx * d.sx;
    a.sy = f.sy * d.sy;
    a.tx = f.sx * d.tx + f.tx;
    a.ty = f.sy * d.ty + f.ty;
    return a;
}

QPointF WmfPlayer::Map(double x, double y) const
{
    // Limited after the mapping, so extreme scales or origins in the file cannot pass unbounded
    // coordinates on to the drawing code.
    const Affine a = LogicalToPicture();
    return QPointF(ClampCoordinate(x * a.sx + a.tx), ClampCoordinate(y * a.sy + a.ty));
}

QRectF WmfPlayer::MapRect(double left, double top, double right, double bottom) const
{
    // A negative scale swaps the corners, and records may give them in either order; normalizing
    // makes width and height non-negative for the callers. Each corner is limited on its own.
    return QRectF(Map(left, top), Map(right, bottom)).normalized();
}
