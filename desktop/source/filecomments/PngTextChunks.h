#ifndef QN_FILECOMMENTS_PNGTEXTCHUNKS_H
#define QN_FILECOMMENTS_PNGTEXTCHUNKS_H

#include "filecomments/MetadataPackets.h"

#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

// The text chunks of a PNG file (tEXt, zTXt, iTXt, which hold its metadata packets too) as
// exiv2 holds them once it has read them: every compressed one inflated. Found by walking the
// chunks and inflating without keeping the text, so that the comments reader can refuse or
// charge them before exiv2 takes the memory (a 2 MB file of 500 compressed chunks inflated to
// gigabytes).
class PngTextChunks {
public:
    // The bytes of text in the file, counted up to limit (a larger count stops there); 0 for
    // a file that is no PNG or cannot be read.
    static std::int64_t InflatedBytes(const std::string& path, std::int64_t limit);
    // The same for a file or bytes open for reading (its position is left anywhere).
    static std::int64_t InflatedBytes(QIODevice& device, std::int64_t limit);

    // What one walk over the chunks finds: the text bytes as above, and the first chunk
    // other than the image data that runs past the end of the file (libpng would allocate
    // the length it gives); its type is empty when there is none.
    struct Walk {
        std::int64_t inflatedBytes = 0;
        // The markup characters ('<') of the text: about twice the items of its XMP packets.
        std::int64_t markup = 0;
        std::string cutType;
        std::int64_t cutLength = 0;
        std::int64_t cutRoom = 0; // the bytes the file has after that chunk's start
    };
    static Walk Chunks(QIODevice& device, std::int64_t limit);

    // The XMP packets of the file's text chunks as exiv2 reads them (an iTXt of the XMP
    // keyword; a raw profile of hex digits, as ImageMagick writes one), inflated, each up to
    // limit bytes.
    static std::vector<MetadataPackets::Packet> XmpPackets(const std::string& path, std::int64_t limit);
    static Walk Chunks(const std::string& path, std::int64_t limit);
};

#endif
