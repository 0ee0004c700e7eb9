// Seeds of the zip target: archives written by the program's own archive writer (one entry,
// several entries of blocks and a bit more, an empty file), an archive without entries, and
// archives with stored entries and folder names written straight with minizip.

#include "FuzzSupport.h"

#include "archive/QNZipArchive.h"

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Noise(std::size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>((seed >> 16) & (i % 3 ? 0x0F : 0xFF)); // compressible in part
    }
    return s;
}

void ProgramArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files)
{
    const fs::path folder = QNFuzz::ScratchFolder() / "files";
    fs::create_directories(folder);
    QNZipArchive zip(archive.string());
    zip.OpenForWriting(false);
    for (const auto& f : files) {
        QNFuzz::WriteBytes(folder / f.first, f.second);
        zip.AddFile((folder / f.first).string(), 6);
    }
    zip.Close();
}

void RawArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen64(archive.string().c_str(), APPEND_STATUS_CREATE);
    for (const auto& e : entries) {
        zipOpenNewFileInZip64(zip, e.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        if (!e.second.empty())
            zipWriteInFileInZip(zip, e.second.data(), static_cast<unsigned>(e.second.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, "archive comment");
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path out = QNFuzz::SeedFolder(argc, argv);
    ProgramArchive(out / "one.zip", {{"image1.jpg", Noise(300, 1)}});
    ProgramArchive(out / "several.zip", {{"a.png", Noise(20000 + 17, 2)}, {"b.qnm", "description"}, {"empty.bmp", ""}});
    ProgramArchive(out / "none.zip", {});
    RawArchive(out / "stored.zip", {{"photos/", ""}, {"photos/c.jpg", Noise(200, 3)}, {"d.tif", Noise(50, 4)}});
    return 0;
}
