/*
 * Turns the bytes of a HEIF file into lists of items, properties and references, and works out
 * from them how large the images behind an item really are. Parse walks the top-level boxes to the
 * first meta box, whose child boxes fill the member lists in whatever order they come. The lookups
 * then answer from those lists and from the kept file bytes, without changing them. CheckDecode
 * comes last: it follows references from one item, compares declared with coded sizes, and returns
 * a byte estimate. Structural refusals go through Fail, which throws, so a caller never receives a
 * half-read structure.
 */
#include "formats/HeifStructure.h"

#include "formats/CodedPictureSize.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <algorithm>
#include <set>

namespace {

// How far a coded picture may pass its declared size: encoders code whole blocks and crop.
constexpr int CodingSlack = 64;

// libheif decodes a grid's tiles on this many threads at once (the reader sets it).
constexpr int TileThreads = 4;

// Reads a big-endian number, as the box format stores them: bytes 01 02 give 0x0102, which is 258.
// The cast to uint8_t matters where char is signed, since a byte such as 0xFF would otherwise
// widen to all ones and overwrite the higher bytes. The caller makes sure the bytes exist.
std::uint64_t Big(const char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

// A cursor over one box's payload that refuses to read past it.
class Cursor {
public:
    Cursor(const char* data, std::uint64_t size) : m_data(data), m_size(size) {}
    // m_at never passes m_size, so the subtraction cannot wrap; adding bytes to m_at and comparing
    // could.
    bool Has(std::uint64_t bytes) const { return bytes <= m_size - m_at; }
    std::uint64_t Read(int bytes)
    {
        // A zero-width field is legal in iloc (base, index, offset or length size 0) and reads as
        // 0 without marking the cursor short, even at the end of the payload.
        if (bytes == 0)
            return 0;
        if (!Has(static_cast<std::uint64_t>(bytes))) {
            // The short mark stays set and the cursor jumps to the end, so later reads of one byte
            // or more fail too and give 0. Callers can therefore read a run of fields and test
            // Short once, before they use the values.
            m_short = true;
            m_at = m_size;
            return 0;
        }
        const std::uint64_t v = Big(m_data + m_at, bytes);
        m_at += static_cast<std::uint64_t>(bytes);
        return v;
    }
    std::string Type()
    {
        if (!Has(4)) {
            m_short = true;
            m_at = m_size;
            return std::string();
        }
        std::string t(m_data + m_at, 4);
        m_at += 4;
        return t;
    }
    bool Short() const { return m_short; }
    std::uint64_t At() const { return m_at; }

private:
    const char* m_data;
    std::uint64_t m_size;
    std::uint64_t m_at = 0;
    bool m_short = false;
};

// Walks the boxes of a payload: type, payload and its place.
template <class Visit>
bool ForEachBox(const char* data, std::uint64_t size, Visit&& visit)
{
    std::uint64_t at = 0;
    while (at < size) {
        if (size - at < 8)
            return false;
        std::uint64_t boxSize = Big(data + at, 4);
        const std::string type(data + at + 4, 4);
        std::uint64_t header = 8;
        // A size of 1 means the real size follows the type as a 64-bit number, making the header
        // 16 bytes; a size of 0 means the box runs to the end of the data.
        if (boxSize == 1) {
            if (size - at < 16)
                return false;
            boxSize = Big(data + at + 8, 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size - at;
        }
        // A box at least as long as its header moves the loop forward by 8 bytes or more, so it
        // ends, and keeps boxSize - header from wrapping. With 20 bytes left, a size of 20 gives a
        // 12-byte payload, while 7 or 21 is refused.
        if (boxSize < header || boxSize > size - at)
            return false;
        visit(type, data + at + header, boxSize - header, at + header);
        at += boxSize;
    }
    return true;
}

// Sums the lengths the extents declare, whether or not they lie inside the file. CheckDecode uses
// it to tell an item without data from one with some.
std::uint64_t TotalLength(const HeifStructure::Item& item)
{
    std::uint64_t total = 0;
    for (const HeifStructure::Extent& e : item.extents)
        total += e.length;
    return total;
}

} // namespace

void HeifStructure::Fail(const std::string& why) const
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "HEIF picture " + why + ": " + m_name);
}

HeifStructure HeifStructure::Parse(const QByteArray& bytes, const std::string& name)
{
    HeifStructure s;
    s.m_bytes = bytes;
    // Set before any box is read, because Fail puts the name into its message.
    s.m_name = name;
    bool meta = false;
    const bool whole = ForEachBox(bytes.constData(), static_cast<std::uint64_t>(bytes.size()),
                                  [&](const std::string& type, const char* payload, std::uint64_t size, std::uint64_t) {
                                      // Only the first meta box at the top level is read; a later
                                      // one is passed over.
                                      if (type == "meta" && !meta) {
                                          meta = true;
                                          if (size < 4)
                                              s.Fail("has a damaged meta box");
                                          // The meta box starts with four bytes of version and
                                          // flags, and its child boxes follow. The size test above
                                          // keeps size - 4 from wrapping.
                                          s.ReadMeta(payload + 4, size - 4);
                                      }
                                  });
    // A file cut short in its media data is libheif's to judge; its item structure must be whole.
    if (!meta)
        s.Fail(whole ? "has no meta box" : "has damaged boxes");
    return s;
}

void HeifStructure::ReadMeta(const char* data, std::uint64_t size)
{
    const bool whole = ForEachBox(data, size, [&](const std::string& type, const char* payload, std::uint64_t length, std::uint64_t) {
        if (type == "pitm") {
            Cursor c(payload, length);
            const int version = static_cast<int>(c.Read(1));
            c.Read(3);
            // Item ids take two bytes in version 0 of this box and four in later ones. The other
            // item boxes switch width in the same way, each at its own version.
            m_primary = static_cast<std::uint32_t>(c.Read(version == 0 ? 2 : 4));
        } else if (type == "iloc") {
            ReadItemLocations(payload, length);
        } else if (type == "iinf") {
            ReadItemInfos(payload, length);
        } else if (type == "iref") {
            ReadReferences(payload, length);
        } else if (type == "iprp") {
            ReadProperties(payload, length);
        } else if (type == "idat") {
            // Copies the payload, so offsets of items with construction method 1 count from the
            // first byte of idat's content.
            m_idat = QByteArray(payload, static_cast<qsizetype>(length));
        }
    });
    if (!whole)
        Fail("has a damaged meta box");
}

void HeifStructure::ReadItemInfos(const char* data, std::uint64_t size)
{
    Cursor c(data, size);
    const int version = static_cast<int>(c.Read(1));
    c.Read(3);
    // The count serves only for the limit here; the entries themselves are found by walking the
    // boxes that follow it.
    const std::uint64_t count = c.Read(version == 0 ? 2 : 4);
    if (count > std::uint64_t(MaxItems))
        Fail("has " + std::to_string(count) + " items, more than the " + std::to_string(MaxItems) + " read");
    if (c.Short())
        Fail("has a damaged item list");
    ForEachBox(data + c.At(), size - c.At(), [&](const std::string& type, const char* payload, std::uint64_t length, std::uint64_t) {
        if (type != "infe")
            return;
        Cursor e(payload, length);
        const int v = static_cast<int>(e.Read(1));
        e.Read(3);
        if (v < 2)
            return; // item types arrived with version 2
        const std::uint32_t id = static_cast<std::uint32_t>(e.Read(v == 2 ? 2 : 4));
        e.Read(2); // item_protection_index
        const std::string itemType = e.Type();
        if (e.Short())
            Fail("has a damaged item entry");
        // The item may exist already when iloc came before iinf, and then only its type is filled
        // in. The pointer leads into m_items and would dangle after a push_back, so it is looked
        // up afresh for each entry. Dropping const is legitimate as this method may change the
        // list.
        Item* item = const_cast<Item*>(Find(id));
        if (!item) {
            if (m_items.size() >= std::size_t(MaxItems))
                Fail("has more than " + std::to_string(MaxItems) + " items");
            m_items.push_back(Item());
            item = &m_items.back();
            item->id = id;
        }
        item->type = itemType;
    });
}

void HeifStructure::ReadItemLocations(const char* data, std::uint64_t size)
{
    Cursor c(data, size);
    const int version = static_cast<int>(c.Read(1));
    c.Read(3);
    // One byte packs two field widths in bytes: 0x48 means 4-byte offsets and 8-byte lengths.
    const int sizes = static_cast<int>(c.Read(1));
    const int offsetSize = sizes >> 4;
    const int lengthSize = sizes & 0x0F;
    const int more = static_cast<int>(c.Read(1));
    const int baseSize = more >> 4;
    // The low four bits give the width of an extent index in versions 1 and 2 only; elsewhere the
    // width stays 0 and the read of the index below consumes nothing.
    const int indexSize = (version == 1 || version == 2) ? (more & 0x0F) : 0;
    const std::uint64_t count = c.Read(version < 2 ? 2 : 4);
    if (count > std::uint64_t(MaxItems))
        Fail("has " + std::to_string(count) + " items, more than the " + std::to_string(MaxItems) + " read");
    // Stopping at a short cursor keeps a large count from adding empty items after the data has
    // run out.
    for (std::uint64_t i = 0; i < count && !c.Short(); ++i) {
        const std::uint32_t id = static_cast<std::uint32_t>(c.Read(version < 2 ? 2 : 4));
        int method = 0;
        // Other versions have no such field, so their items keep method 0, offsets into the file.
        if (version == 1 || version == 2)
            method = static_cast<int>(c.Read(2) & 0x0F);
        c.Read(2); // data_reference_index
        const std::uint64_t base = c.Read(baseSize);
        const std::uint64_t extents = c.Read(2);
        Item* item = const_cast<Item*>(Find(id));
        // An iloc box ahead of iinf creates the item without a type, which ReadItemInfos sets
        // later.
        if (!item) {
            m_items.push_back(Item());
            item = &m_items.back();
            item->id = id;
        }
        item->constructionMethod = method;
        for (std::uint64_t e = 0; e < extents && !c.Short(); ++e) {
            c.Read(indexSize);
            Extent extent;
            // Extent offsets are relative to the item's base, so the stored offset is their sum:
            // base 1000 and offset 24 give 1024.
            extent.offset = base + c.Read(offsetSize);
            extent.length = c.Read(lengthSize);
            // Extents after the 64th are still read, to keep the cursor in step with the next
            // item, but are not stored.
            if (item->extents.size() < 64)
                item->extents.push_back(extent);
        }
    }
    if (c.Short())
        Fail("has a damaged item location list");
    // The loop can add up to count items to those iinf listed, and count is capped above, so one
    // check after it bounds the list.
    if (m_items.size() > std::size_t(MaxItems))
        Fail("has more than " + std::to_string(MaxItems) + " items");
}

void HeifStructure::ReadReferences(const char* data, std::uint64_t size)
{
    Cursor c(data, size);
    const int version = static_cast<int>(c.Read(1));
    c.Read(3);
    // Must come before the walk: with fewer than four bytes, size - 4 would wrap to a huge length.
    if (c.Short())
        Fail("has a damaged reference list");
    const int idBytes = version == 0 ? 2 : 4;
    std::size_t total = 0;
    ForEachBox(data + 4, size - 4, [&](const std::string& type, const char* payload, std::uint64_t length, std::uint64_t) {
        Cursor r(payload, length);
        Reference ref;
        ref.type = type;
        ref.from = static_cast<std::uint32_t>(r.Read(idBytes));
        const std::uint64_t count = r.Read(2);
        // Each reference counts as one plus its targets, so references without targets use up the
        // limit too; a grid of 48 tiles adds 49. The check comes before the targets are read, so
        // an excessive count is refused before the list grows.
        total += static_cast<std::size_t>(count) + 1;
        if (total > std::size_t(MaxReferences) || m_references.size() >= std::size_t(MaxReferences))
            Fail("has more than " + std::to_string(MaxReferences) + " item references");
        for (std::uint64_t i = 0; i < count && !r.Short(); ++i)
            ref.to.push_back(static_cast<std::uint32_t>(r.Read(idBytes)));
        if (r.Short())
            Fail("has a damaged item reference");
        m_references.push_back(std::move(ref));
    });
}

void HeifStructure::ReadProperties(const char* data, std::uint64_t size)
{
    ForEachBox(data, size, [&](const std::string& type, const char* payload, std::uint64_t length, std::uint64_t) {
        if (type == "ipco") {
            ForEachBox(payload, length, [&](const std::string& t, const char* p, std::uint64_t l, std::uint64_t) {
                if (m_properties.size() >= std::size_t(MaxReferences))
                    Fail("has more than " + std::to_string(MaxReferences) + " item properties");
                // The order within ipco is the numbering: the first box here is property 1 in the
                // associations.
                m_properties.push_back(Property{t, QByteArray(p, static_cast<qsizetype>(l))});
            });
        } else if (type == "ipma") {
            Cursor c(payload, length);
            const int version = static_cast<int>(c.Read(1));
            const std::uint64_t flags = c.Read(3);
            const std::uint64_t count = c.Read(4);
            if (count > std::uint64_t(MaxItems))
                Fail("has " + std::to_string(count) + " property associations, more than the " + std::to_string(MaxItems) +
                     " read");
            for (std::uint64_t i = 0; i < count && !c.Short(); ++i) {
                const std::uint32_t id = static_cast<std::uint32_t>(c.Read(version < 1 ? 2 : 4));
                const std::uint64_t associations = c.Read(1);
                // Null for an id that neither iinf nor iloc has named by this point; its
                // associations are then read past without being stored.
                Item* item = const_cast<Item*>(Find(id));
                for (std::uint64_t a = 0; a < associations && !c.Short(); ++a) {
                    const std::uint64_t v = c.Read((flags & 1) ? 2 : 1);
                    // The top bit marks a property as essential and is masked off: 0x85 in one
                    // byte, or 0x8005 in two, is property 5. Flag bit 0 chooses the width for the
                    // whole box.
                    const int index = static_cast<int>(v & ((flags & 1) ? 0x7FFF : 0x7F));
                    // Index 0 stands for no property and is dropped, so every stored index is at
                    // least 1 and can be lowered by one for the list. The upper end is left to
                    // those who use the index, since ipco may come after ipma.
                    if (item && index > 0)
                        item->properties.push_back(index);
                }
            }
            if (c.Short())
                Fail("has a damaged property association");
        }
    });
}

// Gives null for an unknown id. Both places that add items search here first, so ids are unique in
// the list. The pointer belongs to this structure and lasts only as long as m_items is unchanged.
const HeifStructure::Item* HeifStructure::Find(std::uint32_t id) const
{
    for (const Item& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Gives the first property of that type in the item's own order, or null. Indexes past the end of
// the property list are skipped.
const HeifStructure::Property* HeifStructure::PropertyOf(const Item& item, const char* type) const
{
    for (const int index : item.properties)
        if (index <= static_cast<int>(m_properties.size()) && m_properties[static_cast<std::size_t>(index - 1)].type == type)
            return &m_properties[static_cast<std::size_t>(index - 1)];
    return nullptr;
}

std::vector<const HeifStructure::Property*> HeifStructure::PropertiesOf(const Item& item) const
{
    std::vector<const Property*> properties;
    for (const int index : item.properties)
        if (index >= 1 && index <= static_cast<int>(m_properties.size()))
            properties.push_back(&m_properties[static_cast<std::size_t>(index - 1)]);
    return properties;
}

HeifStructure::CodedSize HeifStructure::DeclaredSize(const Item& item) const
{
    CodedSize s;
    const Property* ispe = PropertyOf(item, "ispe");
    // The payload is four bytes of version and flags, then width and height of four bytes each,
    // hence 12.
    if (ispe && ispe->payload.size() >= 12) {
        const std::uint64_t w = Big(ispe->payload.constData() + 4, 4);
        const std::uint64_t h = Big(ispe->payload.constData() + 8, 4);
        // Values above the int range are clamped, since a plain cast could turn them negative and
        // make a huge size look like a missing one.
        s.width = static_cast<int>(std::min<std::uint64_t>(w, 0x7FFFFFFF));
        s.height = static_cast<int>(std::min<std::uint64_t>(h, 0x7FFFFFFF));
    }
    return s;
}

QByteArray HeifStructure::Data(const Item& item, std::uint64_t limit) const
{
    // The construction method decides what the extent offsets count from; methods above 1 give no
    // data.
    const QByteArray& from = item.constructionMethod == 1 ? m_idat : m_bytes;
    if (item.constructionMethod > 1)
        return QByteArray();
    const std::uint64_t size = static_cast<std::uint64_t>(from.size());
    std::uint64_t total = 0;
    // A first pass checks every extent and the total, so nothing is allocated or copied for an
    // item that is refused. Extents may overlap, so their sum can exceed the file size; limit
    // bounds it.
    for (const Extent& e : item.extents) {
        // A length of 0 is taken as libheif 1.15 takes it: no bytes.
        const std::uint64_t length = e.length;
        // Compared by subtraction because offset plus length could wrap. With 100 bytes, offset 90
        // and length 20 fail, as only 10 remain.
        if (e.offset > size || length > size - e.offset)
            return QByteArray();
        total += length;
        if (total > limit)
            return QByteArray();
    }
    QByteArray out;
    out.reserve(static_cast<qsizetype>(total));
    for (const Extent& e : item.extents) {
        const std::uint64_t length = e.length;
        out.append(from.constData() + e.offset, static_cast<qsizetype>(length));
    }
    return out;
}

// Searches the references backwards, from target to source. A source that names id in two
// references of this type appears twice.
std::vector<std::uint32_t> HeifStructure::ReferringTo(std::uint32_t id, const char* type) const
{
    std::vector<std::uint32_t> out;
    for (const Reference& r : m_references)
        if (r.type == type && std::find(r.to.begin(), r.to.end(), id) != r.to.end())
            out.push_back(r.from);
    return out;
}

// Only the first reference of this type from the item counts; its targets keep their stored order.
std::vector<std::uint32_t> HeifStructure::ReferencedBy(std::uint32_t id, const char* type) const
{
    for (const Reference& r : m_references)
        if (r.type == type && r.from == id)
            return r.to;
    return {};
}

std::string HeifStructure::AuxiliaryType(const Item& item) const
{
    const Property* auxC = PropertyOf(item, "auxC");
    if (!auxC || auxC->payload.size() <= 4)
        return std::string();
    // After four bytes of version and flags comes text ended by a zero byte; what follows that
    // byte is left out, and text without one is taken whole.
    const QByteArray text = auxC->payload.mid(4);
    const int end = static_cast<int>(text.indexOf('\0'));
    return (end < 0 ? text : text.left(end)).toStdString();
}

// Gathers the size from every place the item's type can state it, and merges them through Widen.
// An item with one extent outside its source leaves bytes null, so only its configuration property
// can give a size.
HeifStructure::CodedSize HeifStructure::CodedSizeOf(const Item& item) const
{
    CodedPictureSize::Size size;
    // One extent (the usual case) is read where it lies; several are joined as libheif does.
    QByteArray joined;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    const QByteArray& from = item.constructionMethod == 1 ? m_idat : m_bytes;
    if (item.extents.size() == 1 && item.constructionMethod <= 1) {
        const Extent& e = item.extents.front();
        const std::uint64_t all = static_cast<std::uint64_t>(from.size());
        const std::uint64_t l = e.length;
        if (e.offset <= all && l <= all - e.offset) {
            bytes = reinterpret_cast<const std::uint8_t*>(from.constData()) + e.offset;
            length = static_cast<std::size_t>(l);
        }
    } else {
        // Also reached by items with no extents or a method above 1, for which Data returns an
        // empty array. The limit is 64 MiB for the joined data.
        joined = Data(item, std::uint64_t(64) * 1024 * 1024);
        bytes = reinterpret_cast<const std::uint8_t*>(joined.constData());
        length = static_cast<std::size_t>(joined.size());
    }
    // Every parameter set counts: the decoder takes the one the data activates.
    if (item.type == "av01") {
        for (const int index : item.properties) {
            if (index > static_cast<int>(m_properties.size()))
                continue;
            const Property& p = m_properties[static_cast<std::size_t>(index - 1)];
            // The first four bytes of av1C are fixed configuration fields; the sequence header, if
            // there is one, comes after them.
            if (p.type == "av1C" && p.payload.size() > 4) {
                const CodedPictureSize::Size s = CodedPictureSize::OfAv1(
                    reinterpret_cast<const std::uint8_t*>(p.payload.constData()) + 4, static_cast<std::size_t>(p.payload.size() - 4));
                size.Widen(s.width, s.height);
            }
        }
        if (bytes) {
            const CodedPictureSize::Size s = CodedPictureSize::OfAv1(bytes, length);
            size.Widen(s.width, s.height);
        }
    } else if (item.type == "hvc1") {
        // Each unit of HEVC data is preceded by its length, and the low two bits of byte 21 of
        // hvcC hold that field's width less one: 3 means four bytes. The properties must therefore
        // be read before the data.
        int lengthBytes = 4;
        for (const int index : item.properties) {
            if (index > static_cast<int>(m_properties.size()))
                continue;
            const Property& p = m_properties[static_cast<std::size_t>(index - 1)];
            if (p.type == "hvcC") {
                const auto* config = reinterpret_cast<const std::uint8_t*>(p.payload.constData());
                const CodedPictureSize::Size s = CodedPictureSize::OfHevcConfig(config, static_cast<std::size_t>(p.payload.size()));
                size.Widen(s.width, s.height);
                if (p.payload.size() > 21)
                    lengthBytes = (config[21] & 3) + 1;
            }
        }
        if (bytes) {
            const CodedPictureSize::Size s = CodedPictureSize::OfHevcData(bytes, length, lengthBytes);
            size.Widen(s.width, s.height);
        }
    } else if (item.type == "jpeg" && bytes) {
        const CodedPictureSize::Size s = CodedPictureSize::OfJpeg(bytes, length);
        size.Widen(s.width, s.height);
    } else if ((item.type == "grid" || item.type == "iovl") && bytes) {
        // The canvas libheif allocates comes from the derived image's own data.
        const std::size_t at = item.type == "grid" ? 4 : 10;
        // The canvas size follows version, flags, rows and columns in a grid (4 bytes), or
        // version, flags and four 16-bit fill values in an overlay (10 bytes). Bit 0 of the flags
        // widens its fields from two bytes to four.
        const bool wide = length >= 2 && (bytes[1] & 1) != 0;
        const std::size_t field = wide ? 4 : 2;
        // A grid with narrow fields needs 4 + 2 * 2 = 8 bytes, one with wide fields 12; shorter
        // data leaves the size at 0 x 0.
        if (length >= at + 2 * field) {
            const std::uint64_t w = Big(reinterpret_cast<const char*>(bytes) + at, static_cast<int>(field));
            const std::uint64_t h = Big(reinterpret_cast<const char*>(bytes) + at + field, static_cast<int>(field));
            size.Widen(static_cast<int>(std::min<std::uint64_t>(w, 0x7FFFFFFF)), static_cast<int>(std::min<std::uint64_t>(h, 0x7FFFFFFF)));
        }
    }
    return CodedSize{size.width, size.height};
}

// Walks the items with a stack of its own rather than recursion. The result is the largest coded
// image's planes times the tiles decoded at once: a grid of 48 tiles of 512 x 512 gives 512 * 512
// * 6 * 4 = 6291456 bytes.
std::int64_t HeifStructure::CheckDecode(std::uint32_t id, const std::string& name) const
{
    std::set<std::uint32_t> seen;
    std::int64_t largest = 0;
    std::size_t tiles = 1;
    std::int64_t codedPixels = 0;
    std::vector<std::pair<std::uint32_t, int>> pending{{id, 0}};
    while (!pending.empty()) {
        // Copied out by value, because pop_back destroys the entry.
        const auto [current, depth] = pending.back();
        pending.pop_back();
        // Each item is handled once, which ends reference cycles and keeps a tile that is named
        // repeatedly from being counted again in codedPixels.
        if (!seen.insert(current).second)
            continue;
        const Item* item = Find(current);
        if (!item)
            continue; // libheif refuses a reference to a missing item itself
        const std::string what = "item " + std::to_string(current);
        const CodedSize declared = DeclaredSize(*item);
        if (declared.width > 0 && declared.height > 0)
            ImagingLimits::CheckHeaderSize(declared.width, declared.height, name);
        const bool derived = item->type == "grid" || item->type == "iden" || item->type == "iovl";
        const bool coded = item->type == "av01" || item->type == "hvc1" || item->type == "jpeg";
        if (derived) {
            // The starting item has depth 0, so derived images at depths 0 to 3 pass and one at
            // depth 4 is refused.
            if (depth >= 4)
                Fail("nests derived images too deep in " + what);
            const std::vector<std::uint32_t> parts = ReferencedBy(current, "dimg");
            // Takes the largest part count of the derived images met, repeated parts included; the
            // initial 1 stands for a picture without tiles.
            tiles = std::max(tiles, parts.size());
            for (const std::uint32_t part : parts)
                pending.emplace_back(part, depth + 1);
        }
        // An iden item has no canvas data of its own, so only its declared size and its parts are
        // checked.
        if (coded || item->type == "grid" || item->type == "iovl") {
            // libheif hands empty coded data to its decoders, which leak on it.
            if (coded && TotalLength(*item) == 0)
                Fail("has no coded data in " + what);
            const CodedSize size = CodedSizeOf(*item);
            if (size.width <= 0 || size.height <= 0) {
                // Without a readable size there is nothing to compare. That is refused for AV1 and
                // HEVC, while jpeg, grid and iovl items pass on to libheif.
                if (item->type == "av01" || item->type == "hvc1")
                    Fail("has no readable sequence header in " + what);
            } else {
                // A coded size needs a declared one beside it, and may exceed it by at most
                // CodingSlack on each side: a declared width of 1000 allows 1064 but not 1065. A
                // coded size below the declared one passes.
                if (declared.width <= 0 || declared.height <= 0 || size.width > declared.width + CodingSlack ||
                    size.height > declared.height + CodingSlack)
                    Fail("declares " + std::to_string(declared.width) + " x " + std::to_string(declared.height) +
                         " pixels for " + what + " but codes " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
                ImagingLimits::CheckHeaderSize(size.width, size.height, name);
                if (coded) {
                    // Widened before multiplying, as the product of two ints could overflow.
                    const std::int64_t pixels = std::int64_t(size.width) * size.height;
                    // Three planes of up to two bytes a sample.
                    largest = std::max(largest, pixels * 6);
                    codedPixels += pixels;
                    // The sum covers all coded items reached, alpha planes included, and may
                    // exceed the pixel limit of one picture by a quarter. Grids add nothing,
                    // because their canvas is not coded data.
                    if (codedPixels > ImagingLimits::MaxPixels + ImagingLimits::MaxPixels / 4)
                        Fail("codes more pixels in its tiles than a picture may have (" + what + ")");
                }
            }
        }
        // Its alpha plane is decoded with it.
        if (depth <= 1)
            for (const std::uint32_t aux : ReferringTo(current, "auxl")) {
                // Auxiliary images are followed from the starting item and its direct parts only.
                // Those whose type does not contain "alpha", such as depth maps, are left out of
                // the check.
                const Item* a = Find(aux);
                if (a && AuxiliaryType(*a).find("alpha") != std::string::npos)
                    pending.emplace_back(aux, depth + 1);
            }
    }
    // No more than TileThreads tiles are in work at once, so a larger grid does not raise the
    // estimate further.
    return largest * static_cast<std::int64_t>(std::min<std::size_t>(tiles, TileThreads));
}
