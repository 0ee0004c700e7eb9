/*
 * Completes a picture's main XMP from its extended packet: the GUID noted in the main data selects
 * the packet from the segments, and top-level properties the main data lacks are copied in.
 */
#include "imaging/ExtendedXmp.h"

#include "imaging/ExivAccess.h"
#include "imaging/IptcXmpReader.h"
#include "imaging/JpegSegmentList.h"

#include <algorithm>
#include <set>

std::string ExtendedXmp::TopProperty(const std::string& key)
{
    // "Xmp.xmpMM.History[1]/stEvt:action" gives "Xmp.xmpMM.History"; a key with neither character
    // comes back whole.
    return key.substr(0, key.find_first_of("[/"));
}

ExtendedXmp::Merged ExtendedXmp::Into(const std::vector<std::string>& segments, Exiv2::XmpData& xmp)
{
    Merged merged;
    // By its text: the library knows the prefix only once a packet has bound it.
    const auto note = std::find_if(xmp.begin(), xmp.end(),
                                   [](const Exiv2::Xmpdatum& datum) { return datum.key() == "Xmp.xmpNote.HasExtendedXMP"; });
    if (note == xmp.end())
        return merged;
    const std::string guid = note->toString();
    // Erasing invalidates the iterator, so the GUID is copied first; the note goes even if the
    // packet proves damaged.
    xmp.erase(note);
    const std::string packet = JpegSegmentList::ExtendedXmp(segments, guid);
    Exiv2::XmpData extension;
    if (packet.empty() || Exiv2::XmpParser::decode(extension, packet) != 0) {
        merged.damaged = true;
        return merged;
    }
    // Filled before the loop adds anything, or an added array would stop after its first entry.
    std::set<std::string> own;
    for (const Exiv2::Xmpdatum& datum : xmp)
        own.insert(TopProperty(datum.key()));
    for (const Exiv2::Xmpdatum& datum : extension) {
        const std::string top = TopProperty(datum.key());
        if (own.count(top) != 0)
            continue;
        xmp.add(datum);
        if (std::find(merged.added.begin(), merged.added.end(), top) == merged.added.end())
            merged.added.push_back(top);
    }
    merged.namespaces = IptcXmpReader::XmpNamespaces(packet);
    return merged;
}
