#ifndef QN_CORE_PERCEPTUALHASH_H
#define QN_CORE_PERCEPTUALHASH_H

#include <array>
#include <cstdint>

namespace QN {

// The perceptual hash of a picture: 64 bits from the low frequencies of a discrete cosine
// transform of the picture shrunk to 32 x 32 grey values. Each bit says whether one of the
// 8 x 8 lowest frequencies (the constant term left out) lies above their median, so that
// resizing, recompression, small crops and changes of brightness or colour move few bits.
// The number of differing bits (Distance) measures how alike two pictures look.
class PerceptualHash {
public:
    static constexpr int Side = 32;

    // A picture's hash and the hashes it would have turned clockwise by 90, 180 and 270
    // degrees. A turn only moves the frequencies about and changes the sign of some, so the
    // turned hashes come from the same transform: no turned copy of the picture is needed.
    struct WithTurns {
        std::uint64_t hash = 0;
        std::array<std::uint64_t, 3> turned{};
    };

    // grey: Side x Side values, row after row, any scale (0 to 255, say).
    static std::uint64_t FromGrey(const float* grey);
    static WithTurns FromGreyWithTurns(const float* grey);
    static int Distance(std::uint64_t a, std::uint64_t b)
    {
        return __builtin_popcountll(a ^ b);
    }
};

} // namespace QN

using QN::PerceptualHash;

#endif
