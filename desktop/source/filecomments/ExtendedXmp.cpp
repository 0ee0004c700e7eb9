/*
 * Finds the note in the main packet that names an extension, joins that extension's parts, parses
 * them and adds the properties the main packet lacks. Costly packets are turned away before the
 * parse, and damaged ones are reported through the result instead of an exception. In both cases
 * the values stay as they were, except that the note is gone.
 */
#include "filecomments/ExtendedXmp.h"

#include "filecomments/ExivAccess.h"
#include "filecomments/IptcXmpReader.h"
#include "filecomments/JpegSegmentList.h"
#include "filecomments/XmpPacketFilter.h"

#include <algorithm>
#include <set>

// "Xmp.xmpMM.History[1]/stEvt:action" gives "Xmp.xmpMM.History"; a key with neither sign is
// returned whole, as substr then runs to the end.
std::string ExtendedXmp::TopProperty(const std::string& key)
{
    return key.substr(0, key.find_first_of("[/"));
}

ExtendedXmp::Merged ExtendedXmp::Into(const std::vector<std::string>& segments, Exiv2::XmpData& xmp, bool dropUnread)
{
    Merged merged;
    // By its text: the library knows the prefix only once a packet has bound it.
    const auto note = std::find_if(xmp.begin(), xmp.end(),
                                   [](const Exiv2::Xmpdatum& datum) { return datum.key() == "Xmp.xmpNote.HasExtendedXMP"; });
    if (note == xmp.end())
        return merged;
    // Copied before the erase, which invalidates the iterator.
    const std::string guid = note->toString();
    xmp.erase(note);
    std::string packet = JpegSegmentList::ExtendedXmp(segments, guid);
    if (!packet.empty()) {
        // The toolkit's parse is quadratic in the properties of one node: a packet past the
        // filter's limits is not parsed.
        const XmpPacketFilter::Scan scan = XmpPacketFilter::Read(packet, dropUnread);
        merged.refusal = XmpPacketFilter::Refusal(scan);
        if (!merged.refusal.empty())
            return merged;
        if (dropUnread) {
            // Taken before packet is replaced, because the scan describes the unfiltered text.
            merged.unread = XmpPacketFilter::UnreadOf(packet, scan);
            packet = XmpPacketFilter::Kept(packet, scan);
        }
    }
    Exiv2::XmpData extension;
    // An empty packet counts as damaged without being parsed.
    const bool failed = packet.empty() || ExivAccess::Decode(extension, packet) != 0;
    if (failed) {
        merged.damaged = true;
        // Nothing was taken, so there is nothing for a write to put back.
        merged.unread.clear();
        return merged;
    }
    // Collected before anything is added: otherwise the first item of an added array would make
    // its property look like the main packet's own, and the items after it would be skipped.
    std::set<std::string> own;
    for (const Exiv2::Xmpdatum& datum : xmp)
        own.insert(TopProperty(datum.key()));
    for (const Exiv2::Xmpdatum& datum : extension) {
        const std::string top = TopProperty(datum.key());
        if (own.count(top) != 0)
            continue;
        xmp.add(datum);
        // Many keys share one top property; it is listed once, in the order first met.
        if (std::find(merged.added.begin(), merged.added.end(), top) == merged.added.end())
            merged.added.push_back(top);
    }
    merged.namespaces = IptcXmpReader::XmpNamespaces(packet);
    return merged;
}
