#ifndef QN_FILECOMMENTS_METADATAPACKETS_H
#define QN_FILECOMMENTS_METADATAPACKETS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

// The metadata packets of a JPEG, TIFF or WebP file as its readers hold them: in a JPEG the
// APP1 (Exif, XMP and extended XMP), APP2, APP13 (IPTC) and comment segments before the first
// scan, which libjpeg keeps for Qt's reader and exiv2 reads (followed as libjpeg follows them,
// JpegSegmentWalk); in a TIFF the XMP, IPTC and
// Photoshop tags of its directories, which libtiff and exiv2 read whole; in a WebP the EXIF
// and XMP chunks. Found from the segment, tag and chunk sizes without reading the packets, so
// that a reader can refuse or charge them first (hundreds of MB of extended XMP in a JPEG of
// a few MB's pixels).
class MetadataPackets {
public:
    // The bytes of the packets in the file, counted up to limit (a larger count stops there);
    // 0 for a file of another format or that cannot be read.
    static std::int64_t Bytes(const std::string& path, std::int64_t limit);
    // The same for a file or bytes open for reading (its position is left anywhere).
    static std::int64_t Bytes(QIODevice& device, std::int64_t limit);
    // The markup characters ('<') of the packets (about twice the items of their XMP): what
    // parsing them holds grows with their items, not their bytes alone. Reads the packets.
    static std::int64_t Markup(const std::string& path);
    // The markup characters among count bytes (through memchr: a byte loop costs a fuzzing
    // build's instrumentation a compare per byte of tens of MB of text).
    static std::int64_t MarkupIn(const char* bytes, std::size_t count);

    // An XMP packet of a file: its bytes, and where they lie in the file (-1 when the file
    // holds them compressed).
    struct Packet {
        std::int64_t offset = -1;
        std::string bytes;
        // exiv2 drops what comes before the packet's first '<' (a TIFF's tag, a PNG's chunk).
        bool trimmed = false;
    };
    // The XMP packets of the file that its comments reader parses (a JPEG's main packet, a
    // TIFF's XMP tags, a WebP's XMP chunk), while the packets' bytes stay within limit.
    static std::vector<Packet> XmpPackets(const std::string& path, std::int64_t limit);

    // Where a JPEG's comment or application segments before its first scan give a length below
    // 2: the offsets of those length fields. libjpeg steps over such a length alone and reads
    // on; exiv2 stops reading the file's metadata there, unless it reads the length as 2 (an
    // empty segment of the same four bytes).
    static std::vector<std::int64_t> ShortJpegLengths(const std::string& path);

private:
    static bool IsJpeg(QIODevice& device);
    static std::int64_t Walk(QIODevice& device, std::int64_t limit, std::int64_t* markup,
                             std::vector<Packet>* xmp = nullptr);
};

#endif
