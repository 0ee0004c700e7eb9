#ifndef QN_FILECOMMENTS_XMPPACKETFILTER_H
#define QN_FILECOMMENTS_XMPPACKETFILTER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What an XMP packet costs the XMP toolkit to parse, and the parts of it that the catalogue
// has no field for, found by one pass over its markup before the toolkit sees it.
//
// The toolkit looks up every property among its siblings while it builds its tree, so a
// node of many properties (or a packet of many namespaces) takes time that grows with their
// square: 40,000 properties in one description took 56 seconds. Its time and memory grow
// with the items otherwise. The document's ancestors and its history (photoshop:
// DocumentAncestors, xmpMM:History) are the usual bulk of real packets, often most of them,
// and nothing here reads them: they are left out before the parse, and a write puts them
// back as they were, unparsed (Unread).
class XmpPacketFilter {
public:
    // Beyond these the packet is not parsed. Within them one parse takes at most about
    // 0.15 s here (2,000 properties of one node 0.04 s, each of its own namespace 0.16 s;
    // 50,000 items 0.15 s): the toolkit parses one packet at a time for the whole process,
    // so that the workers of an import can wait for each other's, and a worker's clock and
    // Cancel must keep their meaning all the same.
    static constexpr std::int64_t MostNodeProperties = 2000;
    static constexpr std::int64_t MostItems = 50000;

    struct Scan {
        // Byte ranges of the properties left out, in packet order; for each, which of the
        // left-out properties it is and the prefixes in scope where it starts.
        std::vector<std::pair<std::size_t, std::size_t>> dropped;
        std::vector<int> droppedProperty;
        std::vector<std::vector<std::pair<std::string, std::string>>> droppedBindings;
        // Elements and attributes outside the dropped ranges: the nodes the toolkit makes.
        std::int64_t items = 0;
        // The most properties of one node outside them (fields of a structure, top-level
        // properties of one namespace, namespaces of the packet).
        std::int64_t widest = 0;
        // The markup characters ('<') and bytes outside them.
        std::int64_t markup = 0;
        std::int64_t bytes = 0;
        // False when the markup could not be followed (the toolkit refuses such a packet
        // early): then nothing is dropped, and items counts all its markup.
        bool followed = true;
    };

    // dropUnread false counts the whole packet (one that the library parses as it is).
    static Scan Read(const char* data, std::size_t size, bool dropUnread = true);
    static Scan Read(const std::string& packet, bool dropUnread = true)
    {
        return Read(packet.data(), packet.size(), dropUnread);
    }

    // The packet without its dropped ranges.
    static std::string Kept(const std::string& packet, const Scan& scan);
    // The dropped ranges turned to blanks in place (the packet keeps its length, for a file
    // whose structure gives it).
    static void Blank(char* data, std::size_t size, const Scan& scan);

    // A property left out, as the packet held it: it goes back into what a write makes of
    // the parsed values, byte for byte and unparsed.
    struct Unread {
        std::string ns;   // the property's namespace
        std::string name; // its local name
        std::string markup;
        // The prefixes in scope where it stood, each with its namespace.
        std::vector<std::pair<std::string, std::string>> bindings;
    };
    static std::vector<Unread> UnreadOf(const char* data, std::size_t size, const Scan& scan);
    static std::vector<Unread> UnreadOf(const std::string& packet, const Scan& scan)
    {
        return UnreadOf(packet.data(), packet.size(), scan);
    }
    // The packet (a serialised one, or empty for none) with the properties put back, in a
    // description of their own that binds the prefixes they were written with.
    static std::string WithUnread(const std::string& packet, const std::vector<Unread>& unread);
    // The same of some of them, in that order, taken where they are.
    static std::string WithUnread(const std::string& packet, const std::vector<const Unread*>& unread);
    static std::int64_t Bytes(const std::vector<Unread>& unread);
    // Adds the property unless the list holds one of its name (the first stays its own).
    static void AddUnread(std::vector<Unread>& into, Unread property);

    // Why the packet is too costly to parse, or empty when it is not.
    static std::string Refusal(const Scan& scan);
    // What parsing what is kept holds: the text, its decoded copy, the toolkit's tree and the
    // library's list of values (about 500 bytes for each markup character).
    static std::int64_t HeldBytes(const Scan& scan);
};

#endif
