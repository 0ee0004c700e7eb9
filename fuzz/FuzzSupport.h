#ifndef QN_FUZZ_FUZZSUPPORT_H
#define QN_FUZZ_FUZZSUPPORT_H

// Pieces shared by the fuzz targets and their seed writers.

#include <cerrno>
#include <csignal>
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

// Scratch folders are "qnfuzz-<pid>-<random>": the random part keeps a run from ever
// meeting the files of an earlier one whose process bore the same id; the id tells whose a
// folder is. Folders of processes that are gone (killed by a timeout, a signal, the fork
// mode's parent) are removed by the next run that starts.
inline void RemoveAbandonedScratchFolders(const fs::path& base)
{
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("qnfuzz-", 0) != 0)
            continue;
        const std::size_t dash = name.find('-', 7);
        if (dash == std::string::npos || dash == 7)
            continue;
        const std::string id = name.substr(7, dash - 7);
        if (id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(id));
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// A folder of this process under the temporary folder, made on first use, empty when made,
// and removed when the process ends normally. Readers that take a path get their input
// written here.
inline const fs::path& ScratchFolder()
{
    // Never destroyed: the exit handler that removes the folder runs after the destructors
    // of statics made later than it was registered, this one among them.
    static const fs::path* folder = [] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        RemoveAbandonedScratchFolders(base);
        std::string pattern = (base / ("qnfuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot make a scratch folder");
            std::abort();
        }
        auto* p = new fs::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(ScratchFolder(), ignored);
        });
        return p;
    }();
    return *folder;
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
