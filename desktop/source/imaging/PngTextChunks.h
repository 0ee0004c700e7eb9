#ifndef QN_IMAGING_PNGTEXTCHUNKS_H
#define QN_IMAGING_PNGTEXTCHUNKS_H

#include <cstdint>
#include <string>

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
};

#endif
