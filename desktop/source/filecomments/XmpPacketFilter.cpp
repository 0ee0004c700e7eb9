/*
 * Scans XMP markup in one forward pass, without building a tree, to count what a parse would cost
 * and to find the byte ranges of the properties in DroppedProperties. Read runs a Scanner, and the
 * Scan it returns drives the rest: Kept and Blank take the ranges out, UnreadOf copies them with
 * their prefixes, WithUnread writes such copies back into a packet, and Refusal and HeldBytes
 * judge the counts. The ranges are offsets into the scanned bytes, so they fit that same data
 * alone, and UnreadOf has to run before Blank overwrites it.
 */
#include "filecomments/XmpPacketFilter.h"

#include "filecomments/MetadataPackets.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

constexpr std::string_view RdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The top-level properties left out: (namespace, name).
constexpr std::pair<std::string_view, std::string_view> DroppedProperties[] = {
    {"http://ns.adobe.com/photoshop/1.0/", "DocumentAncestors"},
    {"http://ns.adobe.com/xap/1.0/mm/", "History"},
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One pass over the markup: elements with their namespaces in scope, attributes, comments,
// processing instructions and character data sections.
class Scanner {
public:
    // The names, prefixes and namespaces held while scanning are views into data, so the buffer
    // must stay in place and unchanged until Run returns.
    Scanner(const char* data, std::size_t size, bool drop) : m_data(data), m_size(size), m_drop(drop) {}

    XmpPacketFilter::Scan Run()
    {
        std::size_t at = 0;
        while (at < m_size) {
            const char* lt = static_cast<const char*>(std::memchr(m_data + at, '<', m_size - at));
            if (!lt)
                break;
            at = std::size_t(lt - m_data);
            if (!m_dropping)
                ++m_scan.markup;
            const std::size_t next = Markup(at);
            // Zero can stand for failure because a step that succeeds returns an offset past the
            // '<' it began at, which is at least 1.
            if (next == 0)
                return Unfollowed();
            at = next;
        }
        // An element still open at the end: the toolkit refuses the packet before it builds
        // its tree; what was counted stands, but an open dropped range is kept.
        m_scan.widest = std::max<std::int64_t>(m_scan.widest, std::int64_t(m_topCounts.size()));
        // A packet of 1,000 bytes with one dropped range from 200 to 500 leaves 700 bytes.
        std::int64_t droppedBytes = 0;
        for (const auto& range : m_scan.dropped)
            droppedBytes += std::int64_t(range.second - range.first);
        m_scan.bytes = std::int64_t(m_size) - droppedBytes;
        return m_scan;
    }

private:
    struct Frame {
        // The name with its prefix, as written, so that EndTag can compare it with the closing tag
        // character for character.
        std::string_view name;
        std::size_t start = 0;
        std::size_t bindings = 0; // m_pushed's size before the element's own
        // Child elements other than rdf:li, plus the element's own attributes. Properties of a top
        // description are counted in m_topCounts instead.
        std::int64_t children = 0;
        bool rdf = false;         // the rdf:RDF element
        bool top = false;         // a description right under rdf:RDF
        bool dropped = false;     // the element that starts a dropped range
    };

    // Past the markup at at (0 when it cannot be followed).
    std::size_t Markup(std::size_t at)
    {
        const std::string_view rest(m_data + at, m_size - at);
        // Comments and character data sections also begin with "<!", so both must be tested before
        // the document type below, or they would end the scan.
        if (rest.compare(0, 4, "<!--") == 0)
            return Past(at + 4, "-->");
        if (rest.compare(0, 9, "<![CDATA[") == 0)
            return Past(at + 9, "]]>");
        if (rest.compare(0, 2, "<?") == 0)
            return Past(at + 2, "?>");
        if (rest.compare(0, 2, "<!") == 0) {
            // A document type may declare entities: what they expand to is not seen here.
            m_doctype = true;
            return 0;
        }
        if (rest.compare(0, 2, "</") == 0)
            return EndTag(at);
        return StartTag(at);
    }

    // Searches from behind the opening mark and returns the offset after the closing one. For
    // "<!--a-->" at 0, from is 4, the end is found 1 further on and is 3 long, which gives 8.
    // Without a closing mark the result is 0.
    std::size_t Past(std::size_t from, std::string_view end) const
    {
        const std::string_view rest(m_data + from, m_size - from);
        const std::size_t found = rest.find(end);
        return found == std::string_view::npos ? 0 : from + found + end.size();
    }

    // Returns at itself when no name character stands there, which StartTag takes as a missing
    // name, and m_size when the data ends inside the name.
    std::size_t NameEnd(std::size_t at) const
    {
        while (at < m_size && !IsSpace(m_data[at]) && m_data[at] != '>' && m_data[at] != '/' && m_data[at] != '=')
            ++at;
        return at;
    }

    std::size_t SkipSpace(std::size_t at) const
    {
        while (at < m_size && IsSpace(m_data[at]))
            ++at;
        return at;
    }

    // An attribute without a prefix has no namespace, while an element without one takes the
    // default namespace, bound under the empty prefix. An unbound prefix gives an empty view too;
    // its list can exist and be empty, since Unbind leaves emptied lists in the map.
    std::string_view Resolve(std::string_view qualified, bool attribute) const
    {
        const std::size_t colon = qualified.find(':');
        if (colon == std::string_view::npos && attribute)
            return std::string_view();
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
        const auto it = m_bindings.find(prefix);
        return it == m_bindings.end() || it->second.empty() ? std::string_view() : it->second.back();
    }

    static std::string_view Local(std::string_view qualified)
    {
        const std::size_t colon = qualified.find(':');
        return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }

    // Reads the whole tag before it resolves any name, because a namespace declared late in a tag
    // also applies to the tag's own name and to its earlier attributes. Returns the offset past
    // the '>', or 0 for a tag that is cut off or malformed.
    std::size_t StartTag(std::size_t at)
    {
        const std::size_t nameEnd = NameEnd(at + 1);
        if (nameEnd == at + 1)
            return 0;
        Frame frame;
        frame.name = std::string_view(m_data + at + 1, nameEnd - at - 1);
        frame.start = at;
        // Taken before this tag's declarations are pushed, so that Unbind can return to exactly
        // the scope outside the element.
        frame.bindings = m_pushed.size();
        m_attributes.clear();
        std::size_t p = nameEnd;
        bool empty = false;
        for (;;) {
            p = SkipSpace(p);
            if (p >= m_size)
                return 0;
            if (m_data[p] == '>') {
                ++p;
                break;
            }
            if (m_data[p] == '/') {
                if (p + 1 >= m_size || m_data[p + 1] != '>')
                    return 0;
                p += 2;
                empty = true;
                break;
            }
            const std::size_t attributeEnd = NameEnd(p);
            if (attributeEnd == p)
                return 0;
            const std::string_view attribute(m_data + p, attributeEnd - p);
            p = SkipSpace(attributeEnd);
            if (p >= m_size || m_data[p] != '=')
                return 0;
            p = SkipSpace(p + 1);
            if (p >= m_size || (m_data[p] != '"' && m_data[p] != '\''))
                return 0;
            // The value ends at the same kind of quote that opened it, so a '>' or the other quote
            // inside it does not end the tag.
            const char* close = static_cast<const char*>(std::memchr(m_data + p + 1, m_data[p], m_size - p - 1));
            if (!close)
                return 0;
            const std::string_view value(m_data + p + 1, std::size_t(close - m_data) - p - 1);
            p = std::size_t(close - m_data) + 1;
            // Declarations go to the bindings and not to m_attributes, so they count neither as
            // items nor as properties. "xmlns:dc" gives the prefix "dc", and plain "xmlns" gives
            // the empty prefix.
            if (attribute == "xmlns" || attribute.compare(0, 6, "xmlns:") == 0) {
                const std::string_view prefix = attribute.size() > 6 ? attribute.substr(6) : std::string_view();
                m_bindings[prefix].push_back(value);
                m_pushed.push_back(prefix);
            } else {
                m_attributes.push_back(attribute);
            }
        }
        // Points into m_stack, so it is good only until the push_back further down.
        Frame* parent = m_stack.empty() ? nullptr : &m_stack.back();
        const std::string_view ns = Resolve(frame.name, false);
        const bool inRdf = ns == RdfNamespace;
        frame.rdf = inRdf && Local(frame.name) == "RDF";
        // Any element right under rdf:RDF qualifies; its own name is not checked.
        frame.top = parent && parent->rdf;
        const bool topProperty = parent && parent->top;
        // The match is on the resolved namespace, so the packet may use any prefix. Only child
        // elements of a top description are compared: the same name deeper down or written as an
        // attribute stays in the packet.
        if (m_drop && !m_dropping && topProperty)
            for (std::size_t i = 0; i < std::size(DroppedProperties); ++i)
                if (ns == DroppedProperties[i].first && Local(frame.name) == DroppedProperties[i].second) {
                    frame.dropped = true;
                    m_dropping = true;
                    m_scan.droppedProperty.push_back(int(i));
                    // This tag's own declarations are already bound here, so they are part of the
                    // list.
                    m_scan.droppedBindings.push_back(InScope());
                }
        if (m_dropping && !frame.dropped) {
            // Inside a dropped property: followed for its end only.
        } else if (!m_dropping) {
            // The element is one item and each attribute another: an rdf:li with an xml:lang adds
            // 2.
            m_scan.items += 1 + std::int64_t(m_attributes.size());
            // Top-level properties are summed by namespace over the whole packet: two descriptions
            // with 1,200 properties each in one namespace reach 2,400. Entries of an array
            // (rdf:li) do not widen their parent, so a long array shows in the items alone.
            if (topProperty)
                Widen(++m_topCounts[ns]);
            else if (parent && !(inRdf && Local(frame.name) == "li"))
                Widen(++parent->children);
            if (frame.top) {
                // Its attributes (other than the syntax's own) are top-level properties.
                for (const std::string_view attribute : m_attributes) {
                    const std::string_view attributeNs = Resolve(attribute, true);
                    if (attributeNs != RdfNamespace && attribute.compare(0, 4, "xml:") != 0)
                        Widen(++m_topCounts[attributeNs]);
                }
            } else {
                // Must come before the frame is copied onto the stack, as child elements go on
                // adding to that copy.
                frame.children += std::int64_t(m_attributes.size());
                Widen(frame.children);
            }
        }
        // A self-closing element never goes on the stack and gets no EndTag, so its range and its
        // bindings are closed here.
        if (empty) {
            if (frame.dropped) {
                m_scan.dropped.emplace_back(frame.start, p);
                m_dropping = false;
            }
            Unbind(frame.bindings);
            return p;
        }
        m_stack.push_back(frame);
        return p;
    }

    // The tag has to close the innermost open element. Only the frame that started a dropped range
    // ends it, so closing tags nested inside leave m_dropping on. The range runs from the '<' of
    // the start tag to one past the '>' here.
    std::size_t EndTag(std::size_t at)
    {
        const std::size_t nameEnd = NameEnd(at + 2);
        const std::string_view name(m_data + at + 2, nameEnd - at - 2);
        const std::size_t close = SkipSpace(nameEnd);
        if (m_stack.empty() || name != m_stack.back().name || close >= m_size || m_data[close] != '>')
            return 0; // the toolkit's parser stops here too
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        if (frame.dropped) {
            m_scan.dropped.emplace_back(frame.start, close + 1);
            m_dropping = false;
        }
        Unbind(frame.bindings);
        return close + 1;
    }

    // Every prefix bound here, with its innermost namespace.
    std::vector<std::pair<std::string, std::string>> InScope() const
    {
        // Copied into strings, as the result outlives the scanned data, and sorted, as the map has
        // no fixed order and the same scope should give the same list.
        std::vector<std::pair<std::string, std::string>> bound;
        for (const auto& binding : m_bindings)
            if (!binding.second.empty())
                bound.emplace_back(std::string(binding.first), std::string(binding.second.back()));
        std::sort(bound.begin(), bound.end());
        return bound;
    }

    // Takes back the newest declarations first, so a prefix that was bound again inside the
    // element returns to its outer namespace.
    void Unbind(std::size_t to)
    {
        while (m_pushed.size() > to) {
            m_bindings[m_pushed.back()].pop_back();
            m_pushed.pop_back();
        }
    }

    void Widen(std::int64_t count) { m_scan.widest = std::max(m_scan.widest, count); }

    // Markup that cannot be followed: nothing is dropped and every markup character counts
    // as an item; a document type, which expat reads whole, counts as one node of them all.
    XmpPacketFilter::Scan Unfollowed()
    {
        // Starts from a fresh Scan, so ranges found before the failure are discarded. With a
        // document type the width is the full markup count, so Refusal already turns the packet
        // down at 2,001 markup characters instead of 50,001.
        XmpPacketFilter::Scan scan;
        scan.followed = false;
        scan.markup = MetadataPackets::MarkupIn(m_data, m_size);
        scan.items = scan.markup;
        scan.bytes = std::int64_t(m_size);
        scan.widest = m_doctype ? scan.markup : std::max<std::int64_t>(m_scan.widest, std::int64_t(m_topCounts.size()));
        return scan;
    }

    const char* m_data;
    std::size_t m_size;
    bool m_drop;
    XmpPacketFilter::Scan m_scan;
    std::vector<Frame> m_stack;
    // For each prefix its namespaces, the innermost last.
    std::unordered_map<std::string_view, std::vector<std::string_view>> m_bindings;
    // The prefixes in the order they were bound, one entry for each namespace pushed into
    // m_bindings; the two must change together.
    std::vector<std::string_view> m_pushed;
    std::vector<std::string_view> m_attributes;
    // Keyed by namespace, not by description. Its size is the number of namespaces among the
    // top-level properties, which Run and Unfollowed also weigh as a width.
    std::unordered_map<std::string_view, std::int64_t> m_topCounts;
    // On from the start tag of a dropped property to its end. Meanwhile nothing is counted and no
    // second range can start, so ranges never nest or overlap.
    bool m_dropping = false;
    bool m_doctype = false;
};

} // namespace

XmpPacketFilter::Scan XmpPacketFilter::Read(const char* data, std::size_t size, bool dropUnread)
{
    return Scanner(data, size, dropUnread).Run();
}

std::string XmpPacketFilter::Kept(const std::string& packet, const Scan& scan)
{
    if (scan.dropped.empty())
        return packet;
    std::string kept;
    kept.reserve(std::size_t(std::max<std::int64_t>(scan.bytes, 0)));
    std::size_t from = 0;
    // Relies on the ranges being in ascending order without overlap: for "abcXYZdef" and the range
    // 3 to 6 it appends "abc", moves from to 6, and the last append adds "def".
    for (const auto& range : scan.dropped) {
        kept.append(packet, from, range.first - from);
        from = range.second;
    }
    kept.append(packet, from, std::string::npos);
    return kept;
}

void XmpPacketFilter::Blank(char* data, std::size_t size, const Scan& scan)
{
    // Blanks between elements are plain white space to an XML parser, so the offsets of everything
    // else stay as they were. A range that reaches past size is left alone.
    for (const auto& range : scan.dropped)
        if (range.second <= size)
            std::memset(data + range.first, ' ', range.second - range.first);
}

std::vector<XmpPacketFilter::Unread> XmpPacketFilter::UnreadOf(const char* data, std::size_t size,
                                                               const Scan& scan)
{
    std::vector<Unread> unread;
    // The scanner records the property and its bindings at the start tag but the range at the end,
    // so a property still open at the end of the data leaves dropped one shorter. As ranges do not
    // nest, equal indexes still belong together.
    for (std::size_t i = 0; i < scan.dropped.size() && i < scan.droppedProperty.size(); ++i) {
        const auto& range = scan.dropped[i];
        if (range.second > size || range.first >= range.second)
            continue;
        const auto& property = DroppedProperties[scan.droppedProperty[i]];
        unread.push_back({std::string(property.first), std::string(property.second),
                          std::string(data + range.first, range.second - range.first), scan.droppedBindings[i]});
    }
    return unread;
}

std::string XmpPacketFilter::WithUnread(const std::string& packet, const std::vector<Unread>& unread)
{
    std::vector<const Unread*> all;
    all.reserve(unread.size());
    // Passes pointers to the caller's entries, so the markup is not copied an extra time.
    for (const Unread& property : unread)
        all.push_back(&property);
    return WithUnread(packet, all);
}

std::string XmpPacketFilter::WithUnread(const std::string& packet, const std::vector<const Unread*>& unread)
{
    if (unread.empty())
        return packet;
    // Written once into a string of its size: the markup can be megabytes of history.
    static const std::string head = std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                                                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"") +
                                    std::string(RdfNamespace) + "\">";
    static const std::string tail = "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    std::size_t size = packet.size() + head.size() + tail.size();
    for (const Unread* property : unread) {
        // The 64 covers the description's tags, which take 48 characters, and the 16 below covers
        // the 10 that a declaration adds around its prefix and namespace. Keep both large enough
        // when the text written below changes, or the string has to grow while it is filled.
        size += 64 + property->markup.size();
        for (const auto& binding : property->bindings)
            size += 16 + binding.first.size() + binding.second.size();
    }
    std::string out;
    out.reserve(size);
    // The properties go in just before the last closing tag, which is found by its literal text,
    // so a packet must spell it with the rdf prefix. Without that tag a new shell of head and tail
    // is written around the properties.
    const std::size_t end = packet.rfind("</rdf:RDF>");
    if (end != std::string::npos)
        out.append(packet, 0, end);
    else
        out += head;
    // Each property gets a description of its own because two of them may bind the same prefix to
    // different namespaces.
    for (const Unread* property : unread) {
        out += "<rdf:Description rdf:about=\"\"";
        // The search for the prefix is plain text, so it may match too often ("ap:" is also found
        // in "xap:"), which merely adds a declaration. A default namespace is declared whenever
        // one was bound, since names without a prefix cannot be searched for.
        for (const auto& binding : property->bindings) {
            // The description's own prefix is the packet's already; a prefix the property does
            // not use is left undeclared (a packet may bind a usual prefix elsewhere, which the
            // toolkit would have to rename).
            if ((binding.first == "rdf" && binding.second == RdfNamespace) || binding.first == "xml" ||
                (!binding.first.empty() && property->markup.find(binding.first + ":") == std::string::npos))
                continue;
            // The name as its declaration held it (entities and all), in quotes it holds none of.
            const char quote = binding.second.find('"') == std::string::npos ? '"' : '\'';
            out += binding.first.empty() ? " xmlns=" : " xmlns:" + binding.first + "=";
            out += quote;
            out += binding.second;
            out += quote;
        }
        out += '>';
        out += property->markup;
        out += "</rdf:Description>";
    }
    if (end != std::string::npos)
        out.append(packet, end, std::string::npos);
    else
        out += tail;
    return out;
}

// Adds up text lengths, not allocated memory: markup of 900, a namespace of 33, a name of 17 and
// one binding of 9 and 33 make 992.
std::int64_t XmpPacketFilter::Bytes(const std::vector<Unread>& unread)
{
    std::int64_t bytes = 0;
    for (const Unread& property : unread) {
        bytes += std::int64_t(property.markup.size() + property.ns.size() + property.name.size());
        for (const auto& binding : property.bindings)
            bytes += std::int64_t(binding.first.size() + binding.second.size());
    }
    return bytes;
}

void XmpPacketFilter::AddUnread(std::vector<Unread>& into, Unread property)
{
    // Namespace and name together identify a property; markup and bindings are not compared, and a
    // second one of the same name is discarded.
    if (std::none_of(into.begin(), into.end(), [&](const Unread& held) {
            return held.ns == property.ns && held.name == property.name;
        }))
        into.push_back(std::move(property));
}

std::string XmpPacketFilter::Refusal(const Scan& scan)
{
    // Both limits are inclusive: 2,000 properties pass and 2,001 are refused. Width is tested
    // first, so a packet over both limits is reported for its width.
    if (scan.widest > MostNodeProperties)
        return "one of its nodes holds " + std::to_string(scan.widest) + " properties, more than the " +
               std::to_string(MostNodeProperties) + " that can be read in time";
    if (scan.items > MostItems)
        return "it holds " + std::to_string(scan.items) + " items, more than the " + std::to_string(MostItems) +
               " that can be read in time";
    return std::string();
}

std::int64_t XmpPacketFilter::HeldBytes(const Scan& scan)
{
    // For 1,000,000 bytes with 10,000 markup characters this gives 10,000,000 + 5,120,000 =
    // 15,120,000.
    return scan.bytes * 10 + scan.markup * 512;
}
