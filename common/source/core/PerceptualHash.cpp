#include "core/PerceptualHash.h"

#include <algorithm>
#include <cmath>

namespace QN {

namespace {

constexpr int Side = PerceptualHash::Side;
constexpr int Low = 8; // frequencies 1 to 8 in each direction

using Coefficients = std::array<float, Low * Low>; // [v * Low + u]: v down, u across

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

Coefficients Transform(const float* grey)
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
    Coefficients coefficients{};
    for (int v = 0; v < Low; ++v)
        for (int u = 0; u < Low; ++u) {
            float sum = 0;
            for (int y = 0; y < Side; ++y)
                sum += rows[y][u] * c[v][y];
            coefficients[v * Low + u] = sum;
        }
    return coefficients;
}

std::uint64_t AboveMedian(const Coefficients& coefficients)
{
    Coefficients sorted = coefficients;
    std::nth_element(sorted.begin(), sorted.begin() + Low * Low / 2, sorted.end());
    const float median = sorted[Low * Low / 2];
    std::uint64_t hash = 0;
    for (int i = 0; i < Low * Low; ++i)
        if (coefficients[i] > median)
            hash |= std::uint64_t(1) << i;
    return hash;
}

// The coefficients of the grid turned clockwise by a quarter. Mirroring a row reverses
// cos((2x + 1) k pi / 2N) into (-1)^k times itself, and a clockwise quarter turn takes the
// value at (x, y) to (N - 1 - y, x): the new coefficient (v, u) is the old (u, v), its sign
// changed for odd horizontal frequencies k = u + 1.
Coefficients TurnedQuarter(const Coefficients& c)
{
    Coefficients turned{};
    for (int v = 0; v < Low; ++v)
        for (int u = 0; u < Low; ++u)
            turned[v * Low + u] = (u % 2 == 0) ? -c[u * Low + v] : c[u * Low + v];
    return turned;
}

} // namespace

std::uint64_t PerceptualHash::FromGrey(const float* grey) { return AboveMedian(Transform(grey)); }

PerceptualHash::WithTurns PerceptualHash::FromGreyWithTurns(const float* grey)
{
    WithTurns hashes;
    Coefficients coefficients = Transform(grey);
    hashes.hash = AboveMedian(coefficients);
    // The turned values have another median: each turn is thresholded on its own.
    for (std::uint64_t& turned : hashes.turned) {
        coefficients = TurnedQuarter(coefficients);
        turned = AboveMedian(coefficients);
    }
    return hashes;
}

} // namespace QN
