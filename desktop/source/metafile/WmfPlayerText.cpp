/*
 * Reads the two text records and paints their strings. TextOut and ExtTextOut unpack the bytes,
 * the position and any spacing and rectangle, and both end in DrawText, which scales the font,
 * decodes the bytes with the font's character set and lays them out round the mapped reference
 * point. When BeginDraw declines, only an estimated size is charged to m_cost. On each way out
 * DrawText moves the current position if the alignment asks for it, since later text may start
 * there.
 */
#include "metafile/WmfPlayer.h"

// Text: TextOut and ExtTextOut in the selected font, its character set's code page, the
// text alignment and the current position.

#include "metafile/WmfPlayerRecords.h"
#include "picture/QNImagingException.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>

using namespace WmfRecords;

namespace {

// The largest glyphs, in pixels, that the raster engine has the font engine render.
constexpr double kLargestRenderedGlyph = 64;

} // namespace

// The code page of a font's character set.
QString WmfPlayer::DecodeText(const QByteArray& bytes, int charset)
{
    const char* name;
    switch (charset) {
    case 2: return QString::fromLatin1(bytes); // symbol fonts: the bytes are the glyphs
    case 77: name = "macintosh"; break;
    case 128: name = "Shift_JIS"; break;
    case 129: name = "windows-949"; break;
    case 134: name = "GBK"; break;
    case 136: name = "Big5"; break;
    case 161: name = "windows-1253"; break;
    case 162: name = "windows-1254"; break;
    case 163: name = "windows-1258"; break;
    case 177: name = "windows-1255"; break;
    case 178: name = "windows-1256"; break;
    case 186: name = "windows-1257"; break;
    case 204: name = "windows-1251"; break;
    case 222: name = "windows-874"; break;
    case 238: name = "windows-1250"; break;
    case 255: name = "IBM437"; break;
    default: name = "windows-1252"; break;
    }
    QStringDecoder decoder(name);
    // Qt may be built without a converter for a name; Latin-1 then keeps one character for each
    // byte.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

void WmfPlayer::TextOut(const Record& r)
{
    const int length = r.S(0);
    if (length < 0)
        WmfBytes::Damaged(r.params.What() + " has a negative length");
    const QByteArray text = r.params.Mid(2, length);
    // The text is padded to an even length and y comes before x: 5 bytes of text put y at byte 8
    // and x at byte 10.
    const qsizetype after = 2 + length + (length & 1);
    const double y = r.params.S16(after);
    const double x = r.params.S16(after + 2);
    DrawText(x, y, text, nullptr, 0, nullptr);
}

void WmfPlayer::ExtTextOut(const Record& r)
{
    const double y = r.S(0);
    const double x = r.S(1);
    const int length = r.S(2);
    const std::uint16_t options = r.U(3);
    if (length < 0)
        WmfBytes::Damaged(r.params.What() + " has a negative length");
    qsizetype at = 8;
    QRectF rect;
    // The rectangle is in the record only when one of these flags is set; with it, 3 bytes of text
    // start at byte 16 and the spacing at byte 20.
    const bool hasRect = (options & 0x0006) != 0; // ETO_OPAQUE, ETO_CLIPPED
    if (hasRect) {
        rect = MapRect(r.params.S16(at), r.params.S16(at + 2), r.params.S16(at + 4),
                       r.params.S16(at + 6));
        at += 8;
    }
    const QByteArray text = r.params.Mid(at, length);
    at += length + (length & 1);
    std::vector<int> dx;
    // Spacing is optional: a record too short for one value per byte of text is drawn as if it had
    // none.
    if (length > 0 && r.params.Has(at, 2 * qsizetype(length))) {
        dx.reserve(std::size_t(length));
        for (int i = 0; i < length; ++i)
            dx.push_back(r.params.S16(at + 2 * i));
    }
    DrawText(x, y, text, dx.empty() ? nullptr : &dx, options, hasRect ? &rect : nullptr);
}

void WmfPlayer::DrawText(double x, double y, const QByteArray& bytes, const std::vector<int>* dx,
                         std::uint16_t options, const QRectF* rect)
{
    WmfDeviceContext& dc = m_dc;
    const bool updatePosition = (dc.textAlign & 1) != 0; // TA_UPDATECP
    if (updatePosition) {
        x = dc.positionX;
        y = dc.positionY;
    }
    const Affine t = LogicalToPicture();
    const WmfObject::FontValue& font = dc.font;
    const double logicalHeight = font.height == 0 ? 16.0 : std::abs(double(font.height));
    const double pixels = std::clamp(logicalHeight * std::abs(t.sy), 1.0, 8192.0);
    const QPointF ref = Map(x, y);
    // Spacing gives the advance directly; without it, half the height per byte is assumed: 10
    // bytes at height 16 make 80.
    double logicalAdvance = 0;
    if (dx)
        for (int d : *dx)
            logicalAdvance += d;
    else
        logicalAdvance = bytes.size() * logicalHeight * 0.5;
    QRectF bounds(ref, QSizeF(std::min(std::abs(logicalAdvance * t.sx), kCoordinateLimit), pixels));
    if (rect)
        bounds = bounds.united(*rect);
    const int horizontal = dc.textAlign & 6;
    // Right-aligned text moves the position left, centred text not at all.
    auto advancePosition = [&](double advance) {
        if (updatePosition && horizontal != 6)
            dc.positionX += horizontal == 2 ? -advance : advance;
    };
    if (!BeginDraw(bounds)) {
        m_cost.Text(bounds, bytes.size(), pixels);
        advancePosition(logicalAdvance);
        return;
    }

    ApplyClip();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (rect && (options & 0x0002)) // ETO_OPAQUE
        m_painter->fillRect(*rect, QColor(Colour(dc.backgroundColour)));
    if (!m_textPossible || bytes.isEmpty()) {
        advancePosition(logicalAdvance);
        return;
    }

    const QString text = DecodeText(bytes, font.charset);
    QFont f(font.face.isEmpty() ? QStringLiteral("Sans Serif") : font.face);
    f.setPixelSize(static_cast<int>(std::lround(pixels)));
    if (font.height > 0) { // the cell height: the character height is a little less
        const QFontMetricsF cell(f);
        // At 20 pixels, a font whose cell is 25 high is set to 20 * 20 / 25 = 16, which brings the
        // cell to about 20. A negative height is the character height and needs no such step.
        const double h = cell.ascent() + cell.descent();
        if (h > 0)
            f.setPixelSize(
                static_cast<int>(std::clamp(std::lround(pixels * pixels / h), 1L, 8192L)));
    }
    f.setWeight(QFont::Weight(font.weight > 0 ? std::clamp<int>(font.weight, 1, 1000) : 400));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    if (font.width != 0) {
        const QFontMetricsF natural(f);
        // Measured before any stretch is set: a wanted width of 12 pixels against an average of 8
        // gives 150 %.
        const double average = natural.averageCharWidth();
        if (average > 0)
            f.setStretch(static_cast<int>(std::clamp<long>(
                std::lround(std::abs(font.width * t.sx) / average * 100), 1, 4000)));
    }
    const QFontMetricsF metrics(f);

    // Spacing is counted per byte. When a double-byte character set decodes to fewer characters,
    // the values no longer pair up and only their total is used, as the width.
    const bool perCharacter = dx && qsizetype(dx->size()) == text.size();
    double width;
    std::vector<double> positions;
    if (perCharacter) {
        double at = 0;
        for (int d : *dx) {
            positions.push_back(at);
            at = ClampCoordinate(at + d * std::abs(t.sx));
        }
        width = at;
    } else if (dx) {
        width = std::abs(logicalAdvance * t.sx);
    } else {
        // The measured width replaces the estimate, and is turned back into logical units because
        // the current position is kept in them.
        width = metrics.horizontalAdvance(text);
        if (std::abs(t.sx) > 0)
            logicalAdvance = width / std::abs(t.sx);
    }
    width = std::min(width, kCoordinateLimit);
    // A width of 100 starts at -100 when right-aligned and at -50 when centred, relative to the
    // reference point.
    const double startX = horizontal == 2 ? -width : (horizontal == 6 ? -width / 2 : 0);
    double baseline;
    switch (dc.textAlign & 24) {
    case 8: baseline = -metrics.descent(); break; // TA_BOTTOM
    case 24: baseline = 0; break;                 // TA_BASELINE
    default: baseline = metrics.ascent(); break;  // TA_TOP
    }

    // Set before the painter is moved and turned, as the rectangle is in picture coordinates; an
    // existing clip is narrowed, not replaced.
    if (rect && (options & 0x0004)) // ETO_CLIPPED
        m_painter->setClipRect(*rect,
                               m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->translate(ref);
    // Tenths of a degree counter-clockwise, while Qt turns clockwise: 900 becomes -90, about the
    // reference point.
    if (font.escapement != 0)
        m_painter->rotate(-font.escapement / 10.0);
    // Filled after the turn, so that the box follows the angle of the text.
    if (dc.backgroundMode == 2)
        m_painter->fillRect(QRectF(startX, baseline - metrics.ascent(), width,
                                   metrics.ascent() + metrics.descent()),
                            QColor(Colour(dc.backgroundColour)));
    const QColor colour(Colour(dc.textColour));
    // The raster engine has FreeType render glyphs of up to 64 pixels into bitmaps, and counts
    // the stretch out: a small font stretched 4000 % makes glyphs thousands of pixels wide,
    // which FreeType fails to render, and Qt then copies from a null bitmap. Such glyphs are
    // drawn as their outlines, as Qt draws every larger font; a glyph without an outline
    // adds nothing.
    const double glyphExtent = f.pixelSize() * std::max(100, f.stretch()) / 100.0;
    if (glyphExtent > kLargestRenderedGlyph) {
        QPainterPath outlines;
        if (perCharacter) {
            for (qsizetype i = 0; i < text.size(); ++i)
                outlines.addText(QPointF(startX + positions[std::size_t(i)], baseline), f,
                                 QString(text[i]));
        } else {
            outlines.addText(QPointF(startX, baseline), f, text);
        }
        m_painter->fillPath(outlines, colour);
    } else {
        m_painter->setFont(f);
        m_painter->setPen(colour);
        if (perCharacter) {
            for (qsizetype i = 0; i < text.size(); ++i)
                m_painter->drawText(QPointF(startX + positions[std::size_t(i)], baseline),
                                    QString(text[i]));
        } else {
            m_painter->drawText(QPointF(startX, baseline), text);
        }
    }
    m_painter->restore();
    advancePosition(logicalAdvance);
}
