/*
 * Keeps the object table that records address by index, and the stack of saved drawing states. The
 * create methods read one record into a WmfObject and pass it to AddObject, whose choice of slot
 * decides which object a later index means. SelectObject copies the value into m_dc, so deleting
 * the object afterwards leaves the selection in force. With no m_painter the same methods still
 * run, so that the table fills alike in both passes, while clip and pattern costs are added up.
 * Colour depends on the palette that m_dc holds at the moment of the call.
 */
#include "metafile/WmfPlayer.h"

// The records of the drawing state and the object table: SaveDC and RestoreDC, extents,
// colours, and the pens, brushes, fonts and palettes the records create and select.

#include "metafile/WmfPlayerRecords.h"
#include "picture/QNImagingException.h"

#include <cstdlib>

using namespace WmfRecords;

// Slots below m_firstFree are all taken, so the search need not start at zero. With slots 0 to 2
// filled and 1 deleted, the next object goes to 1 and the one after it to 3.
void WmfPlayer::AddObject(WmfObject object)
{
    // The lowest free index, as the player that wrote the records counted.
    while (m_firstFree < m_objects.size() && m_objects[m_firstFree].kind != WmfObject::Empty)
        ++m_firstFree;
    if (m_firstFree == m_objects.size()) {
        if (m_objects.size() >= std::max<std::size_t>(kMaxObjects, m_declaredObjects))
            return; // the table is full: the object is lost, as it would be there
        m_objects.emplace_back();
    }
    m_objects[m_firstFree] = std::move(object);
    ++m_firstFree;
}

// The pointer goes into m_objects and is good only until the next AddObject, which may move the
// vector.
const WmfObject* WmfPlayer::ObjectAt(int index) const
{
    if (index < 0 || std::size_t(index) >= m_objects.size() ||
        m_objects[std::size_t(index)].kind == WmfObject::Empty)
        return nullptr;
    return &m_objects[std::size_t(index)];
}

void WmfPlayer::SelectObject(int index)
{
    const WmfObject* o = ObjectAt(index);
    if (!o)
        return;
    switch (o->kind) {
    case WmfObject::Pen: m_dc.pen = o->pen; break;
    case WmfObject::Brush: m_dc.brush = o->brush; break;
    case WmfObject::Font: m_dc.font = o->font; break;
    case WmfObject::Palette: m_dc.palette = o->palette; break;
    case WmfObject::Region:
        SetClip(MapRegion(*o));
        if (!m_painter) {
            m_cost.Add(RegionNanoseconds(*o));
            ClipGrows(std::int64_t(o->region.size()));
        }
        break;
    case WmfObject::Empty: break;
    }
}

void WmfPlayer::DeleteObject(int index)
{
    if (!ObjectAt(index))
        return;
    // The slot is emptied, not erased, because erasing would shift the indexes of the objects
    // after it.
    m_objects[std::size_t(index)] = WmfObject();
    m_firstFree = std::min(m_firstFree, std::size_t(index));
}

void WmfPlayer::SelectPalette(int index)
{
    const WmfObject* o = ObjectAt(index);
    if (o && o->kind == WmfObject::Palette)
        m_dc.palette = o->palette;
}

void WmfPlayer::SaveDC()
{
    if (m_saved.size() < kMaxSavedStates)
        m_saved.push_back(m_dc);
    else
        ++m_lostSaves;
}

// A negative value counts back from the newest save, a positive one names a level counted from 1.
// At depth 3, a value of 2 gives two levels: the third state is popped and the second becomes
// current.
void WmfPlayer::RestoreDC(int which)
{
    const int depth = static_cast<int>(m_saved.size()) + m_lostSaves;
    int levels;
    if (which < 0)
        levels = -which;
    else if (which > 0 && which <= depth)
        levels = depth - which + 1; // back to the state saved at that level
    else
        return;
    while (levels-- > 0) {
        // Lost saves are the newest ones, so they are used up first and leave m_dc as it is.
        if (m_lostSaves > 0) {
            --m_lostSaves;
            continue;
        }
        if (m_saved.empty())
            break;
        m_dc = std::move(m_saved.back());
        m_saved.pop_back();
    }
}

// The record holds y before x and each denominator before its numerator. A zero denominator, or a
// result of zero on either axis, leaves both extents unchanged.
void WmfPlayer::ScaleExtent(const Record& r, bool window)
{
    const std::int64_t yDenom = r.S(0);
    const std::int64_t yNum = r.S(1);
    const std::int64_t xDenom = r.S(2);
    const std::int64_t xNum = r.S(3);
    if (xDenom == 0 || yDenom == 0)
        return;
    WmfDeviceContext& dc = m_dc;
    std::int64_t x;
    std::int64_t y;
    if (window) {
        x = dc.windowExtX;
        y = dc.windowExtY;
    } else if (dc.viewportExtSet) {
        x = dc.viewportExtX;
        y = dc.viewportExtY;
    } else {
        x = std::llround(DefaultViewportExtX());
        y = std::llround(DefaultViewportExtY());
    }
    // The product is taken first to keep precision: 1000 scaled by 3/7 gives 428, while dividing
    // first would give 426.
    x = x * xNum / xDenom;
    y = y * yNum / yDenom;
    if (x == 0 || y == 0)
        return;
    if (window) {
        dc.windowExtX = Clamp30(x);
        dc.windowExtY = Clamp30(y);
    } else {
        dc.viewportExtX = Clamp30(x);
        dc.viewportExtY = Clamp30(y);
        dc.viewportExtSet = true;
    }
}

QRgb WmfPlayer::Colour(std::uint32_t ref) const
{
    if ((ref >> 24) == 1) { // an entry of the selected palette
        const std::size_t index = ref & 0xFFFF;
        if (m_dc.palette && index < m_dc.palette->size())
            return (*m_dc.palette)[index];
        return qRgb(0, 0, 0);
    }
    // Red sits in the lowest byte, so 0x000080FF is red 255, green 128, blue 0.
    return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

void WmfPlayer::CreatePen(const Record& r)
{
    WmfObject o;
    o.kind = WmfObject::Pen;
    o.pen.style = r.U(0);
    o.pen.width = r.S(1);
    o.pen.colour = r.L(3);
    AddObject(std::move(o));
}

void WmfPlayer::CreateBrush(const Record& r)
{
    WmfObject o;
    o.kind = WmfObject::Brush;
    o.brush.style = r.U(0);
    o.brush.colour = r.L(1);
    o.brush.hatch = r.U(3);
    AddObject(std::move(o));
}

void WmfPlayer::CreatePatternBrush(const Record& r)
{
    const std::uint16_t usage = r.U(1);
    const WmfDib dib(r.params.Sub(4, r.params.Size() - 4, r.params.What()), usage == 1,
                     m_pixelLimit, m_filePixelLimit);
    WmfObject o;
    o.kind = WmfObject::Brush;
    o.brush.style = 5; // BS_DIBPATTERN
    if (!m_painter) {
        // Kept decoded while the play lasts: every pattern counts, twice while it is made.
        const std::int64_t pixels = dib.HeldPixels();
        const std::int64_t own = dib.IsEmbeddedFile() ? 0 : pixels;
        m_patternPixels += pixels;
        m_patternOwnPixels += own;
        // Two patterns of 1000 pixels bring the total to 2000 and ask for 3000 while the second is
        // made.
        NeedBitmapPixels(m_patternPixels + pixels, m_patternOwnPixels + own);
        m_cost.Bitmap(pixels, QRectF());
    } else {
        const std::vector<QRgb> none;
        o.brush.pattern = dib.Decode(m_dc.palette ? *m_dc.palette : none)
                              .convertToFormat(QImage::Format_RGB32);
    }
    // Added in the reading pass too, without its image, so that later objects get the same
    // indexes.
    AddObject(std::move(o));
}

// A device-dependent pattern: kept as a dense pattern of the brush colour.
void WmfPlayer::CreateDevicePatternBrush()
{
    WmfObject o;
    o.kind = WmfObject::Brush;
    o.brush.style = 3;
    o.brush.colour = 0;
    AddObject(std::move(o));
}

void WmfPlayer::CreateFont(const Record& r)
{
    WmfObject o;
    o.kind = WmfObject::Font;
    WmfObject::FontValue& f = o.font;
    f.height = r.S(0);
    f.width = r.S(1);
    f.escapement = r.S(2);
    f.weight = r.S(4);
    f.italic = r.params.U8(10) != 0;
    f.underline = r.params.U8(11) != 0;
    f.strikeOut = r.params.U8(12) != 0;
    f.charset = r.params.U8(13);
    QByteArray face = r.params.Mid(18, std::min<qsizetype>(32, r.params.Size() - 18));
    const qsizetype end = face.indexOf('\0');
    // The name may fill all 32 bytes with no terminator; it is decoded with the font's own
    // character set.
    if (end >= 0)
        face.truncate(end);
    f.face = DecodeText(face, f.charset);
    AddObject(std::move(o));
}

void WmfPlayer::CreatePalette(const Record& r)
{
    const qsizetype count = r.U(1);
    // The whole table is checked before anything is reserved or read: 3 entries need 12 bytes from
    // byte 4. The fourth byte of an entry is not used.
    if (!r.params.Has(4, count * 4))
        WmfBytes::Damaged(r.params.What() + " is cut short");
    auto palette = std::make_shared<std::vector<QRgb>>();
    palette->reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = 4 + 4 * i;
        palette->push_back(qRgb(r.params.U8(at), r.params.U8(at + 1), r.params.U8(at + 2)));
    }
    WmfObject o;
    o.kind = WmfObject::Palette;
    o.palette = std::move(palette);
    AddObject(std::move(o));
}
