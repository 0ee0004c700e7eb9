#ifndef QN_TESTS_IMPORT_ZIPTESTSUPPORT_H
#define QN_TESTS_IMPORT_ZIPTESTSUPPORT_H

// Zip archives written by the tests straight with minizip, so that entry names can be
// anything a hostile archive holds.

#include <unzip.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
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

// The names of an archive's entries, in their order.
inline std::vector<std::string> EntryNames(const std::string& path)
{
    std::vector<std::string> names;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return names;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.push_back(name);
    }
    unzClose(zip);
    return names;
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

// Makes the named entry declare another unpacked size, in its local and its central
// header, as a forged archive does: its data stay as they are.
inline void ForgeDeclaredSize(const std::string& zipPath, const std::string& name, std::uint32_t size)
{
    std::string bytes = Slurp(zipPath);
    bool found = false;
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    // Local header: size at 22, name length at 26, name at 30. Central: 24, 28, 46.
    const std::pair<std::string, std::size_t> kinds[] = {{std::string("PK\x03\x04", 4), 22},
                                                         {std::string("PK\x01\x02", 4), 24}};
    for (const auto& kind : kinds) {
        const std::size_t nameAt = kind.second == 22 ? 30 : 46;
        const std::size_t lengthAt = kind.second == 22 ? 26 : 28;
        for (std::size_t at = bytes.find(kind.first); at != std::string::npos; at = bytes.find(kind.first, at + 4)) {
            if (u16(at + lengthAt) != name.size() || bytes.compare(at + nameAt, name.size(), name) != 0)
                continue;
            put32(at + kind.second, size);
            found = true;
        }
    }
    if (!found)
        throw std::runtime_error("entry " + name + " not found");
    Spill(zipPath, bytes);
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
