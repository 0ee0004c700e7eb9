/*
 * Builds small HEIF and AVIF files in memory whose boxes may contradict the coded images inside
 * them. Encode runs an external encoder and Extract takes the coded image out of its file as a
 * Coded; WidenAv1 can then alter the size that AV1 data claims. A Writer collects such images,
 * grids and references as items, and Write lays them out as ftyp, meta and mdat. Items are
 * numbered from 1 in the order they are added, and those numbers link grids, references, shared
 * data and the primary image.
 */
#ifndef QN_TESTS_HEIFTESTFILES_H
#define QN_TESTS_HEIFTESTFILES_H

// HEIF and AVIF files put together box by box around coded images that heif-enc and avifenc
// made: grids whose tiles share one tile's data, items whose coded data is larger than they
// declare, thumbnails and alpha planes that lie.

#include "LibraryFormatFiles.h"

#include "formats/HeifStructure.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace QNHeifTestFiles {

// Writes the low bytes of v, highest first: Be(0x1234, 2) gives 12 34. Higher bytes that do not
// fit are dropped.
inline QByteArray Be(std::uint64_t v, int bytes)
{
    QByteArray out;
    // From the ninth byte on the value is zero by rule, because shifting a 64-bit number by 64 or
    // more is undefined; Be(0, 12) relies on this for its reserved bytes.
    for (int i = bytes - 1; i >= 0; --i)
        out.append(i >= 8 ? '\0' : static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// The size field counts its own four bytes and the four of the type, so a payload of 12 bytes
// gives a size of 20. The type must have at least four characters.
inline QByteArray Box(const char* type, const QByteArray& payload)
{
    return Be(static_cast<std::uint64_t>(payload.size()) + 8, 4) + QByteArray(type, 4) + payload;
}

inline QByteArray FullBox(const char* type, int version, std::uint32_t flags, const QByteArray& payload)
{
    return Box(type, Be(static_cast<std::uint64_t>(version), 1) + Be(flags, 3) + payload);
}

// The declared size of an item. Nothing compares it with the coded data, which is how a test makes
// the two disagree.
inline QByteArray Ispe(int width, int height)
{
    return FullBox("ispe", 0, 0, Be(static_cast<std::uint64_t>(width), 4) + Be(static_cast<std::uint64_t>(height), 4));
}

inline QByteArray AlphaAuxC()
{
    // The length 43 leaves out the literal's terminating zero, so the zero that ends the string in
    // the box is added separately.
    return FullBox("auxC", 0, 0, QByteArray("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha", 43) + QByteArray(1, '\0'));
}

// A coded image as an encoder made it: the item type, its configuration box (av1C or hvcC,
// whole) and its data.
struct Coded {
    std::string type;
    QByteArray config;
    QByteArray data;
    int width = 0;
    int height = 0;
};

// The primary image of a file made by heif-enc or avifenc (the first tile when heif-enc made
// a grid of a small picture).
inline bool Extract(const QByteArray& file, Coded& out)
{
    // Whatever the parse throws becomes false. By then out may be partly filled, so its content
    // counts only when true is returned.
    try {
        const HeifStructure s = HeifStructure::Parse(file, "encoded");
        const HeifStructure::Item* item = s.Find(s.Primary());
        // A grid's own data holds only its layout; the pictures are the items it refers to by
        // dimg, so the first of those is taken instead.
        if (item && item->type == "grid") {
            const std::vector<std::uint32_t> tiles = s.ReferencedBy(item->id, "dimg");
            item = tiles.empty() ? nullptr : s.Find(tiles.front());
        }
        if (!item)
            return false;
        const char* configType = item->type == "av01" ? "av1C" : "hvcC";
        const HeifStructure::Property* config = s.PropertyOf(*item, configType);
        if (!config)
            return false;
        out.type = item->type;
        // The property's payload comes without its header, so it is wrapped again to be a whole
        // box that a Writer can store as it is.
        out.config = Box(configType, config->payload);
        out.data = s.Data(*item, 64 * 1024 * 1024);
        const HeifStructure::CodedSize size = s.DeclaredSize(*item);
        out.width = size.width;
        out.height = size.height;
        return !out.data.isEmpty();
    } catch (...) {
        return false;
    }
}

// Encodes a picture with heif-enc ("hvc1") or avifenc ("av01") and takes its coded image.
inline bool Encode(const QImage& picture, const char* program, const std::string& scratch, Coded& out, std::string& why)
{
    if (!QNLibraryFormatFiles::Encode(picture, program, scratch, why))
        return false;
    QFile f(QString::fromStdString(scratch));
    if (!f.open(QIODevice::ReadOnly) || !Extract(f.readAll(), out)) {
        why = std::string("the coded image of ") + program + " could not be taken out";
        return false;
    }
    return true;
}

// The AV1 data with its sequence header changed to code a picture of width x height
// (reduced still-picture headers, as avifenc writes them): the frame that follows then
// decodes, as far as it does, at that size.
inline bool WidenAv1(QByteArray& data, int width, int height)
{
    // Bits of a byte string, most significant first.
    auto bit = [](const QByteArray& b, std::size_t i) { return (static_cast<std::uint8_t>(b[static_cast<int>(i / 8)]) >> (7 - i % 8)) & 1; };
    std::size_t at = 0;
    while (at < static_cast<std::size_t>(data.size())) {
        // Each unit starts with a header byte: bits 3 to 6 are the type and bit 2 announces one
        // extension byte. 0x0A, for example, is type 1 without an extension. The walk expects a
        // size field after every header.
        const std::uint8_t header = static_cast<std::uint8_t>(data[static_cast<int>(at)]);
        const int type = (header >> 3) & 0x0F;
        std::size_t p = at + 1 + ((header & 4) ? 1 : 0);
        std::size_t length = 0;
        int shift = 0;
        const std::size_t sizeAt = p;
        // The size is stored in groups of seven bits, lowest group first, with the top bit set
        // while more follow: 0x0A alone is 10, and 0x80 0x01 is 128.
        for (;; shift += 7) {
            const std::uint8_t b = static_cast<std::uint8_t>(data[static_cast<int>(p++)]);
            length |= std::size_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        // Type 1 is the sequence header; any other unit is stepped over by its length.
        if (type != 1) {
            at = p + length;
            continue;
        }
        const QByteArray payload = data.mid(static_cast<int>(p), static_cast<int>(length));
        if (!(bit(payload, 4))) // not a reduced still-picture header
            return false;
        // With the reduced header, the first ten bits are the profile (3), the still-picture flag,
        // the reduced flag and the level (5). They are copied unchanged.
        std::vector<int> bits;
        for (std::size_t i = 0; i < 10; ++i)
            bits.push_back(bit(payload, i));
        std::size_t i = 10;
        int wBits = 0, hBits = 0;
        for (int k = 0; k < 4; ++k)
            wBits = (wBits << 1) | bit(payload, i++);
        for (int k = 0; k < 4; ++k)
            hBits = (hBits << 1) | bit(payload, i++);
        // Both fields store one less than the number of bits, so values of 5 and 5 mean that 12
        // bits of old width and height are skipped.
        i += static_cast<std::size_t>(wBits + 1 + hBits + 1);
        auto put = [&](std::uint32_t v, int n) {
            for (int k = n - 1; k >= 0; --k)
                bits.push_back((v >> k) & 1);
        };
        // 15 stands for 16 bits, enough for sizes up to 65536. The sizes are stored less one too,
        // so 16000 is written as 15999.
        put(15, 4);
        put(15, 4);
        put(static_cast<std::uint32_t>(width - 1), 16);
        put(static_cast<std::uint32_t>(height - 1), 16);
        // The remaining settings follow at a new bit position, which is why the header is rebuilt
        // bit by bit rather than byte by byte.
        for (; i < static_cast<std::size_t>(payload.size()) * 8; ++i)
            bits.push_back(bit(payload, i));
        // The header ends in a one and zeros to the byte: drop the old padding, pad anew.
        while (!bits.empty() && bits.back() == 0)
            bits.pop_back();
        while (bits.size() % 8)
            bits.push_back(0);
        QByteArray widened;
        for (std::size_t k = 0; k < bits.size(); k += 8) {
            int v = 0;
            for (int j = 0; j < 8; ++j)
                v = (v << 1) | bits[k + static_cast<std::size_t>(j)];
            widened.append(static_cast<char>(v));
        }
        // The new size is written as one byte, which can hold at most 127 in this encoding; a
        // longer header is refused and data stays untouched.
        if (widened.size() >= 128)
            return false;
        // The unit's header byte and everything after the old sequence header are kept; only the
        // size field and the payload are replaced.
        data = data.left(static_cast<int>(sizeAt)) + QByteArray(1, static_cast<char>(widened.size())) + widened +
               data.mid(static_cast<int>(p + length));
        return true;
    }
    return false;
}

// A HEIF file put together item by item.
class Writer {
public:
    // Adds an item; its data is its own, or that of the item sharing (the same bytes once).
    std::uint32_t Add(const char* type, const QByteArray& data, const std::vector<QByteArray>& properties, int sharing = 0)
    {
        Item item;
        item.type = type;
        // The id is the position plus one, so id - 1 finds the item again and 0 is free to mean
        // "shares nothing".
        item.id = static_cast<std::uint32_t>(m_items.size() + 1);
        item.sharing = sharing;
        if (sharing == 0) {
            item.dataIndex = static_cast<int>(m_data.size());
            m_data.push_back(data);
        } else {
            // The other item's data index is copied and the data argument ignored, so sharing with
            // an item that itself shares works too.
            item.dataIndex = m_items[static_cast<std::size_t>(sharing - 1)].dataIndex;
        }
        // Equal properties are stored once and referred to by a number from 1, with 0 meaning not
        // found yet. Thousands of equal tiles thus need just one configuration and one ispe.
        for (const QByteArray& p : properties) {
            int index = 0;
            for (std::size_t k = 0; k < m_properties.size(); ++k)
                if (m_properties[k] == p)
                    index = static_cast<int>(k) + 1;
            if (index == 0) {
                m_properties.push_back(p);
                index = static_cast<int>(m_properties.size());
            }
            item.properties.push_back(index);
        }
        m_items.push_back(item);
        return item.id;
    }
    // The width and height are what the item declares and may differ from those in c. The
    // configuration stays first in the list because Meta marks the first property as essential.
    std::uint32_t AddCoded(const Coded& c, int width, int height, const std::vector<QByteArray>& more = {}, int sharing = 0)
    {
        std::vector<QByteArray> properties{c.config, Ispe(width, height)};
        properties.insert(properties.end(), more.begin(), more.end());
        return Add(c.type.c_str(), c.data, properties, sharing);
    }
    // A grid of rows x columns of the given tiles, output width x height (its own data).
    std::uint32_t AddGrid(int rows, int columns, int width, int height, const std::vector<std::uint32_t>& tiles, int declaredWidth = 0,
                          int declaredHeight = 0)
    {
        // Sizes above 65535 need four-byte fields, announced by a flag of 1; 40000 still fits in
        // two bytes.
        const bool wide = width > 0xFFFF || height > 0xFFFF;
        // Rows and columns are stored less one in a byte each, so both must lie between 1 and 256.
        const QByteArray data = Be(0, 1) + Be(wide ? 1 : 0, 1) + Be(static_cast<std::uint64_t>(rows - 1), 1) +
                                Be(static_cast<std::uint64_t>(columns - 1), 1) + Be(static_cast<std::uint64_t>(width), wide ? 4 : 2) +
                                Be(static_cast<std::uint64_t>(height), wide ? 4 : 2);
        // A declared size of 0 falls back to the output size; any other value makes ispe
        // contradict the grid's own data.
        const std::uint32_t id =
            Add("grid", data, {Ispe(declaredWidth ? declaredWidth : width, declaredHeight ? declaredHeight : height)});
        Refer("dimg", id, tiles);
        return id;
    }
    // Only the pointer to the type is kept, so it must stay valid until Write; a string literal
    // does. A thumbnail or alpha plane refers to its picture, a grid to its tiles in row order.
    void Refer(const char* type, std::uint32_t from, const std::vector<std::uint32_t>& to) { m_references.push_back({type, from, to}); }
    void Hide(std::uint32_t id) { m_items[id - 1].hidden = true; }
    void SetPrimary(std::uint32_t id) { m_primary = id; }

    QByteArray Write(const char* brand = "avif") const
    {
        const QByteArray ftyp = Box("ftyp", QByteArray(brand, 4) + Be(0, 4) + QByteArray(brand, 4) + "mif1miaf");
        // The offsets in meta depend on meta's own length. A first pass with offset 0 gives that
        // length, and as offsets take four bytes whatever their value, the second pass has the
        // same one.
        const QByteArray first = Meta(0);
        // The 8 skips the header of the mdat box, so offsets point at the data itself.
        const std::uint64_t mdatStart = static_cast<std::uint64_t>(ftyp.size() + first.size()) + 8;
        QByteArray mdat;
        for (const QByteArray& d : m_data)
            mdat += d;
        return ftyp + Meta(mdatStart) + Box("mdat", mdat);
    }

private:
    struct Item {
        std::string type;
        std::uint32_t id = 0;
        int sharing = 0;
        int dataIndex = 0;
        bool hidden = false;
        std::vector<int> properties;
    };
    struct Reference {
        const char* type;
        std::uint32_t from;
        std::vector<std::uint32_t> to;
    };

    QByteArray Meta(std::uint64_t mdatStart) const
    {
        const QByteArray hdlr = FullBox("hdlr", 0, 0, Be(0, 4) + "pict" + Be(0, 12) + QByteArray(1, '\0'));
        const QByteArray pitm = FullBox("pitm", 0, 0, Be(m_primary, 2));
        std::vector<std::uint64_t> offsets;
        std::uint64_t at = mdatStart;
        // Offsets follow the order in which Write joins the data: pieces of 100 and 50 bytes from
        // 400 on start at 400 and 500.
        for (const QByteArray& d : m_data) {
            offsets.push_back(at);
            at += static_cast<std::uint64_t>(d.size());
        }
        // 0x44 says that offsets and lengths take four bytes each. Item ids and counts take two,
        // which limits a file to 65535 items.
        QByteArray iloc = Be(0x44, 1) + Be(0, 1) + Be(m_items.size(), 2);
        QByteArray infos = Be(m_items.size(), 2);
        QByteArray ipma = Be(m_items.size(), 4);
        for (const Item& item : m_items) {
            // One extent per item, located from the start of the file. Items that share data get
            // the same offset and length.
            iloc += Be(item.id, 2) + Be(0, 2) + Be(1, 2) + Be(offsets[static_cast<std::size_t>(item.dataIndex)], 4) +
                    Be(static_cast<std::uint64_t>(m_data[static_cast<std::size_t>(item.dataIndex)].size()), 4);
            infos += FullBox("infe", 2, item.hidden ? 1 : 0, Be(item.id, 2) + Be(0, 2) + QByteArray(item.type.c_str(), 4) + QByteArray(1, '\0'));
            ipma += Be(item.id, 2) + Be(item.properties.size(), 1);
            // Each entry is a 15-bit property number with the top bit for essential: properties 1
            // and 2 become 0x8001 and 0x0002.
            for (std::size_t k = 0; k < item.properties.size(); ++k)
                ipma += Be(static_cast<std::uint64_t>(item.properties[k]) | (k == 0 ? 0x8000 : 0), 2);
        }
        QByteArray refs;
        for (const Reference& r : m_references) {
            QByteArray payload = Be(r.from, 2) + Be(r.to.size(), 2);
            for (const std::uint32_t to : r.to)
                payload += Be(to, 2);
            refs += Box(r.type, payload);
        }
        QByteArray ipco;
        // The order here must stay that of m_properties, since the numbers in ipma are positions
        // in this box.
        for (const QByteArray& p : m_properties)
            ipco += p;
        // Flag 1 on ipma selects the two-byte entries written above.
        const QByteArray iprp = Box("iprp", Box("ipco", ipco) + FullBox("ipma", 0, 1, ipma));
        return FullBox("meta", 0, 0,
                       hdlr + pitm + FullBox("iloc", 0, 0, iloc) + FullBox("iinf", 0, 0, infos) +
                           (m_references.empty() ? QByteArray() : FullBox("iref", 0, 0, refs)) + iprp);
    }

    std::vector<Item> m_items;
    std::vector<QByteArray> m_data;
    std::vector<QByteArray> m_properties;
    std::vector<Reference> m_references;
    std::uint32_t m_primary = 1;
};

} // namespace QNHeifTestFiles

#endif
