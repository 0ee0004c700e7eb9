#ifndef QN_TESTS_IMPORT_ZIPTESTSUPPORT_H
#define QN_TESTS_IMPORT_ZIPTESTSUPPORT_H

// Zip archives written by the tests straight with minizip, so that entry names can be
// anything a hostile archive holds.

#include <zip.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QNImportTest {

struct RawEntry {
    std::string name;
    std::string data;
    bool stored = false; // method 0 (no compression): the data stand in the file as they are
};

inline void WriteZip(const std::string& path, const std::vector<RawEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const RawEntry& e : entries) {
        if (zipOpenNewFileInZip64(zip, e.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                  e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : 6, 0) != ZIP_OK)
            throw std::runtime_error("cannot add " + e.name);
        if (!e.data.empty() &&
            zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK)
            throw std::runtime_error("cannot write " + e.name);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Spill(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Flips a byte in the middle of the stored data of the named entry (found by its local
// header), so that inflating or checking it fails.
inline void CorruptEntry(const std::string& zipPath, const std::string& name)
{
    std::string bytes = Slurp(zipPath);
    const std::string signature("PK\x03\x04", 4);
    for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        auto u16 = [&](std::size_t o) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[at + o])) |
                   (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + o + 1])) << 8);
        };
        auto u32 = [&](std::size_t o) { return u16(o) | (u16(o + 2) << 16); };
        const unsigned nameLength = u16(26);
        const unsigned extraLength = u16(28);
        if (bytes.compare(at + 30, nameLength, name) != 0)
            continue;
        const std::size_t data = at + 30 + nameLength + extraLength;
        const unsigned size = u32(18);
        if (size == 0)
            throw std::runtime_error("entry has no data");
        bytes[data + size / 2] = static_cast<char>(bytes[data + size / 2] ^ 0x5a);
        Spill(zipPath, bytes);
        return;
    }
    throw std::runtime_error("entry " + name + " not found");
}

inline std::string Noise(std::size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

} // namespace QNImportTest

#endif
