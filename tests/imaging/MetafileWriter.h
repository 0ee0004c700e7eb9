#ifndef QN_TESTS_METAFILEWRITER_H
#define QN_TESTS_METAFILEWRITER_H

// Writes Windows metafiles record by record, for the metafile tests and the fuzzing seeds.
// Coordinates are given in the order of the drawing calls (x before y); the writer puts the
// parameters in the record's own (reversed) order.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPoint>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QNImagingTest {

class MetafileWriter {
public:
    // A placeable header: bounds in logical units and logical units per inch.
    void SetPlaceable(int left, int top, int right, int bottom, int inch)
    {
        m_placeable = true;
        m_bounds = {left, top, right, bottom};
        m_inch = inch;
    }

    // A metafile of one StretchDIB whose bitmap embeds a JPEG or PNG file (BI_JPEG, BI_PNG),
    // drawn at the bitmap's size or at the size given, into a frame that is larger by the
    // margin (none: the metafile wraps the bitmap).
    static QByteArray WithEmbedded(const std::string& file, int width, int height, bool jpeg, int frameWidth = 0,
                                    int frameHeight = 0, int margin = 0)
    {
        if (frameWidth <= 0 || frameHeight <= 0) {
            frameWidth = width;
            frameHeight = height;
        }
        QByteArray dib;
        Put32(dib, 40);
        Put32(dib, static_cast<std::uint32_t>(width));
        Put32(dib, static_cast<std::uint32_t>(height));
        Put16(dib, 1);
        Put16(dib, 0); // the depth is the file's
        Put32(dib, jpeg ? 4 : 5);
        Put32(dib, static_cast<std::uint32_t>(file.size()));
        for (int i = 0; i < 4; ++i)
            Put32(dib, i < 2 ? 2835 : 0);
        dib.append(QByteArray::fromStdString(file));
        if (dib.size() % 2)
            dib.append('\0');
        MetafileWriter w;
        w.SetPlaceable(0, 0, frameWidth + margin, frameHeight + margin, 96);
        w.WindowExt(frameWidth + margin, frameHeight + margin);
        QByteArray p;
        for (int v : {0x0020, 0x00CC, 0, height, width, 0, 0, frameHeight, frameWidth, 0, 0})
            Put16(p, static_cast<std::uint16_t>(v));
        w.AddBytes(0x0F43, p + dib);
        return w.Bytes();
    }

    // One record: its function and parameter words as the file holds them.
    void Add(std::uint16_t function, const std::vector<int>& words)
    {
        QByteArray params;
        for (int w : words)
            Put16(params, static_cast<std::uint16_t>(w));
        AddBytes(function, params);
    }
    void AddBytes(std::uint16_t function, QByteArray params)
    {
        if (params.size() % 2)
            params.append('\0');
        Put32(m_records, static_cast<std::uint32_t>(3 + params.size() / 2));
        Put16(m_records, function);
        m_records.append(params);
        m_maxRecord =
            std::max<std::uint32_t>(m_maxRecord, static_cast<std::uint32_t>(3 + params.size() / 2));
    }

    void WindowOrg(int x, int y) { Add(0x020B, {y, x}); }
    void WindowExt(int x, int y) { Add(0x020C, {y, x}); }
    void ViewportOrg(int x, int y) { Add(0x020D, {y, x}); }
    void ViewportExt(int x, int y) { Add(0x020E, {y, x}); }
    void MapMode(int mode) { Add(0x0103, {mode}); }
    void BkMode(int mode) { Add(0x0102, {mode}); }
    void TextColour(QRgb c) { Add(0x0209, Colour(c)); }
    void TextAlign(int align) { Add(0x012E, {align}); }
    void SaveDC() { Add(0x001E, {}); }
    void RestoreDC(int which) { Add(0x0127, {which}); }

    // Pen and brush styles as GDI numbers them (pen 0 solid, 5 null; brush 0 solid, 1 null,
    // 2 hatched); each is created and selected, and its object index returned.
    int Pen(int style, int width, QRgb colour)
    {
        std::vector<int> w = {style, width, 0};
        for (int c : Colour(colour))
            w.push_back(c);
        return SelectNew(0x02FA, w);
    }
    int Brush(int style, QRgb colour, int hatch = 0)
    {
        std::vector<int> w = {style};
        for (int c : Colour(colour))
            w.push_back(c);
        w.push_back(hatch);
        return SelectNew(0x02FC, w);
    }
    int Font(int height, const std::string& face, int escapement = 0, int weight = 400)
    {
        QByteArray p;
        for (int v : {height, 0, escapement, escapement, weight})
            Put16(p, static_cast<std::uint16_t>(v));
        p.append(QByteArray(8, '\0')); // italic ... pitch and family; ANSI character set
        p.append(face.c_str());
        p.append('\0');
        const int index = AddObject(0x02FB, p);
        Select(index);
        return index;
    }
    // Any record that creates an object; the object's index (not selected).
    int AddObject(std::uint16_t function, const QByteArray& params)
    {
        AddBytes(function, params);
        const auto free = std::find(m_used.begin(), m_used.end(), false);
        const int index = static_cast<int>(free - m_used.begin());
        if (free == m_used.end())
            m_used.push_back(true);
        else
            *free = true;
        return index;
    }
    void Select(int index) { Add(0x012D, {index}); }
    void Delete(int index)
    {
        Add(0x01F0, {index});
        m_used[std::size_t(index)] = false;
    }

    void MoveTo(int x, int y) { Add(0x0214, {y, x}); }
    void LineTo(int x, int y) { Add(0x0213, {y, x}); }
    void Rectangle(int l, int t, int r, int b) { Add(0x041B, {b, r, t, l}); }
    void Ellipse(int l, int t, int r, int b) { Add(0x0418, {b, r, t, l}); }
    void Polygon(const std::vector<QPoint>& points)
    {
        std::vector<int> w = {static_cast<int>(points.size())};
        for (const QPoint& p : points) {
            w.push_back(p.x());
            w.push_back(p.y());
        }
        Add(0x0324, w);
    }
    void TextOut(int x, int y, const QByteArray& text)
    {
        QByteArray p;
        Put16(p, static_cast<std::uint16_t>(text.size()));
        p.append(text);
        if (text.size() % 2)
            p.append('\0');
        Put16(p, static_cast<std::uint16_t>(y));
        Put16(p, static_cast<std::uint16_t>(x));
        AddBytes(0x0521, p);
    }
    // The whole picture drawn into the destination rectangle (logical units).
    void StretchDib(int x, int y, int w, int h, const QImage& image)
    {
        QByteArray p;
        for (int v : {0x0020, 0x00CC, 0, image.height(), image.width(), 0, 0, h, w, y, x})
            Put16(p, static_cast<std::uint16_t>(v));
        p.append(Dib(image));
        AddBytes(0x0F43, p);
    }
    // The picture copied 1:1 to (x, y).
    void DibBitBlt(int x, int y, const QImage& image)
    {
        QByteArray p;
        for (int v : {0x0020, 0x00CC, 0, 0, image.height(), image.width(), y, x})
            Put16(p, static_cast<std::uint16_t>(v));
        p.append(Dib(image));
        AddBytes(0x0940, p);
    }

    // The picture as a bitmap record holds it: a BMP file without its file header.
    static QByteArray Dib(const QImage& image)
    {
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "bmp").write(image);
        return bmp.mid(14);
    }

    // Header, records and the end record.
    QByteArray Bytes() const
    {
        QByteArray out;
        if (m_placeable) {
            Put32(out, 0x9AC6CDD7u);
            Put16(out, 0);
            for (int v : m_bounds)
                Put16(out, static_cast<std::uint16_t>(v));
            Put16(out, static_cast<std::uint16_t>(m_inch));
            Put32(out, 0);
            std::uint16_t sum = 0;
            for (int i = 0; i < 20; i += 2)
                sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(out[i]) |
                                                  (static_cast<unsigned char>(out[i + 1]) << 8));
            Put16(out, sum);
        }
        const QByteArray records = m_records + QByteArray("\x03\0\0\0\0\0", 6);
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x0300);
        Put32(out, static_cast<std::uint32_t>((18 + records.size()) / 2));
        Put16(out, static_cast<std::uint16_t>(m_used.size()));
        Put32(out, m_maxRecord);
        Put16(out, 0);
        out.append(records);
        return out;
    }

    static void Put16(QByteArray& b, std::uint16_t v)
    {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>(v >> 8));
    }
    static void Put32(QByteArray& b, std::uint32_t v)
    {
        Put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(b, static_cast<std::uint16_t>(v >> 16));
    }

    // A colour reference as two words.
    static std::vector<int> Colour(QRgb c) { return {qRed(c) | (qGreen(c) << 8), qBlue(c)}; }

private:

    // A new object takes the lowest free index, as a player counts; it is selected.
    int SelectNew(std::uint16_t function, const std::vector<int>& words)
    {
        QByteArray params;
        for (int w : words)
            Put16(params, static_cast<std::uint16_t>(w));
        const int index = AddObject(function, params);
        Select(index);
        return index;
    }

    bool m_placeable = false;
    std::array<int, 4> m_bounds = {0, 0, 0, 0};
    int m_inch = 96;
    QByteArray m_records;
    std::uint32_t m_maxRecord = 3;
    std::vector<bool> m_used;
};

} // namespace QNImagingTest

#endif
