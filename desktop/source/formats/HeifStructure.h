#ifndef QN_FORMATS_HEIFSTRUCTURE_H
#define QN_FORMATS_HEIFSTRUCTURE_H

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

// The item structure of a HEIF/AVIF file, read from its boxes before libheif sees the file:
// items, their data extents, references and properties. libheif 1.15 trusts a file's counts
// (a grid of thousands of tiles takes it a minute to parse, without a way to stop it) and the
// declared size of each image (it decodes whatever the coded data says), so the reader checks
// both here first.
class HeifStructure {
public:
    // More items or references than this are refused before libheif parses the file: a picture
    // at the program's size limit in 512 x 512 tiles has about a thousand.
    static constexpr int MaxItems = 2500;
    static constexpr int MaxReferences = 5000;

    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    struct Item {
        std::uint32_t id = 0;
        std::string type;          // "av01", "hvc1", "grid", "iden", "iovl", "Exif", ...
        int constructionMethod = 0; // 0: in the file, 1: in the meta box's idat
        std::vector<Extent> extents;
        std::vector<int> properties; // 1-based indexes into the property list
    };
    struct Property {
        std::string type;
        QByteArray payload; // the box without its header
    };
    struct Reference {
        std::string type; // "dimg", "thmb", "auxl", "cdsc", ...
        std::uint32_t from = 0;
        std::vector<std::uint32_t> to;
    };
    // The size a coded image says it has (its codec's own header) beside its declared one.
    struct CodedSize {
        int width = 0;
        int height = 0;
    };

    // Throws QNImagingException LoadFailed naming the source with the reason the structure is
    // refused (damaged boxes, too many items or references).
    static HeifStructure Parse(const QByteArray& bytes, const std::string& name);

    const Item* Find(std::uint32_t id) const;
    const Property* PropertyOf(const Item& item, const char* type) const;
    // The item's properties in the order it lists them (its transformations apply in it).
    std::vector<const Property*> PropertiesOf(const Item& item) const;
    std::uint32_t Primary() const { return m_primary; }
    // The declared size (ispe); 0 x 0 without one.
    CodedSize DeclaredSize(const Item& item) const;
    // The item's data, its extents joined; empty when it lies outside the file or is larger
    // than limit.
    QByteArray Data(const Item& item, std::uint64_t limit) const;
    // Items that refer to this one by the given reference type (an alpha plane's "auxl").
    std::vector<std::uint32_t> ReferringTo(std::uint32_t id, const char* type) const;
    // Items this one refers to by the given type (a grid's tiles by "dimg").
    std::vector<std::uint32_t> ReferencedBy(std::uint32_t id, const char* type) const;
    // The auxiliary type of an auxiliary item ("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha").
    std::string AuxiliaryType(const Item& item) const;

    // Checks every coded image that decoding this item draws on (a grid's tiles, derived
    // images, its alpha plane): its codec's own size must fit its declared size, which must fit
    // the program's limit. Throws QNImagingException naming the source and the item. Returns
    // the bytes the decoder holds for the largest coded image (its planes).
    std::int64_t CheckDecode(std::uint32_t id, const std::string& name) const;
    // The size an item's own data gives: an av01, hvc1 or jpeg item's codec headers (its
    // configuration and data), a grid's or overlay's canvas; 0 x 0 when they say none.
    CodedSize CodedSizeOf(const Item& item) const;

private:
    void ReadMeta(const char* data, std::uint64_t size);
    void ReadItemLocations(const char* data, std::uint64_t size);
    void ReadItemInfos(const char* data, std::uint64_t size);
    void ReadReferences(const char* data, std::uint64_t size);
    void ReadProperties(const char* data, std::uint64_t size);
    [[noreturn]] void Fail(const std::string& why) const;

    QByteArray m_bytes;
    std::uint32_t m_primary = 0;
    std::vector<Item> m_items;
    std::vector<Property> m_properties;
    std::vector<Reference> m_references;
    QByteArray m_idat;
    std::string m_name;
};

#endif
