#ifndef QN_FUZZ_FUZZSUPPORT_H
#define QN_FUZZ_FUZZSUPPORT_H

// Pieces shared by the fuzz targets and their seed writers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace QNFuzz {

namespace fs = std::filesystem;

// A folder of this process under the temporary folder, made on first use and removed when
// the process ends normally. Readers that take a path get their input written here.
inline const fs::path& ScratchFolder()
{
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        fs::path p = base / ("qnfuzz-" + std::to_string(::getpid()));
        fs::create_directories(p, ec);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(ScratchFolder(), ignored);
        });
        return p;
    }();
    return folder;
}

inline void WriteBytes(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    WriteBytes(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The seed writers' output folder (their first argument), made when missing.
inline fs::path SeedFolder(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argc > 0 ? argv[0] : "seeds");
        std::exit(2);
    }
    fs::path folder(argv[1]);
    fs::create_directories(folder);
    return folder;
}

// The shipped profile of the source tree the build was made from.
inline fs::path ShippedProfile()
{
    return fs::path(QN_FUZZ_SOURCE_ROOT) / "data" / "profile";
}

// Makes a copy of the shipped profile in the scratch folder the working folder, as the
// program's is: the XML stores find their files there. False when that fails.
inline bool EnterProfileCopy()
{
    std::error_code ec;
    const fs::path profile = ScratchFolder() / "profile";
    fs::create_directories(profile, ec);
    for (const auto& e : fs::directory_iterator(ShippedProfile(), ec))
        if (e.is_regular_file())
            fs::copy_file(e.path(), profile / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    return !ec && ::chdir(profile.c_str()) == 0;
}

} // namespace QNFuzz

#endif
