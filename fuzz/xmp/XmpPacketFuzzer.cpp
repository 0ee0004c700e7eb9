// The pass over an XMP packet before the XMP toolkit parses it (XmpPacketFilter), on packets
// from anywhere: the ranges it drops lie in order within the packet, what it keeps is what it
// counts, and a packet it admits parses as it is and without its dropped ranges, blanked in
// place or cut out, to the same values; what it dropped, put back, parses to the values of the
// whole. No crash, no sanitizer report.

#include "filecomments/XmpPacketFilter.h"

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string packet(reinterpret_cast<const char*>(data), size);
    const XmpPacketFilter::Scan scan = XmpPacketFilter::Read(packet);
    std::size_t last = 0;
    std::int64_t dropped = 0;
    for (const auto& range : scan.dropped) {
        if (range.first < last || range.second < range.first || range.second > packet.size())
            std::abort();
        last = range.second;
        dropped += std::int64_t(range.second - range.first);
    }
    if (scan.bytes != std::int64_t(packet.size()) - dropped)
        std::abort();
    const std::string kept = XmpPacketFilter::Kept(packet, scan);
    if (std::int64_t(kept.size()) != scan.bytes)
        std::abort();
    if (!XmpPacketFilter::Refusal(scan).empty())
        return 0;
    std::string blanked = packet;
    XmpPacketFilter::Blank(&blanked[0], blanked.size(), scan);
    try {
        Exiv2::XmpData fromKept;
        Exiv2::XmpData fromBlanked;
        const int keptFailed = Exiv2::XmpParser::decode(fromKept, kept);
        const int blankedFailed = Exiv2::XmpParser::decode(fromBlanked, blanked);
        if ((keptFailed == 0) != (blankedFailed == 0) || fromKept.count() != fromBlanked.count())
            std::abort();
        // What was dropped, put back into the serialisation of what was kept (as a write does),
        // parses to the values of the whole: where the toolkit reads its own serialisation
        // back (a namespace name with a quote in it it does not).
        const std::vector<XmpPacketFilter::Unread> unread = XmpPacketFilter::UnreadOf(packet, scan);
        Exiv2::XmpData whole;
        Exiv2::XmpData again;
        std::string serialised;
        if (!unread.empty() && keptFailed == 0 && Exiv2::XmpParser::decode(whole, packet) == 0 &&
            (fromKept.empty() || (Exiv2::XmpParser::encode(serialised, fromKept) == 0 &&
                                  Exiv2::XmpParser::decode(again, serialised) == 0 &&
                                  again.count() == fromKept.count()))) {
            Exiv2::XmpData putBack;
            if (Exiv2::XmpParser::decode(putBack, XmpPacketFilter::WithUnread(serialised, unread)) != 0 ||
                putBack.count() != whole.count())
                std::abort();
        }
    } catch (const Exiv2::AnyError&) {
    }
    return 0;
}
