#include "core/PerceptualHash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace QN {

namespace {

constexpr int Side = PerceptualHash::Side;
constexpr int Low = 8; // frequencies 1 to 8 in each direction

// cos((2x + 1) u pi / 2N) for the frequencies used.
const std::array<std::array<float, Side>, Low>& Cosines()
{
    static const auto table = [] {
        std::array<std::array<float, Side>, Low> t{};
        const double pi = std::acos(-1.0);
        for (int u = 0; u < Low; ++u)
            for (int x = 0; x < Side; ++x)
                t[u][x] = static_cast<float>(std::cos((2 * x + 1) * (u + 1) * pi / (2.0 * Side)));
        return t;
    }();
    return table;
}

} // namespace

std::uint64_t PerceptualHash::FromGrey(const float* grey)
{
    const auto& c = Cosines();
    // Along the rows first, then down the columns: only the low frequencies are needed.
    float rows[Side][Low];
    for (int y = 0; y < Side; ++y)
        for (int u = 0; u < Low; ++u) {
            float sum = 0;
            for (int x = 0; x < Side; ++x)
                sum += grey[y * Side + x] * c[u][x];
            rows[y][u] = sum;
        }
    std::array<float, Low * Low> coefficients{};
    for (int v = 0; v < Low; ++v)
        for (int u = 0; u < Low; ++u) {
            float sum = 0;
            for (int y = 0; y < Side; ++y)
                sum += rows[y][u] * c[v][y];
            coefficients[v * Low + u] = sum;
        }
    std::array<float, Low * Low> sorted = coefficients;
    std::nth_element(sorted.begin(), sorted.begin() + Low * Low / 2, sorted.end());
    const float median = sorted[Low * Low / 2];
    std::uint64_t hash = 0;
    for (int i = 0; i < Low * Low; ++i)
        if (coefficients[i] > median)
            hash |= std::uint64_t(1) << i;
    return hash;
}

} // namespace QN
