#ifndef QN_TESTS_IMAGING_LAYOUTTESTFILES_H
#define QN_TESTS_IMAGING_LAYOUTTESTFILES_H

// TIFF and PNG files laid out byte by byte, so that a test controls exactly what the file
// says: samples per pixel, bits per sample, colour model, alpha and (TIFF) byte order.
// TIFF: uncompressed, one strip, chunky samples. PNG: stored (uncompressed) deflate blocks.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace QNLayoutTest {

struct TiffLayout {
    int width = 4;
    int height = 3;
    int samplesPerPixel = 1;
    int bitsPerSample = 8;
    int photometric = 1;    // 0 white is zero, 1 black is zero, 2 RGB, 3 palette
    bool alpha = false;     // the last sample is unassociated alpha
    bool bigEndian = false;
};

// Sample s of pixel (x, y), scaled to the sample's range: a ramp that differs per pixel and
// per sample; alpha opaque in even columns and half transparent in odd ones.
inline std::uint32_t SampleValue(const TiffLayout& t, int x, int y, int s)
{
    const std::uint32_t max = (1u << t.bitsPerSample) - 1;
    if (t.alpha && s == t.samplesPerPixel - 1)
        return x % 2 ? max / 2 : max;
    const std::uint32_t step = (x + y * t.width) * 7 + s * 3;
    if (t.bitsPerSample == 16)
        return (step * 2551u + 11u) % 65536u;
    return step % (max + 1);
}

inline std::string MakeTiff(const TiffLayout& t)
{
    std::string out;
    auto put16 = [&](std::uint32_t v) {
        if (t.bigEndian) {
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
            out.push_back(static_cast<char>(v & 0xFF));
        } else {
            out.push_back(static_cast<char>(v & 0xFF));
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    };
    auto put32 = [&](std::uint32_t v) {
        if (t.bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };

    // Pixel data, rows padded to whole bytes.
    std::string pixels;
    for (int y = 0; y < t.height; ++y) {
        std::uint32_t acc = 0;
        int bits = 0;
        for (int x = 0; x < t.width; ++x)
            for (int s = 0; s < t.samplesPerPixel; ++s) {
                const std::uint32_t v = SampleValue(t, x, y, s);
                if (t.bitsPerSample == 16) {
                    const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v & 0xFF);
                    pixels.push_back(t.bigEndian ? hi : lo);
                    pixels.push_back(t.bigEndian ? lo : hi);
                } else if (t.bitsPerSample == 8) {
                    pixels.push_back(static_cast<char>(v));
                } else {
                    acc = (acc << t.bitsPerSample) | v;
                    bits += t.bitsPerSample;
                    if (bits == 8) {
                        pixels.push_back(static_cast<char>(acc));
                        acc = 0;
                        bits = 0;
                    }
                }
            }
        if (bits > 0)
            pixels.push_back(static_cast<char>(acc << (8 - bits)));
    }

    struct Entry {
        int tag;
        int type; // 3 SHORT, 4 LONG
        std::vector<std::uint32_t> values;
    };
    std::vector<Entry> entries = {
        {256, 4, {static_cast<std::uint32_t>(t.width)}},
        {257, 4, {static_cast<std::uint32_t>(t.height)}},
        {258, 3, std::vector<std::uint32_t>(t.samplesPerPixel, t.bitsPerSample)},
        {259, 3, {1}},
        {262, 3, {static_cast<std::uint32_t>(t.photometric)}},
        {273, 4, {0}}, // strip offset, set below
        {277, 3, {static_cast<std::uint32_t>(t.samplesPerPixel)}},
        {278, 4, {static_cast<std::uint32_t>(t.height)}},
        {279, 4, {static_cast<std::uint32_t>(pixels.size())}},
        {284, 3, {1}},
    };
    if (t.photometric == 3) {
        std::vector<std::uint32_t> map;
        const int n = 1 << t.bitsPerSample;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                map.push_back(static_cast<std::uint32_t>((i * 65535 / (n - 1) + c * 9000) % 65536));
        entries.push_back({320, 3, map});
    }
    if (t.alpha)
        entries.push_back({338, 3, {2}});

    // Header, directory, then the arrays that do not fit their entries, then the pixels.
    const std::uint32_t dirAt = 8;
    const std::uint32_t dirSize = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::uint32_t extraAt = dirAt + dirSize;
    std::vector<std::uint32_t> offsets;
    for (const Entry& e : entries) {
        const std::uint32_t bytes = static_cast<std::uint32_t>(e.values.size()) * (e.type == 3 ? 2 : 4);
        offsets.push_back(bytes > 4 ? extraAt : 0);
        if (bytes > 4)
            extraAt += bytes + (bytes & 1);
    }
    const std::uint32_t pixelsAt = extraAt;
    for (Entry& e : entries)
        if (e.tag == 273)
            e.values = {pixelsAt};

    out += t.bigEndian ? "MM" : "II";
    put16(42);
    put32(dirAt);
    put16(static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        put16(static_cast<std::uint32_t>(e.tag));
        put16(static_cast<std::uint32_t>(e.type));
        put32(static_cast<std::uint32_t>(e.values.size()));
        if (offsets[i]) {
            put32(offsets[i]);
        } else if (e.type == 3) {
            put16(e.values[0]);
            put16(e.values.size() > 1 ? e.values[1] : 0);
        } else {
            put32(e.values[0]);
        }
    }
    put32(0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!offsets[i])
            continue;
        const Entry& e = entries[i];
        for (std::uint32_t v : e.values)
            e.type == 3 ? put16(v) : put32(v);
        if (out.size() & 1)
            out.push_back('\0');
    }
    out += pixels;
    return out;
}

// A PNG of the colour type (0 grey, 2 RGB, 4 grey and alpha, 6 RGB and alpha) at 8 or 16 bits
// a sample; the samples are those of the TIFF layout of the same shape (alpha opaque).
inline std::string MakePng(int width, int height, int colourType, int bitsPerSample)
{
    const int samples = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    TiffLayout t;
    t.width = width;
    t.height = height;
    t.samplesPerPixel = samples;
    t.bitsPerSample = bitsPerSample;
    t.alpha = colourType == 4 || colourType == 6;
    t.bigEndian = true;

    auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : bytes) {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    auto be32 = [](std::uint32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = std::string(type, 4) + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc32(body));
    };

    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0'); // no filter
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s) {
                const std::uint32_t v = SampleValue(t, x, y, s);
                if (bitsPerSample == 16)
                    raw.push_back(static_cast<char>(v >> 8));
                raw.push_back(static_cast<char>(v & 0xFF));
            }
    }
    // zlib stream of stored blocks.
    std::string z("\x78\x01", 2);
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n >= raw.size();
        z.push_back(last ? '\x01' : '\x00');
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z += raw.substr(at, n);
        at += n;
        if (last)
            break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    z += be32((b << 16) | a);

    std::string ihdr = be32(static_cast<std::uint32_t>(width)) + be32(static_cast<std::uint32_t>(height));
    ihdr.push_back(static_cast<char>(bitsPerSample));
    ihdr.push_back(static_cast<char>(colourType));
    ihdr += std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) +
           chunk("IEND", std::string());
}

// The colour type byte of a PNG file's header.
inline int PngColourType(const std::string& png)
{
    return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1;
}

} // namespace QNLayoutTest

#endif
