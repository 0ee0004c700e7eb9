#ifndef QN_IMAGING_PERCEPTUALIMAGEHASH_H
#define QN_IMAGING_PERCEPTUALIMAGEHASH_H

#include "core/PerceptualHash.h"

#include <cstdint>

class ByteBuffer;
class QImage;

// The perceptual hash (PerceptualHash) of a picture's decoded thumbnail: the picture shrunk
// to 32 x 32 grey values by area averaging. The import and the catalogue's background
// hashing both hash the stored thumbnail bytes, so that a picture's hash does not depend on
// how it came in.
class PerceptualImageHash {
public:
    // False for a null picture.
    static bool OfImage(const QImage& image, std::uint64_t& hash);
    // False when the bytes do not decode.
    static bool OfThumbnail(const ByteBuffer& thumbnail, std::uint64_t& hash);
    // The same hash, with those of the picture turned by 90, 180 and 270 degrees.
    static bool OfImage(const QImage& image, PerceptualHash::WithTurns& hashes);
    static bool OfThumbnail(const ByteBuffer& thumbnail, PerceptualHash::WithTurns& hashes);
};

#endif
