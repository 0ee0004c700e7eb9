#ifndef QN_FILECOMMENTS_EXTENDEDXMP_H
#define QN_FILECOMMENTS_EXTENDEDXMP_H

#include "filecomments/XmpPacketFilter.h"

#include <string>
#include <utility>
#include <vector>

namespace Exiv2 {
class XmpData;
}

// A JPEG's extended XMP (the segments of the GUID its main packet names in
// xmpNote:HasExtendedXMP) taken into the packet's values, for a reader and for a writer that
// puts the whole into one new packet. Only the file comments' sources see exiv2 here.
class ExtendedXmp {
public:
    struct Merged {
        // The top properties ("Xmp.dc.contributor") that came from the extension.
        std::vector<std::string> added;
        // The prefixes the extension's packet binds, each with its namespace.
        std::vector<std::pair<std::string, std::string>> namespaces;
        // The packet named an extension whose parts do not make their whole, or that is not
        // well-formed: nothing of it was taken.
        bool damaged = false;
        // Why the extension is too costly to parse (nothing of it was taken), or empty.
        std::string refusal;
        // What dropUnread left out, for a write to put back.
        std::vector<XmpPacketFilter::Unread> unread;
    };

    // The main packet's note of its extension goes; of the extension, what the main packet has
    // of a property (a structure or array with all its parts) stays its own, the rest is added.
    // segments: the JPEG's header segments, as JpegSegmentList::Read gives them. dropUnread:
    // leave out before the parse what nothing here reads (a document's ancestors and history),
    // for a reader of the catalogue's fields; a writer keeps the whole.
    static Merged Into(const std::vector<std::string>& segments, Exiv2::XmpData& xmp, bool dropUnread = false);

    // The top property of an XMP key ("Xmp.dc.subject" of "Xmp.dc.subject[2]").
    static std::string TopProperty(const std::string& key);
};

#endif
